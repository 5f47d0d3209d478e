/*
 * Tests a MIDI filter that follows a boolean flag in the root data. While the flag is on, it drops
 * control messages such as system exclusive, All Sound Off, program change and Start, Continue and
 * Stop. With the flag in either state, it drops malformed events and keeps each neighbour in its
 * order. Each test builds the filter over the flag of a fresh RootData, changes the flag through
 * the tree or its undo manager, and runs blocks through runBlock or processBlock. Further tests
 * cover the flag's value at construction, another flag type with the same three accessors, a
 * filter that outlives its RootData, and the static rules applied in place.
 */
#include "engine/MidiFilter.h"
#include "model/IDs.h"
#include "model/RootData.h"
#include "model/TypedValue.h"
#include "support/MidiTestTools.h"

#include <gtest/gtest.h>

using namespace kelvara::test;

namespace
{
    // Members are built in declaration order, so the undo manager exists before the RootData that
    // records into it, and the filter is built last over a flag that the RootData owns;
    // destruction runs in reverse, so the filter goes first.
    struct FilterWithRoot
    {
        juce::UndoManager undoManager;
        RootData rootData { juce::ValueTree (IDs::Data), &undoManager, nullptr };
        MidiFilter<TypedValue<bool>> filter { rootData.filterMidiControlMessages };
    };

    // These positions, 1 to 6, interleave with those of ordinaryMessages, so concat mixes the two
    // lists, and every event here is one the flag removes.
    const std::vector<MidiEvent> controlMessages = {
        at (1, { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7 }),   // system exclusive
        at (2, { 0xb3, 120, 0 }),                         // All Sound Off
        at (3, { 0xc0, 5 }),                              // program change
        at (4, { 0xfa }), at (5, { 0xfb }), at (6, { 0xfc }),   // Start, Continue, Stop
    };

    // The filter keeps these well-formed events whatever the flag says; the two channel-1
    // controllers show that only some controller numbers count as control messages.
    const std::vector<MidiEvent> ordinaryMessages = {
        at (0, { 0x90, 60, 100 }),
        at (1, { 0xb0, 121, 0 }),    // Reset All Controllers is not a control message here
        at (2, { 0xb0, 123, 0 }),    // neither is All Notes Off
        at (3, { 0xe0, 0, 64 }),
        at (4, { 0xd0, 30 }),
        at (5, { 0xf8 }),
        at (6, { 0x80, 60, 0 }),
    };

    // Appends b to a and sorts by sample position with a stable sort, so at a shared position a's
    // events stay ahead of b's; for example {0xb0, 121, 0} at 1 comes before the system-exclusive
    // message at 1. Taking a by value leaves the caller's list as it was.
    std::vector<MidiEvent> concat (std::vector<MidiEvent> a, const std::vector<MidiEvent>& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        std::stable_sort (a.begin(), a.end(), [] (auto& x, auto& y) { return x.position < y.position; });
        return a;
    }
}

// The output equals the merged input, so with the flag at its default the filter neither drops nor
// reorders well-formed events, control messages included.
TEST (MidiFilter, PassesEverythingWellFormedWhileTheFlagIsOff)
{
    FilterWithRoot f;
    const auto all = concat (ordinaryMessages, controlMessages);
    EXPECT_EQ (runBlock (f.filter, all), all);
}

// Removing every control message from the merged, position-ordered list must leave exactly
// ordinaryMessages in its own order.
TEST (MidiFilter, DropsControlMessagesWhileTheFlagIsOn)
{
    FilterWithRoot f;
    f.rootData.filterMidiControlMessages = true;
    EXPECT_EQ (runBlock (f.filter, concat (ordinaryMessages, controlMessages)), ordinaryMessages);
}

TEST (MidiFilter, FollowsTheFlagThroughChangesAndUndo)
{
    FilterWithRoot f;
    const std::vector<MidiEvent> programChange { at (0, { 0xc2, 7 }) };

    // The assignment goes through the undo manager given to RootData, and that is what lets the
    // undo below take it back.
    f.rootData.filterMidiControlMessages = true;
    EXPECT_TRUE (f.filter.isDroppingControlMessages());
    // A program change on channel 3 (status 0xC2) is dropped while the flag is on and passes
    // unchanged once the undo has cleared it.
    EXPECT_TRUE (runBlock (f.filter, programChange).empty());

    f.undoManager.undo();   // the property is absent again and reads its default, false
    EXPECT_FALSE (f.filter.isDroppingControlMessages());
    EXPECT_EQ (runBlock (f.filter, programChange), programChange);
}

