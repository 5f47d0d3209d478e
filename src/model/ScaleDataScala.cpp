// ScaleData's Scala import and export: the bridge between the state tree and ScalaFile.

#include "model/ScaleData.h"

#include "model/ExpressionEvaluator.h"
#include "model/PlainDecimal.h"
#include "model/RandomUuid.h"
#include "model/ScalaFile.h"
#include "model/StringParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <regex>

namespace
{
    /** The largest distance, in cents, between a pitch and what its written line reads back as. */
    constexpr double centsTolerance = 1.0e-6;

    /** A number with the given count of decimals, "." as the decimal point whatever the locale. */
    juce::String toFixed (double value, int decimals)
    {
        // Wide enough for any finite double in fixed notation (about 310 digits before the point).
        char buffer[400];
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, decimals);
        return result.ec == std::errc() ? juce::String (buffer, (size_t) (result.ptr - buffer)) : juce::String ("0");
    }

    /** The number a Scala reader takes from a cents text (the C locale's reading). */
    double readCents (const juce::String& text)
    {
        const auto utf8 = text.toStdString();
        double value = 0.0;
        std::from_chars (utf8.data(), utf8.data() + utf8.size(), value);
        return value;
    }

    /** Scala reads a line with a "." as cents; a whole number of cents needs one. */
    juce::String asCentsLine (juce::String text)
    {
        return text.containsChar ('.') ? text : text + ".0";
    }

    /** Cents in plain decimals (never an exponent, which Scala readers do not take as cents) with
        at least the given count of decimals, and as many more as the value needs to read back
        within the tolerance: 700.0, 701.955, 386.313714. Rounding to fewer digits made a whole
        number such as 3 come back 0.05 cents off. */
    juce::String toFaithfulCentsLine (double cents, int minimumDecimals = 0)
    {
        juce::String text;

        for (int decimals = minimumDecimals; decimals <= 12; ++decimals)
        {
            text = toFixed (cents, decimals);

            if (std::abs (readCents (text) - cents) < centsTolerance)
                break;
        }

        return asCentsLine (text);
    }

    /** A cents value read from a file, as a pitch text: its shortest form that reads back as the
        same number, so no digit of the file is lost (100.0 gives 100c, 1206.54826 stays). */
    juce::String toCentsPitchText (double cents)
    {
        char buffer[400];
        auto* end = PlainDecimal::write (cents, buffer);

        if (end == nullptr)
        {
            const auto result = std::to_chars (buffer, buffer + sizeof (buffer) - 1, cents, std::chars_format::fixed);

            if (result.ec != std::errc())
                return "0c";

            end = result.ptr;
        }

        *end = 'c';
        return juce::String (juce::CharPointer_UTF8 (buffer), juce::CharPointer_UTF8 (end + 1));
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
        return toFaithfulCentsLine (ratioToCents (ratio));
    }

    /** The ratio that a Scala reader takes from the one note of a text; empty when it takes none.
        An export asks this for every pitch, and needs no string of the note for it. */
    std::optional<double> readOnlyNoteRatio (const juce::String& text)
    {
        try
        {
            return ScalaFile::parseInPlace (text).notes.front().getRatio();
        }
        catch (const std::exception&)
        {
            return std::nullopt;
        }
    }

    /** Keeps a text that the user wrote when it is a plain Scala value that reads back from the
        file as the pitch's own value. A text such as "3/2c" (a ratio to the pitch parser, which
        tries ratios first) would otherwise be written as the cents line "3/2.0" and come back as
        3 cents. */
    juce::String verbatimIfFaithful (const juce::String& line, double ratio)
    {
        if (isPlainScalaValue (line))
        {
            const auto readBack = readOnlyNoteRatio ("-\n1\n" + line);

            if (readBack.has_value() && std::abs (ratioToCents (*readBack) - ratioToCents (ratio)) < centsTolerance)
                return line;
        }

        return toComputedCentsLine (ratio);
    }

    bool isWholeNumber (const juce::String& text)
    {
        return text.isNotEmpty() && text.containsOnly ("0123456789");
    }

    /** The Scala line of one pitch: cents, ratio and whole-number texts keep the user's own
        digits (a whole number is a ratio to Scala), other forms are converted to cents. */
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
                return toFaithfulCentsLine (ratioToCents (value), 3);

            return toComputedCentsLine (pitch.getValue());
        }

        if (text.containsChar ('/') || isWholeNumber (text))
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

        // Cents keep the user's own digits, as a pitch's do, so an imported period comes back
        // from the next export as it was.
        if (const auto trimmed = periodText.trim(); trimmed.endsWithChar ('c'))
            return verbatimIfFaithful (asCentsLine (trimmed.dropLastCharacters (1)), ratio);

        return toComputedCentsLine (ratio);
    }

    /** A text of the parsed file as a string, copied in one go (never empty for a note's value). */
    juce::String toString (std::string_view text)
    {
        if (text.empty())
            return {};

        return juce::String (juce::CharPointer_UTF8 (text.data()), juce::CharPointer_UTF8 (text.data() + text.size()));
    }

    /** The pitch text of a note read from a file. Only the value itself is taken, never the
        comment that may follow it on the line, so that the text parses as a pitch; the reader
        gives a ratio's value without blanks around it. */
    juce::String toPitchText (const ScalaFile::NoteInPlace& note)
    {
        if (note.kind == ScalaFile::Note::Kind::ratio)
            return toString (note.valueText);

        // The file's own digits give the shortest text of its value without converting it back.
        auto digits = note.valueText;
        if (! digits.empty() && digits.front() == '+')
            digits.remove_prefix (1);

        char buffer[PlainDecimal::maxWrittenLength + 1];

        if (auto* end = PlainDecimal::writeShortestOf (digits, buffer))
        {
            *end = 'c';
            return juce::String (juce::CharPointer_UTF8 (buffer), juce::CharPointer_UTF8 (end + 1));
        }

        return toCentsPitchText (note.cents);
    }
}

