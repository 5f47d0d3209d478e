#include "model/RandomUuid.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <random>

namespace
{
    /** xoshiro256** (Blackman and Vigna, public domain): a handful of operations per number where
        std::mt19937_64 spends several times as many, with a period (2^256 - 1) and quality that
        are ample for identities. Seeded once per thread from the system's entropy source. */
    class IdentityGenerator
    {
    public:
        IdentityGenerator()
        {
            std::random_device entropy;

            for (auto& word : state)
                word = ((std::uint64_t) entropy() << 32) ^ entropy();

            if (state[0] == 0 && state[1] == 0 && state[2] == 0 && state[3] == 0)
                state[0] = 1;   // the one state that would only ever give zeros
        }

        std::uint64_t next() noexcept
        {
            const auto result = rotateLeft (state[1] * 5, 7) * 9;
            const auto shifted = state[1] << 17;

            state[2] ^= state[0];
            state[3] ^= state[1];
            state[1] ^= state[2];
            state[0] ^= state[3];
            state[2] ^= shifted;
            state[3] = rotateLeft (state[3], 45);
            return result;
        }

    private:
        std::uint64_t state[4];

        static std::uint64_t rotateLeft (std::uint64_t x, int bits) noexcept { return (x << bits) | (x >> (64 - bits)); }
    };

    /** The 16 bytes of a new version-4 uuid. */
    void fillRandomUuidBytes (juce::uint8 (&bytes)[16])
    {
        thread_local IdentityGenerator generator;

        for (int half = 0; half < 2; ++half)
        {
            auto word = generator.next();

            for (int i = 0; i < 8; ++i, word >>= 8)
                bytes[half * 8 + i] = (juce::uint8) (word & 0xff);
        }

        // The version (4, random) and variant (RFC 4122) bits, as juce::Uuid sets them.
        bytes[6] = (juce::uint8) ((bytes[6] & 0x0f) | 0x40);
        bytes[8] = (juce::uint8) ((bytes[8] & 0x3f) | 0x80);
    }
}

juce::Uuid makeRandomUuid()
{
    juce::uint8 bytes[16];
    fillRandomUuidBytes (bytes);
    return juce::Uuid (bytes);
}

juce::String makeRandomUuidText()
{
    juce::uint8 bytes[16];
    fillRandomUuidBytes (bytes);

    // The two digits of every byte value, so that each byte is written with one copy.
    static constexpr auto digitPairs = []
    {
        constexpr char digits[] = "0123456789abcdef";
        std::array<char, 512> pairs {};

        for (size_t i = 0; i < 256; ++i)
        {
            pairs[2 * i] = digits[i >> 4];
            pairs[2 * i + 1] = digits[i & 0x0f];
        }

        return pairs;
    }();

    char text[32];

    for (size_t i = 0; i < 16; ++i)
        std::memcpy (text + 2 * i, digitPairs.data() + 2 * bytes[i], 2);

    // The start-and-end constructor copies the bytes in one go; the one taking a length walks them.
    return juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + 32));
}
