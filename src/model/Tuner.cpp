#include "model/Tuner.h"

#include "model/RootData.h"
#include "model/ScaleData.h"
#include "model/StringParser.h"
#include "model/TunerTextCache.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int blackKeyMask = 0x54A; // pitch classes 1, 3, 6, 8 and 10
    constexpr int whiteKeyIndexOfPitchClass[12] = { 0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6 };

    constexpr long long floorMod (long long value, long long divisor) noexcept
    {
        return ((value % divisor) + divisor) % divisor;
    }

    constexpr long long floorDiv (long long value, long long divisor) noexcept
    {
        return (value - floorMod (value, divisor)) / divisor;
    }

    constexpr bool isBlackKey (int note) noexcept
    {
        return ((blackKeyMask >> floorMod (note, 12)) & 1) != 0;
    }

    constexpr int whiteKeyCount (int note) noexcept
    {
        return (int) (7 * floorDiv (note, 12)) + whiteKeyIndexOfPitchClass[floorMod (note, 12)];
    }

    /** A ratio that can stand for a key: a finite number above 0. */
    bool isUsableRatio (double ratio) noexcept
    {
        return std::isfinite (ratio) && ratio > 0.0;
    }
}

Tuner::Tuner (RootData& source) : rootData (source)
{
    TunerTextCache textCache;
    build (textCache);
}

Tuner::Tuner (RootData& source, TunerTextCache& textCache) : rootData (source)
{
    build (textCache);
}

void Tuner::build (TunerTextCache& textCache)
{
    const auto* tuning = rootData.currentTuning;

    if (tuning == nullptr)
        return; // no table: every lookup answers nothing

    rootNote = tuning->getRootNoteSnapped();
    rootFrequency = tuning->rootFrequency.get();
    ignoreBlackKeys = tuning->ignoreBlackKeys.get();
    period = tuning->scale.getPeriodRatio();

    // A stored multichannel input mode has no range of its own; RootData answers plain MIDI's.
    inputBendRange = rootData.getInputPitchBendRange (rootData.inputMidiMode.get()).get();

    // The automatic mapping plays the pitches by value; a custom one refers to them in tree order.
    // Values and uuids are read from the nodes: a wrapper per pitch (and per key) on every
    // rebuild costs more than the whole rest of the construction.
    auto pitchValues = textCache.readPitchValues (tuning->scale.state);

    if (tuning->mapping.modeEnabled.get())
    {
        fillKeyPitchIndices (pitchValues, textCache.readPitchPositionOfEachKey (tuning->mapping.state, tuning->scale.state));
    }
    else
    {
        ScaleData::sortByValue (pitchValues);
        fillKeyPitchIndicesInOrder (pitchValues);
    }

    fillKeyRatios (pitchValues);
    fillUnbentFrequencies();
}

Tuner::~Tuner() = default;

void Tuner::fillKeyPitchIndices (const std::vector<double>& pitchValues, const std::vector<std::optional<int>>& keyPitches)
{
    // Every key starts unmapped and the mapped ones get their index written in place: building
    // each optional on the side and copying it in costs a stalled load per key.
    keyPitchIndices.resize (keyPitches.size());

    // A pitch without a usable ratio cannot sound: its keys are unmapped and get interpolated.
    for (size_t key = 0; key < keyPitches.size(); ++key)
        if (const auto index = keyPitches[key]; index.has_value() && isUsableRatio (pitchValues[(size_t) *index]))
            keyPitchIndices[key] = *index;
}

void Tuner::fillKeyPitchIndicesInOrder (const std::vector<double>& pitchValues)
{
    keyPitchIndices.resize (pitchValues.size());

    // Key i plays pitch i of the list; a pitch without a usable ratio leaves its key unmapped.
    for (size_t index = 0; index < pitchValues.size(); ++index)
        if (isUsableRatio (pitchValues[index]))
            keyPitchIndices[index] = (int) index;
}

void Tuner::fillKeyRatios (const std::vector<double>& pitchValues)
{
    const auto numKeys = (long long) keyPitchIndices.size();
    keyRatios.assign ((size_t) numKeys, 0.0);

    long long first = 0;
    while (first < numKeys && ! keyPitchIndices[(size_t) first].has_value())
        ++first;

    if (first == numKeys)
        return; // no mapped key: every lookup answers nothing

    const auto valueOfKey = [&] (long long key) { return pitchValues[(size_t) *keyPitchIndices[(size_t) key]]; };

    // Walk the keys as a cycle from the first mapped one. Each run of unmapped keys between two
    // mapped ones is filled geometrically; a run that wraps past the end of the cycle interpolates
    // towards the next period and folds its positions back into the first period.
    keyRatios[(size_t) first] = valueOfKey (first);

    long long position = first;      // unreduced: it runs past the end of the cycle
    long long lastMapped = first;    // always inside the first cycle while a run is pending
    long long keysSet = 1;

    // Positions stay below 2N (the walk ends by the first mapped key one period up at the
    // latest), so a position's key is the position itself or one cycle less: no division.
    const auto keyOf = [numKeys] (long long unreduced) { return unreduced < numKeys ? unreduced : unreduced - numKeys; };

    while (keysSet < numKeys)
    {
        ++position;
        const auto key = keyOf (position);

        if (! keyPitchIndices[(size_t) key].has_value())
            continue;

        auto upper = valueOfKey (key);
        keyRatios[(size_t) key] = upper;

        if (position >= numKeys)
            upper *= period;

        const auto distance = position - lastMapped;

        if (distance > 1)
        {
            const auto logLower = std::log (valueOfKey (keyOf (lastMapped)));
            const auto logUpper = std::log (upper);

            for (long long k = 1; k < distance; ++k)
            {
                const auto t = (double) k / (double) distance;
                const auto index = lastMapped + k;
                auto ratio = std::exp ((1.0 - t) * logLower + t * logUpper);

                if (index >= numKeys)
                    ratio /= period;

                keyRatios[(size_t) keyOf (index)] = ratio;
            }
        }

        keysSet += distance;
        lastMapped = position;
    }
}

