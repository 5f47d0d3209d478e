/*
 * Tests ScaleData, the wrapper around a Scale ValueTree, covering its defaults, how pitch texts
 * become values shared over the period, sort order, hue colours, greying by a custom mapping,
 * copying state and adding pitches. Small helpers build a Scale node whose Pitch children each
 * carry an expression and a fresh uuid. Another helper hangs that node under a Tuning next to a
 * Mapping whose Key children point at pitches by uuid. Many tests also pass an UndoManager and
 * count actions, because each change must record exactly the undo steps it is meant to.
 */
#include "model/MappingData.h"
#include "model/ScaleData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// Builds a Scale node with the given period and one Pitch child per text, in order; each child
// gets a fresh uuid so mappings can point at it.
juce::ValueTree makeScale (const juce::StringArray& pitchTexts, const juce::String& period)
{
    juce::ValueTree scale (IDs::Scale);
    scale.setProperty (IDs::period, period, nullptr);

    for (const auto& text : pitchTexts)
        scale.appendChild (juce::ValueTree (IDs::Pitch).setProperty (IDs::expression, text, nullptr)
                                                        .setProperty (IDs::uuid, juce::Uuid().toString(), nullptr),
                           nullptr);
    return scale;
}

// Gathers the expressions of a pitch list so order and content can be compared as one StringArray.
juce::StringArray textsOf (const std::vector<std::shared_ptr<PitchData>>& pitches)
{
    juce::StringArray texts;

    for (const auto& pitch : pitches)
        texts.add (pitch->expression.get());

    return texts;
}

// A "Tuning" node holding the scale and a custom mapping whose keys play the given pitches.
juce::ValueTree makeTuningWithCustomMapping (juce::ValueTree scale, std::initializer_list<int> playedPitchIndexes, bool enabled = true)
{
    // The scale node itself is appended, not a copy, so the caller's scale node gains this Tuning
    // as its parent.
    juce::ValueTree tuning (IDs::Tuning), mapping (IDs::Mapping);
    mapping.setProperty (IDs::modeEnabled, enabled, nullptr);

    for (auto index : playedPitchIndexes)
        mapping.appendChild (juce::ValueTree (IDs::Key).setProperty (IDs::pitchUuid, scale.getChild (index)[IDs::uuid], nullptr), nullptr);

    tuning.appendChild (scale, nullptr);
    tuning.appendChild (mapping, nullptr);
    return tuning;
}
} // namespace

TEST (ScaleData, PropertiesReadTheirDefaultsOnAnEmptyNode)
{
    const ScaleData scale (juce::ValueTree (IDs::Scale), nullptr);
    EXPECT_EQ (scale.period.get(), "2/1");
    EXPECT_EQ (scale.database.get(), DatabaseType::User);
    EXPECT_TRUE (scale.id.get().isEmpty());
    EXPECT_TRUE (scale.title.get().isEmpty());
    EXPECT_EQ (scale.state.getNumProperties(), 0);   // wrapping creates nothing
}

TEST (ScaleData, AnyStoredDatabaseOtherThanZeroIsPublic)
{
    juce::ValueTree node (IDs::Scale);
    node.setProperty (IDs::database, 3, nullptr);
    EXPECT_EQ (ScaleData (node, nullptr).database.get(), DatabaseType::Public);
}

// Only the id may skip the undo manager; the title still records one action, so a count of 1
// proves the id added none.
TEST (ScaleData, IdIsWrittenWithoutUndo)
{
    juce::UndoManager undoManager;
    ScaleData scale (juce::ValueTree (IDs::Scale), &undoManager);
    undoManager.beginNewTransaction();
    scale.id = "0123456789abcdef0123456789abcdef";
    scale.title = "Pelog";
    // Two assignments in one transaction, one action recorded: the title's.
    EXPECT_EQ (undoManager.getNumActionsInCurrentTransaction(), 1);
}

TEST (ScaleData, ScaleWithoutPitchesGivesEmptyLists)
{
    const ScaleData scale (makeScale ({}, "2/1"), nullptr);
    EXPECT_TRUE (scale.getPitches (false).empty());
    EXPECT_TRUE (scale.getPitches (true).empty());
    EXPECT_TRUE (scale.getNormalisedPitchValues (true).empty());
    EXPECT_TRUE (scale.getPitchColours (false, true).empty());
}

