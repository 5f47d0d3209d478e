// The Save As dialog opened over the whole main editor for a scale whose description is one word
// (a Scala file's description without a blank): the dialog is built, laid out and painted, then
// its description is selected whole (as a click into it does) and painted again. Typing a letter
// into the middle of that word is measured apart. Each must fit in one frame (16 ms) at 100 KB.
#include <benchmark/benchmark.h>

#include "ScratchHome.h"

#include "engine/KelvaraStudioAudioProcessor.h"
#include "ui/frame/PluginEditor.h"
#include "ui/views/MetaDataDialog.h"

namespace
{
    PluginEditor* findPluginEditor (juce::Component& component)
    {
        if (auto* editor = dynamic_cast<PluginEditor*> (&component))
            return editor;

        for (auto* child : component.getChildren())
            if (auto* editor = findPluginEditor (*child))
                return editor;

        return nullptr;
    }

    MetaDataDialog* findDialog (juce::Component& component)
    {
        if (auto* dialog = dynamic_cast<MetaDataDialog*> (&component))
            return dialog;

        for (auto* child : component.getChildren())
            if (auto* dialog = findDialog (*child))
                return dialog;

        return nullptr;
    }

    juce::String descriptionWithoutBlank (int64_t bytes)
    {
        return juce::String::repeatedString ("abcdefghij", (int) (bytes / 10));
    }

    struct OpenEditor
    {
        explicit OpenEditor (const juce::String& description)
            : editor (processor.createEditor())
        {
            editor->setSize (1400, 800);
            pluginEditor = findPluginEditor (*editor);
            processor.rootData.currentTuning->scale.title.setValue ("A scale from a Scala file", nullptr);
            processor.rootData.currentTuning->scale.description.setValue (description, nullptr);
        }

        void paint()
        {
            juce::Graphics g (frame);
            editor->paintEntireComponent (g, true);
        }

        ScratchHome home;
        KelvaraStudioAudioProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        PluginEditor* pluginEditor = nullptr;
        juce::Image frame { juce::Image::ARGB, 1400, 800, true };
    };
}

static void BM_OpenSaveAsDialogWithLongDescription (benchmark::State& state)
{
    OpenEditor open (descriptionWithoutBlank (state.range (0)));

    if (open.pluginEditor == nullptr)
    {
        state.SkipWithError ("no main editor");
        return;
    }

    for (auto _ : state)
    {
        open.pluginEditor->centre.browser.showSaveAsDialog();
        auto* dialog = findDialog (*open.editor);

        if (dialog == nullptr)
        {
            state.SkipWithError ("the Save As dialog did not open");
            return;
        }

        open.paint();
        dialog->descriptionEditor.selectAll();
        open.paint();

        benchmark::DoNotOptimize (dialog->getValues().description.length());
        open.pluginEditor->showOverlay (nullptr);
    }

    state.counters["bytes"] = (double) state.range (0);
}

static void BM_TypeIntoLongDescriptionInSaveAsDialog (benchmark::State& state)
{
    OpenEditor open (descriptionWithoutBlank (state.range (0)));

    if (open.pluginEditor == nullptr)
    {
        state.SkipWithError ("no main editor");
        return;
    }

    open.pluginEditor->centre.browser.showSaveAsDialog();
    auto* dialog = findDialog (*open.editor);

    if (dialog == nullptr)
    {
        state.SkipWithError ("the Save As dialog did not open");
        return;
    }

    auto& field = dialog->descriptionEditor;
    field.setCaretPosition (field.getTotalNumChars() / 2);
    open.paint();

    for (auto _ : state)
    {
        field.insertTextAtCaret ("x");
        open.paint();
    }

    state.counters["bytes"] = (double) state.range (0);
}

// 100 KB took minutes before the text fields were mended: measure that before with the smaller sizes.
BENCHMARK (BM_OpenSaveAsDialogWithLongDescription)->Arg (2000)->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_TypeIntoLongDescriptionInSaveAsDialog)->Arg (2000)->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond);