// The flag is set before the filter exists, so the filter must pick up the value it finds at
// construction, not only later changes.
TEST (MidiFilter, TakesTheFlagsValueAtConstruction)
{
    juce::UndoManager undoManager;
    RootData rootData { juce::ValueTree (IDs::Data), &undoManager, nullptr };
    rootData.filterMidiControlMessages = true;
    MidiFilter<TypedValue<bool>> filter { rootData.filterMidiControlMessages };
    EXPECT_TRUE (filter.isDroppingControlMessages());
}

// Other properties of the root node and a property of its tuning child change, and the filter's
// state must stay as the flag set it.
TEST (MidiFilter, IgnoresOtherPropertiesAndOtherNodes)
{
    FilterWithRoot f;
    f.rootData.filterMidiControlMessages = true;
    f.rootData.whiteKeysOnly = true;
    f.rootData.tuning.rootNote = 60;
    EXPECT_TRUE (f.filter.isDroppingControlMessages());
}

// Each case runs through a fresh filter with the flag off, so only malformedness decides what
// goes. Broken events sit at the same sample as valid ones, or just before them, to show that the
// drop removes that event alone. In these cases a channel message with a data byte of 0x80 or more
// is dropped, as is a system-exclusive message with such a byte anywhere before its closing 0xF7,
// while single-byte messages stay.
TEST (MidiFilter, DropsOnlyTheMalformedEventsNeverTheirNeighbours)
{
    struct Case { const char* name; std::vector<MidiEvent> in, out; };
    const Case cases[] = {
        { "a note-on beside a broken event at the same position stays",
          { at (10, { 0x90, 60, 100 }), at (10, { 0x90, 0x90, 64 }) }, { at (10, { 0x90, 60, 100 }) } },
        { "the same note-on one sample later stays",
          { at (10, { 0x90, 0x90, 64 }), at (11, { 0x90, 60, 100 }) }, { at (11, { 0x90, 60, 100 }) } },
        { "a note-off right after a broken event at the same position stays",
          { at (10, { 0x90, 0x90, 64 }), at (10, { 0x80, 60, 0 }) }, { at (10, { 0x80, 60, 0 }) } },
        { "a note-on of velocity 0 (a release) beside a broken event stays",
          { at (4, { 0x91, 62, 0 }), at (4, { 0xe1, 0xff, 0x40 }) }, { at (4, { 0x91, 62, 0 }) } },
        { "every malformed event goes, each valid one stays",
          { at (5, { 0x90, 62, 90 }), at (5, { 0xb0, 0xff, 1 }), at (20, { 0x90, 64, 90 }), at (20, { 0xe0, 0x80, 0 }) },
          { at (5, { 0x90, 62, 90 }), at (20, { 0x90, 64, 90 }) } },
        { "single-byte messages are never malformed",
          { at (3, { 0xf8 }), at (3, { 0xfe }) }, { at (3, { 0xf8 }), at (3, { 0xfe }) } },
        { "a system-exclusive message with a high second byte is malformed",
          { at (7, { 0xf0, 0x80, 0xf7 }), at (8, { 0x90, 60, 1 }) }, { at (8, { 0x90, 60, 1 }) } },
        { "a system-exclusive message with a note-on inside is malformed",
          { at (7, { 0xf0, 0x90, 60, 0x64, 0xf7 }), at (7, { 0xf0, 0x7d, 0x01, 0x93, 60, 0x64, 0xf7 }) }, {} },
        { "a status byte just before the closing 0xF7 is malformed too",
          { at (2, { 0xf0, 0x7d, 0x01, 0xf8, 0xf7 }) }, {} },
        { "a well-formed system-exclusive message stays",
          { at (2, { 0xf0, 0x7d, 0x01, 0x02, 0xf7 }) }, { at (2, { 0xf0, 0x7d, 0x01, 0x02, 0xf7 }) } },
    };

    for (const auto& c : cases)
    {
        // SCOPED_TRACE labels any failure with the case's name, and a new FilterWithRoot per case
        // keeps one case's state out of the next.
        SCOPED_TRACE (c.name);
        FilterWithRoot f;
        EXPECT_EQ (runBlock (f.filter, c.in), c.out);
    }
}

