#include "model/RandomUuid.h"

#include <random>

juce::Uuid makeRandomUuid()
{
    thread_local std::mt19937_64 generator = []
    {
        std::random_device entropy;
        std::seed_seq seed { entropy(), entropy(), entropy(), entropy(), entropy(), entropy(), entropy(), entropy() };
        return std::mt19937_64 (seed);
    }();

    juce::uint8 bytes[16];

    for (int half = 0; half < 2; ++half)
    {
        auto word = generator();

        for (int i = 0; i < 8; ++i, word >>= 8)
            bytes[half * 8 + i] = (juce::uint8) (word & 0xff);
    }

    // The version (4, random) and variant (RFC 4122) bits, as juce::Uuid sets them.
    bytes[6] = (juce::uint8) ((bytes[6] & 0x0f) | 0x40);
    bytes[8] = (juce::uint8) ((bytes[8] & 0x3f) | 0x80);
    return juce::Uuid (bytes);
}

juce::String makeRandomUuidText()
{
    const auto uuid = makeRandomUuid();
    const auto* bytes = uuid.getRawData();
    static constexpr char digits[] = "0123456789abcdef";
    char text[32];

    for (int i = 0; i < 16; ++i)
    {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 0x0f];
    }

    // The start-and-end constructor copies the bytes in one go; the one taking a length walks them.
    return juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + 32));
}
