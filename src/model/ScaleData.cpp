#include "model/ScaleData.h"

#include "model/MappingData.h"
#include "model/StringParser.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
bool isUsableRatio (double value)
{
    return std::isfinite (value) && value > 0.0;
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
      period (state, IDs::period, undoManager, juce::String (defaultPeriod))
{
}

void ScaleData::setState (const ScaleData& other)
{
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
        // A value that is no usable ratio (=0/0, 1/0, an empty text's 0) has no place among the
        // others; NaN would also break std::sort's ordering contract. All of them rank after every
        // usable value, equal among themselves, which keeps the order strict and weak.
        std::vector<std::pair<double, std::shared_ptr<PitchData>>> byValue;
        byValue.reserve (pitches.size());

        for (auto& pitch : pitches)
            byValue.emplace_back (pitch->getValue(), std::move (pitch));

        std::sort (byValue.begin(), byValue.end(), [] (const auto& a, const auto& b)
        {
            const auto aUsable = isUsableRatio (a.first);
            const auto bUsable = isUsableRatio (b.first);

            if (aUsable != bUsable)
                return aUsable;

            return aUsable && a.first < b.first;
        });

        for (size_t i = 0; i < byValue.size(); ++i)
            pitches[i] = std::move (byValue[i].second);
    }

    return pitches;
}

double ScaleData::getPeriodRatio() const
{
    return PitchData::getPeriodOfSteps (state);
}

std::vector<float> ScaleData::getNormalisedPitchValues (bool sorted) const
{
    const auto pitches = getPitches (sorted);
    const auto periodRatio = getPeriodRatio();

    if (periodRatio <= 1.0)
        return {};

    std::vector<float> values;
    values.reserve (pitches.size());

    for (const auto& pitch : pitches)
    {
        const auto normalised = (float) (std::log (pitch->getValue()) / std::log (periodRatio));
        values.push_back (std::isfinite (normalised) ? normalised : 0.0f);
    }

    return values;
}

namespace
{
// The uuids of the pitches (in tree order) that at least one key of the custom mapping plays.
// A key plays the first pitch that carries its uuid, so later pitches with a duplicate uuid count
// as unplayed.
std::vector<bool> findPlayedPitchesInTreeOrder (const std::vector<std::shared_ptr<PitchData>>& pitchesInTreeOrder,
                                                const MappingData& mapping)
{
    std::set<juce::Uuid> keyUuids;

    for (const auto& key : mapping.getKeys())
        keyUuids.insert (key->pitchUuid.get());

    std::set<juce::Uuid> seen;
    std::vector<bool> played;
    played.reserve (pitchesInTreeOrder.size());

    for (const auto& pitch : pitchesInTreeOrder)
    {
        const auto pitchUuid = pitch->uuid.get();
        const bool firstWithThisUuid = seen.insert (pitchUuid).second;
        played.push_back (firstWithThisUuid && keyUuids.count (pitchUuid) > 0);
    }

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
    // decide it in tree order and then look each listed pitch up by its node.
    const auto inTreeOrder = getPitches (false);
    const auto played = findPlayedPitchesInTreeOrder (inTreeOrder, mapping);
    const auto listed = sorted ? getPitches (true) : inTreeOrder;

    for (size_t i = 0; i < listed.size() && i < colours.size(); ++i)
    {
        const auto position = std::find_if (inTreeOrder.begin(), inTreeOrder.end(),
                                            [&] (const auto& p) { return p->state == listed[i]->state; });

        if (position != inTreeOrder.end() && ! played[(size_t) std::distance (inTreeOrder.begin(), position)])
            colours[i] = juce::Colours::grey;
    }

    return colours;
}
