#include "model/RandomUuid.h"
#include "model/TypedValue.h"

#include <gtest/gtest.h>

#include <set>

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