TEST (ScaleData, PeriodNotAboveOneGivesNoNormalisedValuesButAllPitches)
{
    // A blank period is not among them: it stands for the default period, 2/1.
    for (auto period : { "1/1", "1/2", "0" })
    {
        SCOPED_TRACE (period);
        // Both pitches still come back from getPitches, but the share of a period of 1 or less has
        // no meaning, so values and colours are empty lists.
        const ScaleData scale (makeScale ({ "9/8", "5/4" }, period), nullptr);
        EXPECT_EQ (scale.getPitches (false).size(), 2u);
        EXPECT_TRUE (scale.getNormalisedPitchValues (false).empty());
        EXPECT_TRUE (scale.getPitchColours (false, false).empty());
    }
}

TEST (ScaleData, NormalisedValuesAreTheShareOfThePeriod)
{
    const ScaleData scale (makeScale ({ "3/2", "1/1" }, "2/1"), nullptr);

    const auto unsorted = scale.getNormalisedPitchValues (false);
    ASSERT_EQ (unsorted.size(), 2u);
    // A share of the period is log(3/2) / log(2) ≈ 0.58496, so a fifth sits just past the middle
    // of an octave.
    EXPECT_NEAR (unsorted[0], 0.5849625f, 1e-6f);
    EXPECT_EQ (unsorted[1], 0.0f);

    const auto sorted = scale.getNormalisedPitchValues (true);
    ASSERT_EQ (sorted.size(), 2u);
    EXPECT_EQ (sorted[0], 0.0f);
    // Sorting orders by value, so 1/1 (share 0) comes before 3/2 even though it is stored second.
    EXPECT_EQ (textsOf (scale.getPitches (true)), juce::StringArray ({ "1/1", "3/2" }));
}

TEST (ScaleData, NonFiniteNormalisedValuesBecomeZero)
{
    // Empty text reads 0, whose log is minus infinity; "=0/0" is NaN; "-1" has no real log. All
    // three must come out 0, and "2/1" over period 2/1 gives exactly 1.
    const ScaleData scale (makeScale ({ "", "=0/0", "-1", "2/1" }, "2/1"), nullptr);
    const auto values = scale.getNormalisedPitchValues (false);
    ASSERT_EQ (values.size(), 4u);
    EXPECT_EQ (values[0], 0.0f);
    EXPECT_EQ (values[1], 0.0f);
    EXPECT_EQ (values[2], 0.0f);
    EXPECT_FLOAT_EQ (values[3], 1.0f);

    // A period that is no number does not count as "not above one": every value comes out 0.
    const auto underBrokenPeriod = ScaleData (makeScale ({ "3/2", "5/4" }, "=(2"), nullptr).getNormalisedPitchValues (false);
    EXPECT_EQ (underBrokenPeriod, std::vector<float> ({ 0.0f, 0.0f }));
}

TEST (ScaleData, SortingPutsPitchesWithoutAUsableRatioLast)
{
    // NaN, infinity, 0 and below have no place among the ratios; whatever the stored order, they
    // must end up after them and the sort must stay well defined (std::sort misbehaves otherwise).
    const juce::StringArray usable { "1/1", "9/8", "5/4", "3/2" };
    const juce::StringArray unusable { "=0/0", "", "1/0", "0", "=-2", "=(1", "=-1/0" };
    const juce::StringArray storedOrders[] = {
        { "=0/0", "3/2", "=0/0", "5/4", "1/1", "=0/0", "9/8" },
        { "", "3/2", "1/0", "5/4", "0", "=-2", "1/1", "=(1", "9/8", "=-1/0" },
        { "9/8", "1/1", "=-1/0", "=(1", "=-2", "0", "1/0", "", "3/2", "5/4", "=0/0" },
    };

    for (const auto& stored : storedOrders)
    {
        SCOPED_TRACE (stored.joinIntoString (" "));
        const auto texts = textsOf (ScaleData (makeScale (stored, "2/1"), nullptr).getPitches (true));
        // In the first stored order there are 4 usable texts and three copies of "=0/0", so
        // positions 0 to 3 must be 1/1, 9/8, 5/4, 3/2 and the rest unusable ones.
        const auto numUsable = std::count_if (stored.begin(), stored.end(), [&] (const auto& t) { return usable.contains (t); });

        ASSERT_EQ (texts.size(), stored.size());
        for (int i = 0; i < texts.size(); ++i)
        {
            // Unusable texts have no required order among themselves, only that they all come
            // after the usable ones.
            if (i < (int) numUsable)
                EXPECT_EQ (texts[i], usable[i]);
            else
                EXPECT_TRUE (unusable.contains (texts[i])) << texts[i];
        }
    }
}

