/*
 * Tests TypedValue, which reads and writes one ValueTree property as a C++ type with a default.
 * The tests pin down the stored form of each type: points as two numbers split at a blank, uuids
 * as 32 hex digits, bools as 1 or 0, and floats as doubles. They cover how stored enumeration
 * numbers are clamped or mapped while defaults pass through unchanged, and how undo differs
 * between assignment and setValue. They also cover per-object read limits and how text read from
 * XML converts like values written in memory.
 */
#include "model/IDs.h"
#include "model/TypedValue.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Used to show that writing the value already stored fires no property-change callback.
struct CountingListener : juce::ValueTree::Listener
{
    int propertyChanges = 0;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++propertyChanges; }
};

// Sets the property without undo, so each case starts from exactly the stored var it names,
// whether number or text.
juce::ValueTree nodeWith (const juce::Identifier& property, const juce::var& stored)
{
    juce::ValueTree node (IDs::Data);
    node.setProperty (property, stored, nullptr);
    return node;
}
} // namespace

// On a node without the property, get() returns the constructor's default for each supported type,
// points and enumerations included.
TEST (TypedValue, AbsentPropertyReadsTheDefaultOfEveryType)
{
    juce::ValueTree node (IDs::Data);

    EXPECT_TRUE ((TypedValue<bool> (node, IDs::browserExpanded, nullptr, true).get()));
    EXPECT_EQ ((TypedValue<int> (node, IDs::rootNote, nullptr, 69).get()), 69);
    EXPECT_FLOAT_EQ ((TypedValue<float> (node, IDs::volume, nullptr, 0.75f).get()), 0.75f);
    EXPECT_DOUBLE_EQ ((TypedValue<double> (node, IDs::rootFrequency, nullptr, 440.0).get()), 440.0);
    EXPECT_EQ ((TypedValue<juce::String> (node, IDs::period, nullptr, "2/1").get()), "2/1");
    EXPECT_TRUE ((TypedValue<juce::Uuid> (node, IDs::uuid, nullptr, juce::Uuid::null()).get().isNull()));
    EXPECT_EQ ((TypedValue<juce::Point<int>> (node, IDs::windowSize, nullptr, { 1100, 600 }).get()), juce::Point<int> (1100, 600));
    EXPECT_EQ ((TypedValue<MidiMode> (node, IDs::outputMidiMode, nullptr, MidiMode::MPE).get()), MidiMode::MPE);
    EXPECT_EQ ((TypedValue<DatabaseType> (node, IDs::visibleDatabase, nullptr, DatabaseType::Public).get()), DatabaseType::Public);
    EXPECT_EQ ((TypedValue<SynthMode> (node, IDs::synthMode, nullptr, SynthMode::RetunedMidi).get()), SynthMode::RetunedMidi);
    EXPECT_EQ ((TypedValue<SnapMode> (node, IDs::snapMode, nullptr, SnapMode::EDO).get()), SnapMode::EDO);
    EXPECT_EQ ((TypedValue<SynthShape> (node, IDs::shape, nullptr, SynthShape::Square).get()), SynthShape::Square);
}

// 7 is outside MidiMode's members yet comes back as 7, because the clamping seen below applies
// only to values read from the tree.
TEST (TypedValue, DefaultIsReturnedUnclamped)
{
    juce::ValueTree node (IDs::Data);
    TypedValue<MidiMode> mode (node, IDs::inputMidiMode, nullptr, (MidiMode) 7);
    EXPECT_EQ ((int) mode.get(), 7);
}

// An invalid tree has no property to set or read, so the assignment is lost and get() stays at the
// default 69.
TEST (TypedValue, InvalidNodeReadsDefaultAndIgnoresWrites)
{
    TypedValue<int> value (juce::ValueTree(), IDs::rootNote, nullptr, 69);
    value = 12;
    EXPECT_EQ (value.get(), 69);
}

// The first write adds the property, and undoing it removes the property again. Reads then fall
// back to the default rather than to any stored value.
TEST (TypedValue, UndoOfTheFirstWriteMakesThePropertyAbsentAgain)
{
    juce::UndoManager undoManager;
    juce::ValueTree node (IDs::Tuning);
    TypedValue<int> rootNote (node, IDs::rootNote, &undoManager, 69);

    undoManager.beginNewTransaction();
    rootNote = 60;
    EXPECT_EQ (rootNote.get(), 60);

    ASSERT_TRUE (undoManager.undo());
    EXPECT_FALSE (node.hasProperty (IDs::rootNote));
    EXPECT_EQ (rootNote.get(), 69);
}

