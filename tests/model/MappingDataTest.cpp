#include "model/MappingData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    /** Uuid texts as they are stored, and as damaged or hand-edited files may hold them. */
    std::vector<std::string> uuidTexts (juce::Random& random)
    {
        const auto stored = juce::Uuid().toString().toStdString();
        const auto dashed = juce::Uuid().toDashedString().toStdString();

        std::vector<std::string> texts { stored, juce::String (stored).toUpperCase().toStdString(), dashed,
                                         "{" + dashed + "}", std::string (32, '0'), std::string (32, 'F'), "",
                                         stored.substr (0, 31), stored.substr (0, 31) + "g", stored + "0",
                                         stored.substr (0, 30) + "\xc3\xa9", stored.substr (0, 16) + "\xc3\xa9" + stored.substr (16),
                                         " " + stored.substr (1), stored.substr (0, 31) + " ", "12345", "xyz",
                                         stored.substr (0, 15) + "-" + stored.substr (16), std::string (40, 'a') };

        // Hexadecimal digits mixed with the separators and junk a file may hold.
        static const std::string alphabet = "0123456789abcdefABCDEF0123456789abcdef-{} gx";

        for (int i = 0; i < 2000; ++i)
        {
            std::string text;

            for (int length = 28 + random.nextInt (12); --length >= 0;)
                text += alphabet[(size_t) random.nextInt ((int) alphabet.size())];

            texts.push_back (text);
        }

        return texts;
    }
}

TEST (MappingData, StoredUuidsReadAsTheWrappersReadThem)
{
    juce::Random random (3216);

    for (const auto& utf8 : uuidTexts (random))
    {
        SCOPED_TRACE (utf8);
        const auto text = juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
        const auto expected = TypedValueConverter<juce::Uuid>::fromVar (text);
        EXPECT_EQ (MappingData::readStoredUuid (text), expected);
        EXPECT_EQ (MappingData::readStoredUuid (juce::var (text)), expected);
    }

    // A value that is no text reads as its text; a missing one is the null uuid.
    EXPECT_EQ (MappingData::readStoredUuid (juce::var (1234)), TypedValueConverter<juce::Uuid>::fromVar (juce::var (1234)));
    EXPECT_TRUE (MappingData::readStoredUuid (juce::var()).isNull());
}
