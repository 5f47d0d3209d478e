/*
 * Sends one press from each tab into a processor of the MIDI-effect edition and counts what leaves
 * it: a mouse down on a lattice point, then on a table colour cell. A lambda renders one
 * 512-sample block from an empty MIDI buffer and counts the note-ons the processor wrote, exactly
 * one being expected per press. Shared tuning groups are reset before and after, and the processor
 * lives in an inner block so it is gone before the final reset.
 */
#include <gtest/gtest.h>

#include "engine/KelvaraStudioAudioProcessor.h"
#include "engine/MidiKeyboardInputState.h"
#include "support/ScopedEdition.h"
#include "support/TemporaryHome.h"
#include "ui/frame/FrameTestHelpers.h"
#include "ui/views/ColourCell.h"
#include "ui/views/LatticeTab.h"
#include "ui/views/TabbedView.h"
#include "ui/views/TableTab.h"

/*  Both programs show the Lattice and the Table tab; in the MIDI-effect edition a click on a
    lattice point and a press on a colour cell leave the program as retuned MIDI. */
TEST (LatticeTableEditions, BothTabsPlayIntoTheMidiEffectEditionsOutput)
{
    ScopedEdition edition (Edition::midiEffect());
    RootData::resetSharedTuningGroupsForTesting();
    TemporaryHome home;

    {
        KelvaraStudioAudioProcessor processor;
        auto& tuning = *processor.rootData.currentTuning;
        // A plain scale of seven ratios on root note 60, with mode mapping off, so every pitch has
        // a point and a key.
        tuning.mapping.modeEnabled = false;
        tuning.scale.state.removeAllChildren (nullptr);
        for (auto* text : { "1/1", "9/8", "5/4", "4/3", "3/2", "5/3", "15/8" })
            tuning.scale.addEmptyPitch()->expression = juce::String (text);
        tuning.rootNote = 60;

        // The channel layout, rate and block size are set before prepareToPlay so processBlock
        // runs on the 2-channel, 512-sample buffers the lambda passes.
        processor.setPlayConfigDetails (2, 2, 48000.0, 512);
        processor.prepareToPlay (48000.0, 512);

        TabbedView tabs (processor);
        tabs.setSize (900, 600);
        auto* latticeTab = dynamic_cast<LatticeTab*> (tabs.latticeTab->content.get());
        auto* tableTab = dynamic_cast<TableTab*> (tabs.tableTab->content.get());
        ASSERT_NE (latticeTab, nullptr);
        ASSERT_NE (tableTab, nullptr);

        // Any note-on found in the buffer after processBlock came from the processor, since the
        // buffer went in empty.
        const auto notesOut = [&processor]
        {
            juce::AudioBuffer<float> audio (2, 512);
            audio.clear();
            juce::MidiBuffer midi;
            processor.processBlock (audio, midi);

            int noteOns = 0;
            for (const auto event : midi)
                noteOns += event.getMessage().isNoteOn() ? 1 : 0;
            return noteOns;
        };

        auto& view = *latticeTab->view;
        // Seven readable ratios give seven points; the fifth is pressed at its own position.
        ASSERT_EQ (view.lattice.points.size(), 7u);
        const auto place = view.lattice.points[4].position;
        view.mouseDown (frametest::mouseEvent (view, place));
        EXPECT_EQ (notesOut(), 1);
        view.mouseUp (frametest::mouseEvent (view, place));
        // One more block after the release, its count ignored, so the next count starts from the
        // table press alone.
        notesOut();

        // Builds the colour cell for row 64 with no component to reuse; the unique_ptr owns what
        // comes back.
        std::unique_ptr<juce::Component> cell (tableTab->refreshComponentForCell (64, TableTab::colourColumn, false, nullptr));
        cell->mouseDown (frametest::mouseEvent (*cell, { 5, 5 }));
        EXPECT_EQ (notesOut(), 1);
        cell->mouseUp (frametest::mouseEvent (*cell, { 5, 5 }));
        notesOut();

        processor.releaseResources();
    }

    RootData::resetSharedTuningGroupsForTesting();
}