TEST (MidiFilter, AGarbledEventNeverLeavesANoteSounding)
{
    // A note played and released within the block, the release sharing its sample with a
    // garbled event: what leaves the filter must still end the note.
    FilterWithRoot f;
    // The polyphonic-pressure event at 31 carries data bytes of 0xFE, so it is dropped, while the
    // note-off that shares its sample has to survive.
    const auto out = runBlock (f.filter, { at (0, { 0x90, 60, 100 }), at (31, { 0xa0, 0xfe, 0xfe }), at (31, { 0x80, 60, 64 }) });

    EXPECT_EQ (out, (std::vector<MidiEvent> { at (0, { 0x90, 60, 100 }), at (31, { 0x80, 60, 64 }) }));
}

// Channel 0 holds 0.25 and channel 1 holds 0.5 while a program change is filtered with the flag
// on; one sample from each channel shows that neither was scaled or cleared.
TEST (MidiFilter, LeavesTheAudioUntouched)
{
    FilterWithRoot f;
    f.rootData.filterMidiControlMessages = true;
    juce::AudioBuffer<float> audio (2, 32);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 32; ++i)
            audio.setSample (ch, i, 0.25f * (float) (ch + 1));
    auto midi = toBuffer ({ at (0, { 0xc0, 1 }) });
    f.filter.processBlock (audio, midi);
    EXPECT_FLOAT_EQ (audio.getSample (0, 31), 0.25f);
    EXPECT_FLOAT_EQ (audio.getSample (1, 0), 0.5f);
}

TEST (MidiFilter, WorksWithAnyFlagTypeThatLooksLikeATypedValue)
{
    // The template only needs get(), getValueTree() and getPropertyID().
    struct PlainFlag
    {
        juce::ValueTree node { "Node" };
        juce::Identifier id { "on" };
        bool get() const { return node.getProperty (id, false); }
        juce::ValueTree& getValueTree() { return node; }
        const juce::Identifier& getPropertyID() const { return id; }
    };

    PlainFlag flag;
    // The property is set straight on the node only after the filter is built, yet the Stop byte
    // 0xFC is dropped, so a change made this way reaches the filter.
    MidiFilter<PlainFlag> filter { flag };
    flag.node.setProperty (flag.id, true, nullptr);
    EXPECT_TRUE (runBlock (filter, { at (0, { 0xfc }) }).empty());
}

TEST (MidiFilter, OutlivesTheStateItFollows)
{
    // The chain is destroyed after the RootData; the filter must unregister safely then.
    auto undoManager = std::make_unique<juce::UndoManager>();
    auto rootData = std::make_unique<RootData> (juce::ValueTree (IDs::Data), undoManager.get(), nullptr);
    auto filter = std::make_unique<MidiFilter<TypedValue<bool>>> (rootData->filterMidiControlMessages);
    // The RootData and its undo manager are destroyed before the filter, and a note-on must still
    // pass through it afterwards.
    rootData = nullptr;
    undoManager = nullptr;
    EXPECT_EQ (runBlock (*filter, { at (0, { 0x90, 60, 1 }) }).size(), 1u);
    filter = nullptr;
}

// apply works on the buffer it is given, with a second buffer for scratch. With true it drops the
// program change and keeps the two note-ons that share sample 0 in their order.
TEST (MidiFilterRules, KeepsEventsInOrderWhenFilteringInPlace)
{
    auto midi = toBuffer ({ at (0, { 0x90, 60, 1 }), at (0, { 0x90, 61, 1 }), at (0, { 0xc0, 1 }), at (4, { 0x80, 60, 0 }) });
    juce::MidiBuffer scratch;
    MidiFilterRules::apply (midi, scratch, true);
    EXPECT_EQ (toEvents (midi), (std::vector<MidiEvent> { at (0, { 0x90, 60, 1 }), at (0, { 0x90, 61, 1 }), at (4, { 0x80, 60, 0 }) }));
}
