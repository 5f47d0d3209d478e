// Pitch and period texts as the user types them or a file stores them, and the expression
// evaluator behind "=..." texts.

#include "FuzzSupport.h"

#include "model/ExpressionEvaluator.h"
#include "model/PitchData.h"
#include "model/StringParser.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The evaluator takes the raw bytes, whatever they are.
    juce::ignoreUnused (ExpressionEvaluator::evaluate (std::string (reinterpret_cast<const char*> (data), size)));

    const auto text = fuzz::toText (data, size);

    juce::ignoreUnused (PitchData::getValueOfText (text, 2.0),
                        getPeriodFromMathString (text),
                        acceptsPitchText (text),
                        acceptsPeriodText (text));

    static const PitchInputParser pitchInput;
    static const PeriodInputParser periodInput;
    juce::ignoreUnused (pitchInput.parse (text), periodInput.parse (text));
    return 0;
}
