// ScaleData's Scala import and export: the bridge between the state tree and ScalaFile.

#include "model/ScaleData.h"

#include "model/ExpressionEvaluator.h"
#include "model/ScalaFile.h"
#include "model/StringParser.h"

#include <charconv>
#include <cmath>
#include <regex>

namespace
{
    /** A number as a default-formatted stream writes it (at most six significant digits, no
        trailing zeros), always with "." as the decimal point: the "%g" form that std::to_chars
        gives without any locale, and without a stream per number. */
    juce::String toDefaultFormat (double value)
    {
        char buffer[64];
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::general, 6);
        return juce::String (buffer, (size_t) (result.ptr - buffer));
    }

    juce::String toFixedThreeDecimals (double value)
    {
        // Wide enough for any finite double in fixed notation (about 310 digits before the point).
        char buffer[400];
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, 3);
        return result.ec == std::errc() ? juce::String (buffer, (size_t) (result.ptr - buffer)) : juce::String ("0.000");
    }

    /** Scala reads a line with a "." as cents; a whole number of cents needs one. */
    juce::String asCentsLine (juce::String text)
    {
        return text.containsChar ('.') ? text : text + ".0";
    }

    /** Cents in plain decimals. The default format switches to an exponent for very large or
        very small numbers ("1.2e+06", "1e-07"), which Scala readers do not take as cents. */
    juce::String toPlainCents (double cents)
    {
        auto text = toDefaultFormat (cents);

        if (! text.containsAnyOf ("eE"))
            return asCentsLine (text);

        text = toFixedThreeDecimals (cents).trimCharactersAtEnd ("0");
        return text.endsWithChar ('.') ? text + "0" : text;
    }

    /** A value line in its simplest Scala form: cents as digits with one ".", a ratio or a whole
        number as digits. Anything else (an exponent, a sign before a ratio, letters) is a line
        that some Scala readers refuse. */
    bool isPlainScalaValue (const juce::String& line)
    {
        static const std::regex cents (R"([-+]?[0-9]*\.[0-9]*)");
        static const std::regex ratio (R"([0-9]+\s*(/\s*[0-9]+)?)");
        const auto text = line.toStdString();

        if (line.containsChar ('.'))
            return line.containsAnyOf ("0123456789") && std::regex_match (text, cents);

        return std::regex_match (text, ratio);
    }

    /** A line break inside the name or title would shift every line after it. */
    juce::String asSingleLine (const juce::String& text)
    {
        return text.replaceCharacters ("\r\n", "  ");
    }

    double ratioToCents (double ratio) { return 1200.0 * std::log2 (ratio); }

    bool isUsableRatio (double ratio) { return std::isfinite (ratio) && ratio > 0.0; }

    /** Cents computed from a ratio are measured from the unison 1/1, like every other line of
        the file, whatever the scale's lowest pitch is. */
    juce::String toComputedCentsLine (double ratio)
    {
        return toPlainCents (ratioToCents (ratio));
    }

    /** Keeps a text that the user wrote when it is a plain Scala value that reads back from the
        file as the pitch's own value. A text such as "3/2c" (a ratio to the pitch parser, which
        tries ratios first) would otherwise be written as the cents line "3/2.0" and come back as
        3 cents. */
    juce::String verbatimIfFaithful (const juce::String& line, double ratio)
    {
        if (isPlainScalaValue (line))
        {
            const auto readBack = ScalaFile::tryParse ("-\n1\n" + line);

            if (readBack && std::abs (ratioToCents (readBack.scale->notes.front().getRatio()) - ratioToCents (ratio)) < 1.0e-6)
                return line;
        }

        return toComputedCentsLine (ratio);
    }

    /** The Scala line of one pitch: cents and ratio texts keep the user's own digits, other forms
        are converted to cents. */
    juce::String toScalaLine (PitchData& pitch)
    {
        const auto text = pitch.expression.get().trim();

        if (text.endsWithChar ('c'))
            return verbatimIfFaithful (asCentsLine (text.dropLastCharacters (1)), pitch.getValue());

        if (text.startsWithChar ('='))
        {
            // An expression with a backslash is a power of the period, which only the pitch's own
            // value knows; whatever does not evaluate to a usable ratio is written from that value.
            const auto value = ExpressionEvaluator::evaluate (text.fromFirstOccurrenceOf ("=", false, false).toStdString());

            if (isUsableRatio (value) && ! text.containsChar ('\\'))
                return toFixedThreeDecimals (ratioToCents (value));

            return toComputedCentsLine (pitch.getValue());
        }

        if (text.containsChar ('/'))
            return verbatimIfFaithful (text, pitch.getValue());

        return toComputedCentsLine (pitch.getValue());
    }

    juce::String toScalaPeriodLine (const juce::String& periodText)
    {
        static const std::regex wholeRatio (R"(\s*[0-9]+\s*(\/\s*[0-9]+\s*)?)");
        const auto ratio = getPeriodFromMathString (periodText);

        // A Scala file cannot do without its period line, and a period without a usable ratio
        // ("0", "1/0", a broken expression) would make the whole file unreadable: such a file
        // gets the default period instead.
        if (! isUsableRatio (ratio))
            return ScaleData::defaultPeriod;

        if (std::regex_match (periodText.toStdString(), wholeRatio))
            return verbatimIfFaithful (periodText.trim(), ratio);

        return toComputedCentsLine (ratio);
    }

    /** The pitch text of a note read from a file. Only the value itself is taken, never the
        comment that may follow it on the line, so that the text parses as a pitch. */
    juce::String toPitchText (const ScalaFile::Note& note)
    {
        if (note.kind == ScalaFile::Note::Kind::cents)
            return toDefaultFormat (note.cents) + "c";

        return note.valueText.trim();
    }
}