// Assignment uses the undo manager given at construction, null here, so it records nothing.
// setValue takes its own manager, and undoing that call restores true.
TEST (TypedValue, AssignmentUsesItsOwnUndoManagerAndSetValueTheGivenOne)
{
    juce::UndoManager undoManager;
    juce::ValueTree node (IDs::Tuning);
    TypedValue<bool> learning (node, IDs::rootNoteLearning, nullptr, false);

    learning = true;
    EXPECT_FALSE (undoManager.canUndo());

    undoManager.beginNewTransaction();
    learning.setValue (false, &undoManager);
    EXPECT_TRUE (undoManager.canUndo());
    undoManager.undo();
    EXPECT_TRUE (learning.get());
}

// After 432 is stored and the history cleared, writing 432 again yields neither an undo action nor
// a property-change callback.
TEST (TypedValue, WritingTheStoredValueAddsNoUndoActionAndNotifiesNobody)
{
    juce::UndoManager undoManager;
    juce::ValueTree node (IDs::Tuning);
    TypedValue<double> rootFrequency (node, IDs::rootFrequency, &undoManager, 440.0);
    rootFrequency = 432.0;
    undoManager.clearUndoHistory();

    CountingListener listener;
    node.addListener (&listener);
    undoManager.beginNewTransaction();
    rootFrequency = 432.0;
    node.removeListener (&listener);

    EXPECT_FALSE (undoManager.canUndo());
    EXPECT_EQ (listener.propertyChanges, 0);
}

// The stored text is split at each single blank, and each piece is read by its leading digits.
// "1100  600" splits into "1100", "" and "600", so y comes from the empty piece and is 0. The
// default {7, 7} is never used once the property exists, even for empty text.
TEST (TypedValue, PointIsReadPieceByPieceAtBlanks)
{
    struct Case { const char* stored; juce::Point<int> expected; };
    const Case cases[] = {
        { "12",         { 12, 0 } },
        { "abc def",    { 0, 0 } },
        { "-20 35",     { -20, 35 } },
        { "1100  600",  { 1100, 0 } },   // two blanks enclose an empty piece
        { "",           { 0, 0 } },
        { "800x 600px", { 800, 600 } },  // leading digits only
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        const auto node = nodeWith (IDs::windowSize, juce::String (c.stored));
        EXPECT_EQ ((TypedValue<juce::Point<int>> (node, IDs::windowSize, nullptr, { 7, 7 }).get()), c.expected);
    }
}

// The written form is x, one blank, then y, which the reader above parses back to the same point.
TEST (TypedValue, PointIsWrittenAsTwoNumbersAndOneBlank)
{
    juce::ValueTree node (IDs::Data);
    TypedValue<juce::Point<int>> windowSize (node, IDs::windowSize, nullptr, {});
    windowSize = { 1100, 600 };
    EXPECT_EQ (node[IDs::windowSize].toString(), "1100 600");
}

// Stored MidiMode 7 reads as MultiChannel, -3 as MIDI and 1 as MPE. SynthShape 9 reads as Square,
// and DatabaseType maps 5 to Public and 0 to User. SynthMode 5 is returned as stored, with no
// clamping.
TEST (TypedValue, StoredEnumerationsAreClampedOrMapped)
{
    struct Case { int stored; MidiMode expected; };
    const Case midiModes[] = { { 7, MidiMode::MultiChannel }, { -3, MidiMode::MIDI }, { 1, MidiMode::MPE } };

    for (const auto& c : midiModes)
    {
        SCOPED_TRACE (c.stored);
        EXPECT_EQ ((TypedValue<MidiMode> (nodeWith (IDs::inputMidiMode, c.stored), IDs::inputMidiMode, nullptr, MidiMode::MIDI).get()), c.expected);
    }

    EXPECT_EQ ((TypedValue<SynthShape> (nodeWith (IDs::shape, 9), IDs::shape, nullptr, SynthShape::Sine).get()), SynthShape::Square);
    EXPECT_EQ ((TypedValue<DatabaseType> (nodeWith (IDs::visibleDatabase, 5), IDs::visibleDatabase, nullptr, DatabaseType::User).get()), DatabaseType::Public);
    EXPECT_EQ ((TypedValue<DatabaseType> (nodeWith (IDs::visibleDatabase, 0), IDs::visibleDatabase, nullptr, DatabaseType::Public).get()), DatabaseType::User);
    EXPECT_EQ ((int) TypedValue<SynthMode> (nodeWith (IDs::synthMode, 5), IDs::synthMode, nullptr, SynthMode::None).get(), 5);
}