namespace
{
    /*  The nodes of an imported scale are copies of empty model nodes, with each value then moved
        into its place. juce::ValueTree can only copy a value into a property: its constructor
        copies every name and value of its list once more, and setProperty copies the value and
        announces the change with a temporary tree, an atomic reference count operation for each
        copy, and a file has hundreds of values to store at every import and drop. A fresh copy
        has no parent, listener or wrapper yet that could see its values change, and it has the
        model's property names, order and value types; only the values are new. */
    const juce::ValueTree& emptyScaleNode()
    {
        static const juce::ValueTree node (IDs::Scale, { { IDs::period, juce::String() },
                                                         { IDs::title, juce::String() },
                                                         { IDs::shortTitle, juce::String() },
                                                         { IDs::description, juce::String() } });
        return node;
    }

    const juce::ValueTree& emptyPitchNode()
    {
        static const juce::ValueTree node (IDs::Pitch, { { IDs::uuid, juce::String() },
                                                         { IDs::expression, juce::String() } });
        return node;
    }

    /** Stores a value in a property that a fresh copy of an empty model node holds. */
    void moveIntoFreshNode (const juce::ValueTree& freshNode, const juce::Identifier& property, juce::var&& value)
    {
        auto* stored = freshNode.getPropertyPointer (property);
        jassert (stored != nullptr && ! freshNode.getParent().isValid());
        const_cast<juce::var&> (*stored) = std::move (value);
    }

    /** What addEmptyPitch and then setting the text give (a "Pitch" node with a fresh uuid, then
        its "expression"), without building a wrapper per note. */
    void appendPitch (juce::ValueTree& scaleNode, juce::String expression)
    {
        auto pitch = emptyPitchNode().createCopy();
        moveIntoFreshNode (pitch, IDs::uuid, makeRandomUuidText());
        moveIntoFreshNode (pitch, IDs::expression, std::move (expression));
        scaleNode.appendChild (pitch, nullptr);
    }

    const juce::String& defaultScaleTitle()
    {
        static const juce::String title (ScalaFile::defaultScaleName);
        return title;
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

    // The unison is implied by the format, also in a scale with pitches below it: written out, it
    // would come back beside the unison that every import adds.
    const auto unison = std::find_if (pitches.begin(), pitches.end(), [] (const auto& p) { return p->getValue() == 1.0; });

    if (unison != pitches.end())
        pitches.erase (unison);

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
    juce::String error;
    return fromScalaSCLFile (text, titleToUse, error);
}

std::unique_ptr<ScaleData> ScaleData::fromScalaSCLFile (const juce::String& text, const juce::String& titleToUse,
                                                        juce::String& error)
{
    ScalaFile::ScaleInPlace file;

    try
    {
        file = ScalaFile::parseInPlace (text);
    }
    catch (const std::exception& e)
    {
        error = juce::String::fromUTF8 (e.what());   // it quotes the file's text, in any letters
        return nullptr;
    }

    const auto& scaleTitle = titleToUse.isNotEmpty() ? titleToUse : defaultScaleTitle();

    auto scaleNode = emptyScaleNode().createCopy();
    moveIntoFreshNode (scaleNode, IDs::period, toPitchText (file.notes.back()));
    moveIntoFreshNode (scaleNode, IDs::title, juce::var (scaleTitle));
    moveIntoFreshNode (scaleNode, IDs::shortTitle, scaleTitle.substring (0, 15));
    moveIntoFreshNode (scaleNode, IDs::description, toString (file.description));

    static const juce::String unison ("1/1");   // shared by every imported scale's first pitch
    appendPitch (scaleNode, unison);

    for (size_t i = 0; i + 1 < file.notes.size(); ++i)
        appendPitch (scaleNode, toPitchText (file.notes[i]));

    return std::make_unique<ScaleData> (std::move (scaleNode), nullptr);
}
