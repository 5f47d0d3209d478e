#include "model/ScaleData.h"

#include "model/ChangeBatch.h"
#include "model/MappingData.h"
#include "model/StringParser.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
bool isUsableRatio (double value)
{
    return std::isfinite (value) && value > 0.0;
}

// A value that is no usable ratio (=0/0, 1/0, an empty text's 0) has no place among the others;
// NaN would also break a sort's ordering contract. All of them rank after every usable value,
// equal among themselves, which keeps the order strict and weak.
bool ranksBefore (double a, double b)
{
    const auto aUsable = isUsableRatio (a);
    const auto bUsable = isUsableRatio (b);

    if (aUsable != bUsable)
        return aUsable;

    return aUsable && a < b;
}

// Shared by every wrapper: a wrapper is made for each scale read or copied, and a string of its
// own would cost an allocation each time.
const juce::String& defaultPeriodText()
{
    static const juce::String text (ScaleData::defaultPeriod);
    return text;
}
} // namespace

ScaleData::ScaleData (juce::ValueTree scaleNode, juce::UndoManager* undoManagerToUse)
    : TreeWrapperBase (std::move (scaleNode), undoManagerToUse),
      database (state, IDs::database, undoManager, DatabaseType::User),
      id (state, IDs::id, nullptr, {}),          // the database row id is bookkeeping, not an edit
      title (state, IDs::title, undoManager, {}),
      shortTitle (state, IDs::shortTitle, undoManager, {}),
      description (state, IDs::description, undoManager, {}),
      author (state, IDs::author, undoManager, {}),
      period (state, IDs::period, undoManager, defaultPeriodText())
{
}

void ScaleData::setState (const ScaleData& other)
{
    // One batch: every removed and appended pitch is reported, but the frequency table and what
    // else derives from the scale is rebuilt once, at the end.
    const ChangeBatch batch;

    database = other.database.get();

    // The row id is no edit of its own, but it belongs to the content: undoing a load must give
    // back the id of the content it brings back, or a later save would overwrite the row of the
    // scale that was undone with the other scale's content.
    id.setValue (other.id.get(), undoManager);
    title = other.title.get();
    shortTitle = other.shortTitle.get();
    description = other.description.get();
    author = other.author.get();
    period = other.period.get();

    // Copy the other's children first: it may wrap this very node.
    std::vector<juce::ValueTree> copies;
    copies.reserve ((size_t) other.state.getNumChildren());

    for (const auto& child : other.state)
    {
        copies.push_back (child.createCopy());
        PitchData::giveUuidIfMissing (copies.back());   // a loaded pitch gets its identity before it arrives
    }

    for (int i = state.getNumChildren(); --i >= 0;)
        state.removeChild (i, undoManager);

    for (auto& copy : copies)
        state.appendChild (copy, undoManager);
}

std::shared_ptr<PitchData> ScaleData::addEmptyPitch (int)
{
    // The uuid is born with the node, so the one undoable step is the append: undoing it removes
    // the pitch, redoing it brings it back with the same identity.
    juce::ValueTree pitchNode (IDs::Pitch);
    PitchData::giveUuidIfMissing (pitchNode);
    auto pitch = std::make_shared<PitchData> (pitchNode, undoManager);
    state.appendChild (pitchNode, undoManager);
    return pitch;
}

std::vector<std::shared_ptr<PitchData>> ScaleData::getPitches (bool sorted) const
{
    std::vector<std::shared_ptr<PitchData>> pitches;
    pitches.reserve ((size_t) state.getNumChildren());

    for (const auto& child : state)
        if (child.hasType (IDs::Pitch))
            pitches.push_back (std::make_shared<PitchData> (child, undoManager));

    if (sorted)
    {
        // Read with the period parsed once, not once per pitch as each wrapper would.
        const auto values = getPitchValues();
        jassert (values.size() == pitches.size());

        std::vector<std::shared_ptr<PitchData>> byValue;
        byValue.reserve (pitches.size());

        for (auto position : getOrderByValue (values))
            byValue.push_back (std::move (pitches[(size_t) position]));

        pitches = std::move (byValue);
    }

    return pitches;
}