void Tuner::fillUnbentFrequencies() noexcept
{
    if (keyRatios.empty())
        return; // no table: every note answers nothing

    // The lookup's own product for each note, but walking the keys upwards from note 0 instead
    // of dividing out each note's key and taking a power per note: each note (each white key
    // while black keys are ignored) is the next key, and the power changes only when the walk
    // passes into the next period. The same power of the same period is the same number, so
    // every answer is the lookup's to the last bit.
    const auto numKeys = (int) keyRatios.size();
    auto position = splitKeyPosition (getStepFromRoot (0));
    auto periodPower = getPeriodPower (position.periods);

    for (int note = 0; note < (int) unbentFrequencies.size(); ++note)
    {
        if (ignoreBlackKeys && isBlackKey (note))
            continue;

        if (keyPitchIndices[(size_t) position.key].has_value())
            if (const auto frequency = getFrequencyOfKey (position.key, periodPower); isUsableFrequency (frequency))
                unbentFrequencies[(size_t) note] = frequency;

        if (++position.key == numKeys)
        {
            position.key = 0;
            periodPower = getPeriodPower (++position.periods);
        }
    }
}

//==============================================================================
std::optional<double> Tuner::getFrequencyForMidiNote (int note, int /*channel*/, int pitchBend) const noexcept // audio thread
{
    // A wheel at rest moves no note, whatever the bend range: the answer was kept at construction.
    if (pitchBend == wheelCentre && (unsigned int) note < (unsigned int) unbentFrequencies.size())
        return unbentFrequencies[(size_t) note];

    return computeFrequencyForMidiNote (note, pitchBend);
}

std::optional<double> Tuner::computeFrequencyForMidiNote (int note, int pitchBend) const noexcept // audio thread
{
    // Only the played key must be mapped; a bend may sweep across unmapped, interpolated keys.
    const auto position = getKeyPositionOfNote (note);

    if (! position.has_value())
        return std::nullopt;

    const auto bend = getBendInKeys (inputBendRange, pitchBend);
    const auto lower = *position + bend.below;
    auto frequency = getFrequencyAtPosition (lower);

    // Between two neighbouring keys: f(lo)^(1-t) * f(hi)^t, taken as f(lo) * (f(hi)/f(lo))^t
    // with the ratio of the two keys, which costs one power instead of three.
    if (bend.fraction > 0.0)
        frequency *= std::pow (getKeyStepAbove (lower), bend.fraction);

    if (! isUsableFrequency (frequency))
        return std::nullopt;

    return frequency;
}

std::optional<long long> Tuner::getKeyPositionOfNote (int note) const noexcept
{
    if (keyRatios.empty())
        return std::nullopt;

    if (ignoreBlackKeys && isBlackKey (note))
        return std::nullopt;

    const auto step = (long long) getStepFromRoot (note);

    if (! keyPitchIndices[(size_t) splitKeyPosition (step).key].has_value())
        return std::nullopt;

    return step;
}

double Tuner::getFrequencyAtPosition (long long position) const noexcept
{
    const auto keyAndPeriods = splitKeyPosition (position);
    return getFrequencyOfKey (keyAndPeriods.key, getPeriodPower (keyAndPeriods.periods));
}

double Tuner::getKeyStepAbove (long long position) const noexcept
{
    const auto lower = splitKeyPosition (position);
    const bool upperWraps = lower.key + 1 == (int) keyRatios.size();
    auto keyStep = keyRatios[upperWraps ? 0 : (size_t) lower.key + 1] / keyRatios[(size_t) lower.key];

    if (upperWraps)
        keyStep *= period;

    return keyStep;
}

int Tuner::getStepFromRoot (int note) const noexcept
{
    if (ignoreBlackKeys)
        return whiteKeyCount (note) - whiteKeyCount (rootNote);

    return note - rootNote;
}

Tuner::KeyAndPeriods Tuner::splitKeyPosition (long long position) const noexcept
{
    // One division; the remainder is moved into 0..N-1 for positions below the root.
    const auto numKeys = (long long) keyRatios.size();
    auto periods = position / numKeys;
    auto key = position - periods * numKeys;

    if (key < 0)
    {
        key += numKeys;
        --periods;
    }

    return { (int) key, periods };
}

double Tuner::getPeriodPower (long long periods) const noexcept
{
    // Inside the first period no power is taken, so a broken period only silences the others.
    return periods == 0 ? 1.0 : std::pow (period, (double) periods);
}

double Tuner::getFrequencyOfKey (int key, double periodPower) const noexcept
{
    return rootFrequency * keyRatios[(size_t) key] * periodPower;
}
