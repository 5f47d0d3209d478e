/*
 * Checks MidiControlCopier on blocks of raw MIDI events. The copier only acts when input is MIDI
 * and output is MultiChannel. It follows each channel-1 controller change (status 0xb0) with
 * copies on every channel of the multi-channel range except channel 1, placed at the same sample.
 * It reads the modes and range from rootData on each block, so later changes take effect. A range
 * outside 1 to 16 is clamped, and a start above the end gives no copies.
 */
#include "engine/MidiControlCopier.h"
#include "model/IDs.h"
#include "support/MidiTestTools.h"

#include <gtest/gtest.h>

using namespace kelvara::test;

namespace
{
    // The constructor sets the one mode combination under which copying happens, and the tests
    // then set only the range.
    struct CopierWithRoot
    {
        CopierWithRoot()
        {
            rootData.inputMidiMode = MidiMode::MIDI;
            rootData.setOutputMidiMode (MidiMode::MultiChannel);
        }

        juce::UndoManager undoManager;
        RootData rootData { juce::ValueTree (IDs::Data), &undoManager, nullptr };
        // Members are built in declaration order, so the copier gets a rootData that already
        // exists.
        MidiControlCopier copier { rootData };
    };
}

TEST (MidiControlCopier, CopiesChannelOneControllersOverTheRangeRightBehindTheirOriginal)
{
    CopierWithRoot c;
    c.rootData.multiChannelStartChannel = 3;
    c.rootData.multiChannelEndChannel = 5;

    // The range 3 to 5 gives status bytes 0xb2 to 0xb4 (0xb0 plus channel minus 1), and the
    // note-on at the same sample is passed through uncopied.
    const auto out = runBlock (c.copier, { at (2, { 0xb0, 64, 127 }), at (2, { 0x90, 60, 100 }), at (7, { 0xb0, 1, 20 }) });

    EXPECT_EQ (out, (std::vector<MidiEvent> {
                        at (2, { 0xb0, 64, 127 }),
                        at (2, { 0xb2, 64, 127 }), at (2, { 0xb3, 64, 127 }), at (2, { 0xb4, 64, 127 }),
                        at (2, { 0x90, 60, 100 }),
                        at (7, { 0xb0, 1, 20 }),
                        at (7, { 0xb2, 1, 20 }), at (7, { 0xb3, 1, 20 }), at (7, { 0xb4, 1, 20 }) }));
}

TEST (MidiControlCopier, AControllerMovedTwiceAtOneSampleEndsAtItsLastValueOnEveryChannel)
{
    CopierWithRoot c;
    c.rootData.multiChannelStartChannel = 2;
    c.rootData.multiChannelEndChannel = 3;

    // Each original is followed by all of its copies before the next original comes, so the final
    // value 0 ends up last on channels 1 to 3.
    EXPECT_EQ (runBlock (c.copier, { at (0, { 0xb0, 64, 127 }), at (0, { 0xb0, 64, 0 }) }),
               (std::vector<MidiEvent> { at (0, { 0xb0, 64, 127 }), at (0, { 0xb1, 64, 127 }), at (0, { 0xb2, 64, 127 }),
                                         at (0, { 0xb0, 64, 0 }), at (0, { 0xb1, 64, 0 }), at (0, { 0xb2, 64, 0 }) }));
}

TEST (MidiControlCopier, ARangeStartingAtChannelOneCarriesTheControllerOnceThere)
{
    CopierWithRoot c;
    c.rootData.multiChannelStartChannel = 1;
    c.rootData.multiChannelEndChannel = 2;
    // Channel 1 already holds the original, so a 1 to 2 range adds only 0xb1.
    EXPECT_EQ (runBlock (c.copier, { at (0, { 0xb0, 7, 90 }) }),
               (std::vector<MidiEvent> { at (0, { 0xb0, 7, 90 }), at (0, { 0xb1, 7, 90 }) }));

    c.rootData.multiChannelEndChannel = 16;
    // With 1 to 16 there are 15 copies plus the original, 16 events in all.
    EXPECT_EQ (runBlock (c.copier, { at (0, { 0xb0, 64, 127 }) }).size(), 16u);
}

