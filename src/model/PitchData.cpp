#include "model/PitchData.h"

#include "model/RandomUuid.h"

#include "model/MappingData.h"
#include "model/ScaleData.h"
#include "model/StringParser.h"

PitchData::PitchData (juce::ValueTree pitchNode, juce::UndoManager* undoManagerToUse)
    : TreeWrapperBase (std::move (pitchNode), undoManagerToUse),
      name (state, IDs::name, undoManager, {}),
      expression (state, IDs::expression, undoManager, {}),
      uuid (state, IDs::uuid, undoManager, juce::Uuid::null())
{
    // Keys refer to pitches by uuid, so every wrapped pitch must have a real one. Pitches normally
    // get it when created or loaded; one that slipped through gets it here, on a read, which must
    // neither add an undo step nor dirty the tuning.
    if (uuid.get().isNull())
    {
        const ScopedMissingUuidAssignment assigning;
        uuid.setValue (makeRandomUuid(), nullptr);
    }
}

namespace
{
    bool assigningMissingUuid = false;   // message thread only, like every tree access
}

PitchData::ScopedMissingUuidAssignment::ScopedMissingUuidAssignment() noexcept  : wasAssigning (assigningMissingUuid)
{
    assigningMissingUuid = true;
}

PitchData::ScopedMissingUuidAssignment::~ScopedMissingUuidAssignment()
{
    assigningMissingUuid = wasAssigning;
}

bool PitchData::isAssigningMissingUuid() noexcept
{
    return assigningMissingUuid;
}

void PitchData::giveUuidIfMissing (juce::ValueTree pitchNode)
{
    if (! pitchNode.hasType (IDs::Pitch))
        return;

    // Read straight from the stored text: every pitch of every tuning built over a loaded tree
    // (thousands at an import) is checked.
    if (MappingData::readStoredUuid (pitchNode[IDs::uuid]).isNull())
    {
        const ScopedMissingUuidAssignment assigning;
        TypedValue<juce::Uuid> pitchUuid (pitchNode, IDs::uuid, nullptr, juce::Uuid::null());
        pitchUuid = makeRandomUuid();
    }
}

void PitchData::giveMissingUuids (juce::ValueTree scaleNode)
{
    for (auto child : scaleNode)
        giveUuidIfMissing (child);
}

double PitchData::getValue()
{
    const auto text = expression.get();

    // An EDO step is a fraction of the period: its value is kept only with the period it was
    // computed for, so that a list that keeps its wrappers follows a change of the period.
    const auto scaleNode = state.getParent();
    const auto* period = text.containsChar ('\\') ? scaleNode.getPropertyPointer (IDs::period) : nullptr;
    const auto periodText = period != nullptr ? period->toString() : juce::String();

    if (text == cachedExpression && periodText == cachedPeriod)
        return cachedValue;

    cachedValue = getValueOfText (text, getPeriodOfSteps (scaleNode));
    cachedExpression = text;
    cachedPeriod = periodText;
    return cachedValue;
}

double PitchData::getValueOfText (const juce::String& text, double periodOfSteps)
{
    // An EDO step converts to its fraction of the period; the pitch is the period raised to it.
    if (const auto read = readPitchTextInPlace (text))
        return read->isStepOfPeriod ? std::pow (periodOfSteps, read->value) : read->value;

    // The forms are stateless, so one shared list serves every pitch.
    static const Parser<Ratio, Cents, EDO, Expression> pitchParser;
    const auto value = pitchParser.parse (text);
    return text.containsChar ('\\') ? std::pow (periodOfSteps, value) : value;
}

double PitchData::getPeriodOfSteps (const juce::ValueTree& scaleNode)
{
    // A pitch outside a scale, or a scale node without a period (or with a blank one, from a damaged
    // file), stands for the scale's default period rather than an empty text: that would read as a
    // period of 0 and make every EDO step 0, 1 or infinite.
    const auto* stored = scaleNode.getPropertyPointer (IDs::period);
    const auto text = stored != nullptr ? stored->toString() : juce::String();
    return getPeriodFromMathString (text.trim().isNotEmpty() ? text : juce::String (ScaleData::defaultPeriod));
}


void PitchData::removeFromScale()
{
    auto parent = state.getParent();

    if (parent.isValid())
        parent.removeChild (state, undoManager);
}
