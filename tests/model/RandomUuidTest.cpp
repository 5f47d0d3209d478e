#include "model/RandomUuid.h"
#include "model/TypedValue.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

TEST (RandomUuid, TextsAreStoredFormVersionFourAndDistinct)
{
    std::set<juce::String> seen;

    for (int i = 0; i < 1000; ++i)
    {
        const auto text = makeRandomUuidText();
        ASSERT_EQ (text.length(), 32);
        ASSERT_TRUE (text.containsOnly ("0123456789abcdef")) << text;

        const auto uuid = TypedValueConverter<juce::Uuid>::fromVar (text);
        EXPECT_EQ (uuid.toString(), text);
        EXPECT_EQ (uuid.getRawData()[6] >> 4, 4);             // random version
        EXPECT_EQ (uuid.getRawData()[8] & 0xc0, 0x80);        // RFC 4122 variant
        EXPECT_TRUE (seen.insert (text).second);
    }
}

TEST (RandomUuid, EveryFreeDigitTakesEveryValue)
{
    // The version digit (12) is always 4 and the variant digit (16) one of 8, 9, a and b; every
    // other place must see all sixteen digits, or bytes or digits were dropped or repeated.
    std::vector<std::set<juce::juce_wchar>> seen (32);

    for (int i = 0; i < 2000; ++i)
    {
        const auto text = makeRandomUuidText();

        for (int place = 0; place < 32; ++place)
            seen[(size_t) place].insert (text[place]);
    }

    for (int place = 0; place < 32; ++place)
        EXPECT_EQ (seen[(size_t) place].size(), place == 12 ? 1u : place == 16 ? 4u : 16u) << place;
}