std::vector<double> ScaleData::getPitchValues() const
{
    const auto periodOfSteps = PitchData::getPeriodOfSteps (state);
    std::vector<double> values;
    values.reserve ((size_t) state.getNumChildren());

    for (const auto& child : state)
        if (child.hasType (IDs::Pitch))
            values.push_back (PitchData::getValueOfText (child[IDs::expression].toString(), periodOfSteps));

    return values;
}

std::vector<int> ScaleData::getOrderByValue (const std::vector<double>& values)
{
    std::vector<int> order ((size_t) values.size());
    std::iota (order.begin(), order.end(), 0);

    // Scales are nearly always written in ascending order, and the frequency table asks for the
    // order after every edit: a list already in order is the stable sort's own answer, found in
    // one pass instead of a sort of a thousand pitches.
    if (! std::is_sorted (values.begin(), values.end(), ranksBefore))
        std::stable_sort (order.begin(), order.end(), [&values] (int a, int b)
        {
            return ranksBefore (values[(size_t) a], values[(size_t) b]);
        });

    return order;
}

void ScaleData::sortByValue (std::vector<double>& values)
{
    // Values that rank equal keep their order, as their positions do in getOrderByValue; a list
    // already in order (the usual case) is only looked through.
    if (! std::is_sorted (values.begin(), values.end(), ranksBefore))
        std::stable_sort (values.begin(), values.end(), ranksBefore);
}

double ScaleData::getPeriodRatio() const
{
    return PitchData::getPeriodOfSteps (state);
}

std::vector<float> ScaleData::getNormalisedPitchValues (bool sorted) const
{
    const auto values = getPitchValues();
    const auto periodRatio = getPeriodRatio();

    if (periodRatio <= 1.0)
        return {};

    std::vector<float> normalisedValues;
    normalisedValues.reserve (values.size());

    auto addNormalised = [&] (double value)
    {
        const auto normalised = (float) (std::log (value) / std::log (periodRatio));
        normalisedValues.push_back (std::isfinite (normalised) ? normalised : 0.0f);
    };

    if (sorted)
        for (auto position : getOrderByValue (values))
            addNormalised (values[(size_t) position]);
    else
        for (auto value : values)
            addNormalised (value);

    return normalisedValues;
}

namespace
{
// Whether each pitch (in tree order) is played by at least one key of the custom mapping. A key
// plays the first pitch that carries its uuid, so later pitches with a duplicate uuid count as
// unplayed.
std::vector<bool> findPlayedPitchesInTreeOrder (const juce::ValueTree& scaleNode, const MappingData& mapping)
{
    std::vector<bool> played;
    played.reserve ((size_t) scaleNode.getNumChildren());

    for (const auto& child : scaleNode)
        if (child.hasType (IDs::Pitch))
            played.push_back (false);

    for (const auto& position : mapping.getPitchPositionOfEachKey (scaleNode))
        if (position.has_value())
            played[(size_t) *position] = true;

    return played;
}
} // namespace

std::vector<juce::Colour> ScaleData::getPitchColours (bool sorted, bool dim) const
{
    const auto normalised = getNormalisedPitchValues (sorted);

    std::vector<juce::Colour> colours;
    colours.reserve (normalised.size());

    for (auto value : normalised)
        colours.push_back (juce::Colour (value,   // the hue constructor takes the hue modulo 1
                                         dim ? 0.25f : 0.3f,
                                         dim ? 0.9f : 1.0f,
                                         (juce::uint8) 255));

    const auto mappingNode = state.getParent().getChildWithName (IDs::Mapping);

    if (colours.empty() || ! mappingNode.isValid())
        return colours;

    const MappingData mapping (mappingNode, nullptr);

    if (! mapping.modeEnabled.get())
        return colours;

    // Whether a pitch is played is a property of its place in the tree (duplicate uuids), so
    // decide it in tree order and then look each listed pitch up by its position.
    const auto played = findPlayedPitchesInTreeOrder (state, mapping);
    std::vector<int> listed ((size_t) played.size());
    std::iota (listed.begin(), listed.end(), 0);

    if (sorted)
        listed = getOrderByValue (getPitchValues());

    for (size_t i = 0; i < listed.size() && i < colours.size(); ++i)
        if (! played[(size_t) listed[i]])
            colours[i] = juce::Colours::grey;

    return colours;
}
