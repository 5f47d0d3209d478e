#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

/*
    Reader of Scala scale files (".scl"), the exchange format of microtuning software.

    The reader turns the text of a file into its description and its list of notes; it knows
    nothing of the state tree (ScaleData::fromScalaSCLFile builds a scale from what it returns).

    What it accepts:
      - Lines end at a line feed, a carriage return or both ("\r\n").
      - A line whose first character is "!" is a comment, wherever it stands.
      - The first other line is the description; it may be empty.
      - The next other line holds the number of notes: a whole number of at least 1, optionally
        followed by blanks and a comment.
      - Then that many note lines; empty (or blank) lines between them are skipped. Lines after
        the last note are ignored, so trailing junk does not spoil a file.
      - A note's value is the start of its line (after leading blanks). When the value's first
        word contains ".", it is a number of cents, read with "." as the decimal point whatever
        the user's locale ("261." and "-88.0" are fine). Otherwise it is a ratio n/d (blanks
        around "/" allowed) or a whole number n (denominator 1), n and d being 64-bit integers.
        Anything after the value, once separated from it by a blank or "!", is a comment.

    What it rejects, each with a message naming the line: a missing description or count, a count
    that is no whole number or is below 1, a note that is neither cents nor a ratio, a ratio with a
    zero or negative numerator or denominator or a number beyond 64 bits, cents that are not
    finite or so many that their ratio is not a finite, positive number, and a text that ends
    before the counted notes. The period, the last note, is read like every other. So every note
    of a valid file has a frequency ratio above zero; cents below the unison ("-100.0") and
    ratios below 1 ("1/2") are valid. A message quotes at most the start of a long line
    (QuotedText), so its reason always shows. A huge count is never trusted for allocation: notes
    are collected only as they are read.
*/
namespace ScalaFile
{
    /** One note line of a file. */
    struct Note
    {
        enum class Kind
        {
            cents,
            ratio
        };

        Kind kind = Kind::ratio;
        juce::String lineText;   // the whole line as written, blanks and comment included
        juce::String valueText;  // the value's own text: "701.955", "3/2", "5"
        double cents = 0.0;      // for cents notes
        juce::int64 numerator = 1, denominator = 1; // for ratio notes

        /** The note as a frequency ratio (cents converted). */
        double getRatio() const noexcept;
    };

    /** The content of a valid file. */
    struct Scale
    {
        juce::String description;
        std::vector<Note> notes; // at least one; the last is the period
    };

    /** Raised by parse() for a text that is not a valid Scala file. */
    class ParseError : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    /** The outcome of tryParse(): a scale, or the reason why there is none. */
    struct Result
    {
        std::optional<Scale> scale;
        juce::String error;

        explicit operator bool() const noexcept { return scale.has_value(); }
    };

    /** The name that a scale read from a file gets when the caller has none. */
    inline const char* const defaultScaleName = "Scale from patch";

    /** Parses the whole text; throws ParseError when it is not a valid Scala file. */
    Scale parse (const juce::String& text);

    /** A note as parse() reads it, its texts still inside the parsed text. */
    struct NoteInPlace
    {
        Note::Kind kind = Note::Kind::ratio;
        std::string_view lineText, valueText;   // as in Note
        double cents = 0.0;
        juce::int64 numerator = 1, denominator = 1;

        /** The note as a frequency ratio (cents converted). */
        double getRatio() const noexcept;
    };

    /** A valid file as parse() reads it, its texts still inside the parsed text. */
    struct ScaleInPlace
    {
        std::string_view description;
        std::vector<NoteInPlace> notes;
    };

    /** As parse(), with the same checks and errors, but the texts of the result point into the
        given text, which must outlive it: an importer that turns every note into a tree property
        at once needs no string per note in between. */
    ScaleInPlace parseInPlace (const juce::String& text);

    /** As parse(), but reports a failure in the result instead of throwing. */
    Result tryParse (const juce::String& text);

    /** Decodes the bytes of a file: UTF-8 when they are valid UTF-8 as FileText::isValidUtf8
        checks it (a byte-order mark is dropped), else Latin-1, the encoding of many older Scala
        files, in which every byte is a letter of its own. A NUL byte ends the text, as it ends
        every juce::String; readers of files use readText, which refuses such bytes. */
    juce::String decodeText (const void* data, size_t numBytes);

    /** The text of a file's bytes as decodeText decodes it, or nothing when the bytes hold a
        NUL: no text file has one, and the text would end there, cutting the scale short without
        a word. The reason then goes to error, naming the line as parse() does. */
    std::optional<juce::String> readText (const void* data, size_t numBytes, juce::String& error);
}
