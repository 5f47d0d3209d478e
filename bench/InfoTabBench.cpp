// A scale's description shown in the Info tab, with the whole main editor open, as at every start
// and every load of a scale: the description is set, the tab lays it out and paints. It must fit in
// one frame (16 ms) whatever the description: 100 KB without a blank (one word longer than any
// line) or 10,000 words.
#include <benchmark/benchmark.h>

#include "ScratchHome.h"

#include <array>

#include "engine/KelvaraStudioAudioProcessor.h"
#include "ui/views/InfoTab.h"

namespace
{
    enum DescriptionKind
    {
        noBlank = 0,
        tenThousandWords = 1
    };

    /** Two different descriptions of the kind, so that each one set is new to the tab. */
    std::array<juce::String, 2> descriptionsOf (DescriptionKind kind)
    {
        std::array<juce::String, 2> texts;

        for (int variant = 0; variant < 2; ++variant)
        {
            juce::String text;

            if (kind == noBlank)
            {
                text = juce::String::repeatedString (variant == 0 ? "abcdefghij" : "klmnopqrst", 10000);
            }
            else
            {
                juce::Random random (variant + 1);
                juce::StringArray words;

                for (int i = 0; i < 10000; ++i)
                {
                    juce::String word;

                    for (int length = 2 + random.nextInt (9); --length >= 0;)
                        word << (juce::juce_wchar) ('a' + random.nextInt (26));

                    words.add (word);
                }

                text = words.joinIntoString (" ");
            }

            texts[(size_t) variant] = text;
        }

        return texts;
    }

    InfoTab* findInfoTab (juce::Component& component)
    {
        if (auto* tab = dynamic_cast<InfoTab*> (&component))
            return tab;

        for (auto* child : component.getChildren())
            if (auto* tab = findInfoTab (*child))
                return tab;

        return nullptr;
    }
}

static void BM_ShowDescriptionInTheInfoTab (benchmark::State& state)
{
    ScratchHome home;
    KelvaraStudioAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    editor->setSize (1400, 800);

    auto* tab = findInfoTab (*editor);

    if (tab == nullptr || ! tab->isVisible())
    {
        state.SkipWithError ("the Info tab is not shown");
        return;
    }

    const auto texts = descriptionsOf ((DescriptionKind) state.range (0));
    auto& description = processor.rootData.currentTuning->scale.description;
    juce::Image frame (juce::Image::ARGB, tab->getWidth(), tab->getHeight(), true);
    size_t next = 0;

    for (auto _ : state)
    {
        description.setValue (texts[next++ % 2], nullptr);

        juce::Graphics g (frame);
        tab->paintEntireComponent (g, true);
    }

    state.counters["bytes"] = (double) texts[0].getNumBytesAsUTF8();
    state.counters["lines"] = (double) tab->descriptionEditor.getLines().size();
}

BENCHMARK (BM_ShowDescriptionInTheInfoTab)->Arg (noBlank)->Arg (tenThousandWords)->Unit (benchmark::kMillisecond);