TEST (ScaleData, OrderByValueIsAscendingWithTiesInTreeOrderAndUnusableValuesLast)
{
    // Lists already in order are answered without sorting; every list must still get the order
    // of a stable sort that ranks the values without a usable ratio after all others.
    const auto nan = std::nan (""), inf = HUGE_VAL;

    struct Case
    {
        const char* name;
        std::vector<double> values;
        std::vector<int> order;
    };

    // Each case lists indexes into its values in the order they should be visited. In "last below
    // the first", 1.0 is at index 3 and the rest ascend, giving {3, 0, 1, 2}.
    const Case cases[] = {
        { "empty", {}, {} },
        { "one value", { 1.5 }, { 0 } },
        { "ascending", { 1.0, 1.25, 1.5, 1.875 }, { 0, 1, 2, 3 } },
        { "ascending with ties", { 1.0, 1.25, 1.25, 1.5 }, { 0, 1, 2, 3 } },
        { "ascending, unusable last", { 1.0, 1.5, nan, 0.0, inf, -1.0 }, { 0, 1, 2, 3, 4, 5 } },
        { "unusable between", { 1.0, nan, 1.5 }, { 0, 2, 1 } },
        { "zero between", { 1.0, 0.0, 1.5 }, { 0, 2, 1 } },
        { "unusable first", { inf, 1.0, 1.5 }, { 1, 2, 0 } },
        { "ties after a larger value", { 1.5, 1.0, 1.0 }, { 1, 2, 0 } },
        { "one pair swapped", { 1.0, 1.5, 1.25, 1.875 }, { 0, 2, 1, 3 } },
        { "last below the first", { 1.25, 1.5, 1.875, 1.0 }, { 3, 0, 1, 2 } },
        { "descending", { 1.875, 1.5, 1.0 }, { 2, 1, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (ScaleData::getOrderByValue (c.values), c.order);
    }
}

TEST (ScaleData, ReadingPitchesRecordsNoUndoStep)
{
    juce::UndoManager undoManager;
    auto node = makeScale ({ "5/4", "9/8" }, "2/1");
    // This third pitch is built without a uuid, which is the case a reader might be tempted to
    // repair with an undoable write.
    node.appendChild (juce::ValueTree (IDs::Pitch).setProperty (IDs::expression, "3/2", nullptr), nullptr);   // no uuid
    const ScaleData scale (node, &undoManager);

    undoManager.beginNewTransaction();
    scale.getPitches (true);
    scale.getNormalisedPitchValues (false);
    scale.getPitchColours (true, false);

    EXPECT_EQ (undoManager.getNumActionsInCurrentTransaction(), 0);
    EXPECT_FALSE (undoManager.canUndo());
    // After all three reads, the pitch without a uuid is expected to have a non-null one, yet the
    // transaction stays empty and nothing can be undone.
    EXPECT_FALSE (PitchData (node.getChild (2), nullptr).uuid.get().isNull());
}

TEST (ScaleData, ColoursUseTheNormalisedValueAsHue)
{
    const ScaleData scale (makeScale ({ "1/1", "3/2" }, "2/1"), nullptr);

    for (bool dim : { false, true })
    {
        SCOPED_TRACE (dim ? "dim" : "bright");
        const auto colours = scale.getPitchColours (false, dim);
        ASSERT_EQ (colours.size(), 2u);
        // The hue equals the normalised value, 0.58496 for 3/2 over 2/1. Only saturation and
        // brightness differ between the bright and dim forms.
        EXPECT_NEAR (colours[1].getHue(), 0.58496f, 2e-3f);
        EXPECT_NEAR (colours[1].getSaturation(), dim ? 0.25f : 0.3f, 5e-3f);
        EXPECT_NEAR (colours[1].getBrightness(), dim ? 0.9f : 1.0f, 5e-3f);
        EXPECT_EQ (colours[0].getAlpha(), 255);
        EXPECT_EQ (colours[1].getAlpha(), 255);
    }
}

TEST (ScaleData, UnplayedPitchesOfACustomMappingAreGreyInEitherOrder)
{
    auto scaleNode = makeScale ({ "1/1", "3/2", "5/4" }, "2/1");
    // The tuning is held in a named local so the scale node keeps its parent, and with it the
    // mapping, while the colours are read.
    const auto tuning = makeTuningWithCustomMapping (scaleNode, { 0, 2 });
    const ScaleData scale (scaleNode, nullptr);

    const auto unsorted = scale.getPitchColours (false, true);
    ASSERT_EQ (unsorted.size(), 3u);
    // The keys play pitches 0 and 2, so only pitch 1 (3/2) is grey.
    EXPECT_EQ (unsorted[1], juce::Colours::grey);
    EXPECT_NE (unsorted[0], juce::Colours::grey);
    EXPECT_NE (unsorted[2], juce::Colours::grey);

    // Sorted, 3/2 moves to the end, so the grey follows the pitch, not the stored index.
    const auto sorted = scale.getPitchColours (true, true);   // 1/1, 5/4, 3/2
    ASSERT_EQ (sorted.size(), 3u);
    EXPECT_EQ (sorted[2], juce::Colours::grey);
    EXPECT_NE (sorted[0], juce::Colours::grey);
    EXPECT_NE (sorted[1], juce::Colours::grey);
}

TEST (ScaleData, AutomaticMappingOrNoTuningLeavesEveryPitchColoured)
{
    auto scaleNode = makeScale ({ "1/1", "3/2", "5/4" }, "2/1");
    // The last argument stores modeEnabled as false, so the same single-key mapping must grey
    // nothing.
    const auto tuning = makeTuningWithCustomMapping (scaleNode, { 0 }, false);

    for (const auto& colour : ScaleData (scaleNode, nullptr).getPitchColours (false, false))
        EXPECT_NE (colour, juce::Colours::grey);

    // This scale has no Tuning parent at all, so there is no mapping to consult.
    for (const auto& colour : ScaleData (makeScale ({ "1/1", "3/2" }, "2/1"), nullptr).getPitchColours (false, false))
        EXPECT_NE (colour, juce::Colours::grey);
}

TEST (ScaleData, AKeyPlaysOnlyTheFirstPitchWithItsUuid)
{
    auto scaleNode = makeScale ({ "1/1", "3/2", "5/4" }, "2/1");
    // Pitch 2 now shares pitch 1's uuid. The key that points at that uuid must count only for the
    // first match, so pitch 2 stays grey.
    scaleNode.getChild (2).setProperty (IDs::uuid, scaleNode.getChild (1)[IDs::uuid], nullptr);
    const auto tuning = makeTuningWithCustomMapping (scaleNode, { 0, 1 });

    const auto colours = ScaleData (scaleNode, nullptr).getPitchColours (false, true);
    ASSERT_EQ (colours.size(), 3u);
    EXPECT_NE (colours[1], juce::Colours::grey);
    EXPECT_EQ (colours[2], juce::Colours::grey);
}

TEST (ScaleData, SetStateReplacesEverythingAndUndoesInOneStep)
{
    juce::UndoManager undoManager;
    auto targetNode = makeScale ({ "9/8", "5/4" }, "2/1");
    targetNode.setProperty (IDs::title, "Before", nullptr);
    ScaleData target (targetNode, &undoManager);

    // The source differs in every respect: title, id, database, period, pitch count, and an extra
    // child of another type that must be copied as well.
    auto sourceNode = makeScale ({ "1/1", "7/6", "=3/2" }, "3/1");
    sourceNode.setProperty (IDs::title, "After", nullptr)
              .setProperty (IDs::id, "0123456789abcdef0123456789abcdef", nullptr)
              .setProperty (IDs::database, 1, nullptr);
    sourceNode.appendChild (juce::ValueTree ("Other"), nullptr);
    const ScaleData source (sourceNode, nullptr);

    undoManager.beginNewTransaction();
    target.setState (source);

    EXPECT_EQ (target.title.get(), "After");
    EXPECT_EQ (target.period.get(), "3/1");
    EXPECT_EQ (target.database.get(), DatabaseType::Public);
    EXPECT_EQ (target.id.get(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ (target.author.get(), "");               // the other's default is written too
    // Three pitches from the source plus the "Other" child replace the target's two pitches.
    ASSERT_EQ (targetNode.getNumChildren(), 4);
    EXPECT_TRUE (targetNode.getChild (3).hasType ("Other"));
    EXPECT_EQ (textsOf (target.getPitches (false)), juce::StringArray ({ "1/1", "7/6", "=3/2" }));
    // The uuids match, so a mapping that points into the source still finds the same pitches in
    // the target.
    EXPECT_EQ (targetNode.getChild (1)[IDs::uuid], sourceNode.getChild (1)[IDs::uuid]);
    EXPECT_NE (targetNode.getChild (1), sourceNode.getChild (1));   // deep copies, not shared nodes

    // A single undo must restore the title, period, id and pitches together, so setState writes
    // everything inside the one transaction opened above.
    undoManager.undo();
    EXPECT_EQ (target.title.get(), "Before");
    EXPECT_EQ (target.period.get(), "2/1");
    EXPECT_TRUE (target.id.get().isEmpty()) << "the id goes back with the content it belongs to";
    EXPECT_EQ (textsOf (target.getPitches (false)), juce::StringArray ({ "9/8", "5/4" }));
}

TEST (ScaleData, SetStateFromItselfKeepsThePitches)
{
    auto node = makeScale ({ "9/8", "5/4" }, "2/1");
    ScaleData scale (node, nullptr);
    // Source and target wrap the same node, so clearing the target's children must not empty the
    // source before it has been read.
    scale.setState (ScaleData (node, nullptr));
    EXPECT_EQ (textsOf (scale.getPitches (false)), juce::StringArray ({ "9/8", "5/4" }));
}

TEST (ScaleData, AddEmptyPitchAppendsANodeWithAUuidAsOneUndoStep)
{
    juce::UndoManager undoManager;
    auto node = makeScale ({ "9/8" }, "2/1");
    ScaleData scale (node, &undoManager);

    undoManager.beginNewTransaction();
    const auto pitch = scale.addEmptyPitch (0);

    ASSERT_EQ (node.getNumChildren(), 2);
    // The returned PitchData wraps the appended node itself and carries the scale's undo manager,
    // so later edits through it are undoable too.
    EXPECT_EQ (node.getChild (1), pitch->state);
    EXPECT_FALSE (pitch->uuid.get().isNull());
    EXPECT_TRUE (pitch->expression.get().isEmpty());
    EXPECT_EQ (pitch->undoManager, &undoManager);
    EXPECT_EQ (undoManager.getNumActionsInCurrentTransaction(), 1);

    const auto uuid = pitch->uuid.get();
    undoManager.undo();
    EXPECT_EQ (node.getNumChildren(), 1);

    undoManager.redo();
    ASSERT_EQ (node.getNumChildren(), 2);
    // Redo puts back the same node, so the uuid from before the undo survives.
    EXPECT_EQ (PitchData (node.getChild (1), nullptr).uuid.get(), uuid);

    // The argument is not used: both forms append.
    scale.addEmptyPitch();
    EXPECT_EQ (node.getNumChildren(), 3);
}

TEST (ScaleData, AddEmptyPitchOnADetachedScaleWithoutUndoManager)
{
    juce::ValueTree node (IDs::Scale);
    ScaleData scale (node, nullptr);
    const auto pitch = scale.addEmptyPitch();
    ASSERT_EQ (node.getNumChildren(), 1);
    EXPECT_FALSE (pitch->uuid.get().isNull());
    // An empty expression reads as 0, as in the parser tests.
    EXPECT_EQ (pitch->getValue(), 0.0);
}

TEST (ScaleData, GetPitchesSkipsOtherChildrenAndSharesTheNodes)
{
    auto node = makeScale ({ "9/8", "5/4" }, "2/1");
    // A Key child is inserted between the two pitches; getPitches must skip it by type.
    node.addChild (juce::ValueTree (IDs::Key), 1, nullptr);
    const auto pitches = ScaleData (node, nullptr).getPitches (false);
    ASSERT_EQ (pitches.size(), 2u);
    // The second pitch wraps node child 2, not a copy, so edits through it change the scale.
    EXPECT_EQ (pitches[1]->state, node.getChild (2));
}