// Attributes parsed from XML are strings, so each reader must convert text. "0" reads as false,
// "3" as an int, "1200 700" as a point, and "7" meets the same MidiMode clamp as the number 7.
TEST (TypedValue, ValuesReadFromXmlTextConvertLikeTheSavedOnes)
{
    // A tree parsed from a file holds every property as text.
    const auto node = juce::ValueTree::fromXml (R"(<Data browserExpanded="0" midiKeyboardSize="3" inputMidiMode="7"
                                                     windowSize="1200 700" volume="0.5"/>)");
    ASSERT_TRUE (node.isValid());
    EXPECT_FALSE ((TypedValue<bool> (node, IDs::browserExpanded, nullptr, true).get()));
    EXPECT_EQ ((TypedValue<int> (node, IDs::midiKeyboardSize, nullptr, 0).get()), 3);
    EXPECT_EQ ((TypedValue<MidiMode> (node, IDs::inputMidiMode, nullptr, MidiMode::MIDI).get()), MidiMode::MultiChannel);
    EXPECT_EQ ((TypedValue<juce::Point<int>> (node, IDs::windowSize, nullptr, {}).get()), juce::Point<int> (1200, 700));
    EXPECT_FLOAT_EQ ((TypedValue<float> (node, IDs::volume, nullptr, 0.75f).get()), 0.5f);
}

// Writing a bool must produce an XML attribute of "1" or "0", whichever default the wrapper was
// given.
TEST (TypedValue, BoolIsWrittenToXmlAsOneOrZero)
{
    juce::ValueTree node (IDs::Data);
    TypedValue<bool> (node, IDs::scaleExpanded, nullptr, false) = true;
    TypedValue<bool> (node, IDs::pluginShown, nullptr, true) = false;
    const auto xml = node.createXml();
    EXPECT_EQ (xml->getStringAttribute ("scaleExpanded"), "1");
    EXPECT_EQ (xml->getStringAttribute ("pluginShown"), "0");
}

// 0.002f is kept in the var as a double, not as a float-to-text conversion.
TEST (TypedValue, FloatIsStoredAsDouble)
{
    juce::ValueTree node (IDs::SimpleSynth);
    TypedValue<float> (node, IDs::attack, nullptr, 0.0f) = 0.002f;
    EXPECT_TRUE (node[IDs::attack].isDouble());
}

// Magnitudes beyond float's largest finite value read as plus or minus that largest value rather
// than infinity, whether stored as text or as a double. Only a stored infinity reads as infinity.
TEST (TypedValue, FloatBeyondItsRangeSaturates)
{
    juce::ValueTree node (IDs::SimpleSynth);
    const TypedValue<float> volume (node, IDs::volume, nullptr, 0.75f);
    constexpr auto largest = std::numeric_limits<float>::max();

    struct Case { juce::var stored; float expected; };
    const Case cases[] = { { "1e300", largest }, { "-1e300", -largest }, { "0.5", 0.5f }, { 1e300, largest },
                           { std::numeric_limits<double>::infinity(), std::numeric_limits<float>::infinity() } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString());
        node.setProperty (IDs::volume, c.stored, nullptr);
        EXPECT_EQ (volume.get(), c.expected);
    }
}

// A written uuid has no separators or braces. The null uuid is written as 32 zeros rather than
// removing the property.
TEST (TypedValue, UuidIsWrittenAs32LowercaseHexDigits)
{
    juce::ValueTree node (IDs::Pitch);
    TypedValue<juce::Uuid> uuid (node, IDs::uuid, nullptr, juce::Uuid::null());

    const juce::Uuid fresh;
    uuid = fresh;
    const auto text = node[IDs::uuid].toString();
    EXPECT_EQ (text.length(), 32);
    EXPECT_TRUE (text.containsOnly ("0123456789abcdef"));
    EXPECT_EQ (uuid.get(), fresh);

    uuid = juce::Uuid::null();
    EXPECT_EQ (node[IDs::uuid].toString(), juce::String::repeatedString ("0", 32));
}