TEST (MidiControlCopier, LeavesEverythingElseAlone)
{
    struct Case { const char* name; MidiMode input, output; int start, end; std::vector<MidiEvent> in; };
    const std::vector<MidiEvent> channelOneController { at (0, { 0xb0, 64, 0 }) };
    const Case cases[] = {
        { "MIDI output", MidiMode::MIDI, MidiMode::MIDI, 1, 16, channelOneController },
        { "MPE output", MidiMode::MIDI, MidiMode::MPE, 1, 16, channelOneController },
        { "MPE input reads as MPE output", MidiMode::MPE, MidiMode::MultiChannel, 1, 16, channelOneController },
        { "start above end", MidiMode::MIDI, MidiMode::MultiChannel, 9, 4, channelOneController },
        { "controllers of other channels", MidiMode::MIDI, MidiMode::MultiChannel, 1, 16, { at (0, { 0xb1, 64, 0 }) } },
        { "other messages on channel 1", MidiMode::MIDI, MidiMode::MultiChannel, 1, 16,
          { at (0, { 0x90, 60, 1 }), at (1, { 0xe0, 0, 64 }), at (2, { 0xc0, 3 }) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CopierWithRoot f;
        f.rootData.inputMidiMode = c.input;
        f.rootData.setOutputMidiMode (c.output);
        f.rootData.multiChannelStartChannel = c.start;
        f.rootData.multiChannelEndChannel = c.end;
        // With no copying, the output must equal the input event for event.
        EXPECT_EQ (runBlock (f.copier, c.in), c.in);
    }
}

TEST (MidiControlCopier, FollowsTheStateAfterConstruction)
{
    CopierWithRoot c;
    c.rootData.multiChannelStartChannel = 16;
    // One copy is expected here. This runs after the copier was built, so the new start channel is
    // read at block time.
    EXPECT_EQ (runBlock (c.copier, { at (0, { 0xb0, 1, 2 }) }).size(), 2u);

    c.rootData.setOutputMidiMode (MidiMode::MIDI);
    // Output MIDI stops copying, and so does MPE input with MultiChannel output.
    EXPECT_EQ (runBlock (c.copier, { at (0, { 0xb0, 1, 2 }) }).size(), 1u);

    c.rootData.setOutputMidiMode (MidiMode::MultiChannel);
    c.rootData.inputMidiMode = MidiMode::MPE;
    EXPECT_EQ (runBlock (c.copier, { at (0, { 0xb0, 1, 2 }) }).size(), 1u);
}

TEST (MidiControlCopier, KeepsADamagedChannelRangeOnRealChannels)
{
    // Channel 17 would make the copy's status byte 0xc0, a program change.
    CopierWithRoot c;
    c.rootData.multiChannelStartChannel = 15;
    c.rootData.multiChannelEndChannel = 40;
    // 15 to 40 is clamped to 15 to 16, giving 0xbe and 0xbf.
    EXPECT_EQ (runBlock (c.copier, { at (0, { 0xb0, 1, 2 }) }),
               (std::vector<MidiEvent> { at (0, { 0xb0, 1, 2 }), at (0, { 0xbe, 1, 2 }), at (0, { 0xbf, 1, 2 }) }));

    c.rootData.multiChannelStartChannel = -3;
    c.rootData.multiChannelEndChannel = 2;
    // -3 to 2 is clamped to 1 to 2, and since channel 1 is the original's, only 0xb1 is added.
    EXPECT_EQ (runBlock (c.copier, { at (0, { 0xb0, 1, 2 }) }),
               (std::vector<MidiEvent> { at (0, { 0xb0, 1, 2 }), at (0, { 0xb1, 1, 2 }) }));
}
