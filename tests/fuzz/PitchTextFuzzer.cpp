// Pitch and period texts as the user types them or a file stores them, and the expression
// evaluator behind "=..." texts.

#include "FuzzSupport.h"

#include "model/ExpressionEvaluator.h"
#include "model/PitchData.h"
#include "model/StringParser.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The evaluator takes the raw bytes, whatever they are.
    juce::ignoreUnused (ExpressionEvaluator::evaluate (std::string (reinterpret_cast<const char*> (data), size)));

    const auto text = fuzz::toText (data, size);

    juce::ignoreUnused (PitchData::getValueOfText (text, 2.0),
                        getPeriodFromMathString (text),
                        acceptsPitchText (text),
                        acceptsPeriodText (text));

    // Reading a pitch text in place must give the parser's very bits.
    if (const auto read = readPitchTextInPlace (text))
    {
        static const Parser<Ratio, Cents, EDO, Expression> pitchParser;
        const auto expected = pitchParser.parse (text);

        if (std::memcmp (&read->value, &expected, sizeof (double)) != 0 || read->isStepOfPeriod != text.containsChar ('\\'))
            std::abort();
    }

    static const PitchInputParser pitchInput;
    static const PeriodInputParser periodInput;
    juce::ignoreUnused (pitchInput.parse (text), periodInput.parse (text));
    return 0;
}
