/*
 * Checks what the edition chosen by studioEdition() builds. The processor's instrument stage is a
 * StudioInstrumentStage whose SynthProcessor sits in chain slot 6, with a MidiClearer in slot 7
 * and no input bus. The plug-in area in the menu bar creates the built-in synth's panel or
 * nothing, depending on synthMode. Each test depends on the edition having been in force while the
 * fixture was set up.
 */
#include <gtest/gtest.h>

#include "engine/MidiClearer.h"
#include "instrument/PluginHostEditor.h"
#include "instrument/SimpleSynthEditor.h"
#include "instrument/StudioInstrumentStage.h"
#include "support/ScopedEdition.h"
#include "support/StudioEdition.h"
#include "ui/frame/EditorTestFixture.h"

/*  Kelvara Studio's instrument stage as its entry point hands it over: SynthProcessor is the
    chain's slot 6, the menu bar carries the plug-in menu, and the editor shown is the built-in
    synthesizer's panel or the hosted instance's. */
namespace
{
    class StudioInstrumentStageTest : public editortest::EditorTest
    {
    protected:
        void SetUp() override
        {
            // The ScopedEdition is a local, so it is in place while EditorTest::SetUp runs and
            // ends when this function returns.
            ScopedEdition studio (studioEdition());
            EditorTest::SetUp();
        }

        // The cast result is used unchecked; the first test asserts the cast succeeds before
        // relying on this.
        StudioInstrumentStage& stage() { return *dynamic_cast<StudioInstrumentStage*> (processor->instrumentStage.get()); }
    };
}

TEST_F (StudioInstrumentStageTest, SlotSixIsTheSynthWithItsTwoBranches)
{
    ASSERT_NE (dynamic_cast<StudioInstrumentStage*> (processor->instrumentStage.get()), nullptr);

    auto* synth = dynamic_cast<SynthProcessor*> (processor->getProcessor (6));
    ASSERT_NE (synth, nullptr);
    EXPECT_EQ (synth, stage().synthProcessor);
    EXPECT_NE (synth->simpleSynthProcessor, nullptr);
    // The host the stage reports is the one inside the synth's MIDI-effect branch, not a separate
    // instance.
    EXPECT_EQ (stage().getPluginHost(), synth->midiEffectPluginHost->pluginHostProcessor);
    EXPECT_NE (dynamic_cast<MidiClearer*> (processor->getProcessor (7)), nullptr);
    EXPECT_EQ (processor->getBusCount (true), 0) << "Kelvara Studio makes sound from MIDI alone";
}

TEST_F (StudioInstrumentStageTest, TheMenuBarCarriesThePluginMenuAndTheEditorFollowsSynthMode)
{
    createEditor();
    auto* pluginArea = dynamic_cast<PluginHostEditor*> (main().menuBar.pluginHostEditor.get());
    ASSERT_NE (pluginArea, nullptr);

    // The editor is chosen from synthMode when createInstrumentEditor is called, so setting the
    // mode first is enough.
    root().synthMode = SynthMode::None;
    EXPECT_NE (dynamic_cast<SimpleSynthEditor*> (pluginArea->display.createInstrumentEditor().get()), nullptr);

    root().synthMode = SynthMode::RetunedMidi;
    EXPECT_EQ (pluginArea->display.createInstrumentEditor(), nullptr) << "no instance is loaded";
}