// Upper case, hyphens and braces all read as the same uuid, since only hex digits are taken. The
// two-digit "ff" fills the first byte and leaves the remaining fifteen bytes zero.
TEST (TypedValue, UuidTextSkipsNonHexCharactersAndZeroFillsMissingBytes)
{
    const juce::Uuid expected ("0123456789abcdef0123456789abcdef");

    struct Case { const char* stored; bool equalsExpected; };
    const Case cases[] = {
        { "0123456789ABCDEF0123456789ABCDEF", true },
        { "01234567-89ab-cdef-0123-456789abcdef", true },
        { "{0123456789abcdef0123456789abcdef}", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        const auto read = TypedValue<juce::Uuid> (nodeWith (IDs::uuid, juce::String (c.stored)), IDs::uuid, nullptr, {}).get();
        EXPECT_EQ (read == expected, c.equalsExpected);
    }

    const auto shortRead = TypedValue<juce::Uuid> (nodeWith (IDs::uuid, "ff"), IDs::uuid, nullptr, {}).get();
    EXPECT_EQ (shortRead.toString(), "ff" + juce::String::repeatedString ("0", 30));
}

// The assignment copies the string "Pelog" into the target node, while targetTitle stays bound to
// its own tree. The later "Slendro" therefore leaves source untouched.
TEST (TypedValue, AssigningOneTypedValueToAnotherCopiesTheValueNotTheNode)
{
    juce::ValueTree source (IDs::Scale), target (IDs::Scale);
    TypedValue<juce::String> sourceTitle (source, IDs::title, nullptr, {});
    TypedValue<juce::String> targetTitle (target, IDs::title, nullptr, {});
    sourceTitle = "Pelog";

    targetTitle = sourceTitle;
    targetTitle = "Slendro";

    EXPECT_EQ (source[IDs::title].toString(), "Pelog");
    EXPECT_EQ (target[IDs::title].toString(), "Slendro");
}

// The stored 2 is read and compared as a SynthMode value.
TEST (TypedValue, ComparesByValue)
{
    const auto node = nodeWith (IDs::synthMode, 2);
    const TypedValue<SynthMode> synthMode (node, IDs::synthMode, nullptr, SynthMode::None);
    EXPECT_TRUE (synthMode == SynthMode::MtsEspMaster);
    EXPECT_FALSE (synthMode == SynthMode::None);
}

// limitReadsTo(0, 96) clamps only values read from the tree: 500 gives 96, -3 gives 0, "1000"
// gives 96, and "abc" reads as 0. The default 200 passes unclamped, and the stored var is never
// rewritten. Another TypedValue on the same node has no limits and reads 500, while a copy of
// range keeps its limits and reads 96.
TEST (TypedValue, ReadLimitsClampStoredNumbersButNotTheDefault)
{
    juce::ValueTree node (IDs::Data);
    TypedValue<int> range (node, IDs::inputPitchBendRangeMIDI, nullptr, 200);
    range.limitReadsTo (0, 96);
    EXPECT_EQ (range.get(), 200);   // the default is returned as given

    struct Case { juce::var stored; int expected; };
    const Case cases[] = { { 500, 96 }, { -3, 0 }, { 48, 48 }, { "1000", 96 }, { "abc", 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString());
        node.setProperty (IDs::inputPitchBendRangeMIDI, c.stored, nullptr);
        EXPECT_EQ (range.get(), c.expected);
    }

    // The limits belong to the typed value; the stored text is left as the file had it.
    EXPECT_EQ (node[IDs::inputPitchBendRangeMIDI].toString(), "abc");
    const TypedValue<int> unlimitedCopy (node, IDs::inputPitchBendRangeMIDI, nullptr, 0);
    node.setProperty (IDs::inputPitchBendRangeMIDI, 500, nullptr);
    EXPECT_EQ (unlimitedCopy.get(), 500);
    EXPECT_EQ (TypedValue<int> (range).get(), 96);
}