namespace
{
    /** What addEmptyPitch and then setting the text give (a "Pitch" node with a fresh uuid, then
        its "expression"), without building a wrapper per note: files of hundreds of notes are
        read at every import and drop. */
    void appendPitch (juce::ValueTree& scaleNode, const juce::String& expression)
    {
        juce::ValueTree pitchNode (IDs::Pitch);
        PitchData::giveUuidIfMissing (pitchNode);
        pitchNode.setProperty (IDs::expression, expression, nullptr);
        scaleNode.appendChild (pitchNode, nullptr);
    }
}

juce::String ScaleData::toScalaSCLFile (const juce::String& name) const
{
    // A pitch without a positive, finite ratio (a broken expression, an empty text) has no place
    // in a Scala file and would make the whole file unreadable: it is left out.
    std::vector<std::shared_ptr<PitchData>> pitches;

    for (auto& pitch : getPitches (true))
        if (isUsableRatio (pitch->getValue()))
            pitches.push_back (pitch);

    // The unison is implied by the format.
    if (! pitches.empty() && pitches.front()->getValue() == 1.0)
        pitches.erase (pitches.begin());

    juce::StringArray lines;
    lines.add ("! " + asSingleLine (name));
    lines.add (asSingleLine (title.get()));
    lines.add (juce::String ((int) pitches.size() + 1));

    for (auto& pitch : pitches)
        lines.add (toScalaLine (*pitch));

    lines.add (toScalaPeriodLine (period.get()));
    return lines.joinIntoString ("\n");
}

std::unique_ptr<ScaleData> ScaleData::fromScalaSCLFile (const juce::String& text, const juce::String& titleToUse)
{
    ScalaFile::Scale file;

    try
    {
        file = ScalaFile::parse (text);
    }
    catch (const std::exception&)
    {
        return nullptr;
    }

    auto scale = std::make_unique<ScaleData> (juce::ValueTree (IDs::Scale), nullptr);
    appendPitch (scale->state, "1/1");

    for (size_t i = 0; i + 1 < file.notes.size(); ++i)
        appendPitch (scale->state, toPitchText (file.notes[i]));

    const auto scaleTitle = titleToUse.isNotEmpty() ? titleToUse : juce::String (ScalaFile::defaultScaleName);

    scale->period = toPitchText (file.notes.back());
    scale->title = scaleTitle;
    scale->shortTitle = scaleTitle.substring (0, 15);
    scale->description = file.description;
    return scale;
}
