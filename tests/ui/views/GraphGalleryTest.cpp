#include "ui/frame/EditorTestFixture.h"
#include "ui/frame/FrameTestHelpers.h"
#include "ui/views/GraphTestHelpers.h"

#include "engine/MidiKeyboardInputState.h"
#include "ui/frame/PluginEditor.h"

using editortest::EditorTest;
using namespace graphtest;

/*
    Renders the whole editor with the Info and the Graph tab of a 12-tone equal
    scale, a just-intonation scale and a 1000-pitch scale into pictures under the
    tests' build folder ("snapshots/views-*.png"), to be looked at after a change
    of these views.
*/

namespace
{
    class GraphGalleryTest : public EditorTest
    {
    protected:
        void render (const juce::String& name)
        {
            ASSERT_TRUE (frametest::runPostedMessages()) << "the views are up to date";
            const auto file = frametest::writeSnapshot (frametest::snapshot (*editor), "views-" + name + ".png");
            EXPECT_TRUE (file.existsAsFile()) << name;
        }
    };
}

TEST_F (GraphGalleryTest, InfoAndGraphTabs)
{
    auto& ed = createEditor();
    ed.setSize (1300, 760);

    const std::pair<const char*, ScaleDescription> scales[] = {
        { "12edo", equalScale (12) }, { "just", justScale() }, { "1000", centsScale (1000) },
    };

    auto& instrument = processor->midiKeyboardInputState->mpeInstrument;

    for (const auto& [name, scale] : scales)
    {
        loadScale (root(), scale);

        root().currentTab = 0;
        render (juce::String (name) + "-info");

        root().currentTab = 1;
        root().radialGraphToolsExpanded = false;
        render (juce::String (name) + "-graph");

        root().radialGraphToolsExpanded = true;
        root().showIntervalArc = true;
        root().showHarmonics = true;
        instrument.noteOn (2, 69, juce::MPEValue::from7BitInt (100));
        instrument.noteOn (3, 71, juce::MPEValue::from7BitInt (80));
        instrument.noteOn (4, 73, juce::MPEValue::from7BitInt (60));
        render (juce::String (name) + "-graph-tools");

        instrument.noteOff (2, 69, juce::MPEValue::from7BitInt (0));
        instrument.noteOff (3, 71, juce::MPEValue::from7BitInt (0));
        instrument.noteOff (4, 73, juce::MPEValue::from7BitInt (0));
        root().showIntervalArc = false;
        root().showHarmonics = false;
    }
}
