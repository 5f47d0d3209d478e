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

    /** The 16 bytes of a new version-4 uuid as two words: byte i of the uuid is byte i % 8 of
        word i / 8, counted from the lowest. */
    struct UuidWords
    {
        std::uint64_t first, second;
    };

    UuidWords nextUuidWords() noexcept
    {
        thread_local IdentityGenerator generator;
        auto first = generator.next();
        auto second = generator.next();

        // The version (4, random) in byte 6 and the variant (RFC 4122) in byte 8, as juce::Uuid
        // sets them.
        first = (first & ~(std::uint64_t { 0xf0 } << 48)) | (std::uint64_t { 0x40 } << 48);
        second = (second & ~std::uint64_t { 0xc0 }) | std::uint64_t { 0x80 };
        return { first, second };
    }

    /** The two digits of every byte value, so that each byte is written with one copy. */
    constexpr auto digitPairs = []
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

    /** Writes the eight bytes of a word, lowest first, as sixteen lowercase hexadecimal digits. */
    void writeHexDigits (std::uint64_t word, char* text) noexcept
    {
        for (size_t i = 0; i < 8; ++i, word >>= 8)
            std::memcpy (text + 2 * i, digitPairs.data() + 2 * (word & 0xff), 2);
    }
}

juce::Uuid makeRandomUuid()
{
    const auto words = nextUuidWords();
    juce::uint8 bytes[16];

    for (int i = 0; i < 8; ++i)
    {
        bytes[i] = (juce::uint8) (words.first >> (8 * i));
        bytes[8 + i] = (juce::uint8) (words.second >> (8 * i));
    }

    return juce::Uuid (bytes);
}

juce::String makeRandomUuidText()
{
    const auto words = nextUuidWords();

    // The digits go straight into the string's own buffer, without a copy from another one.
    juce::String text;
    text.preallocateBytes (32);
    auto* digits = text.getCharPointer().getAddress();
    writeHexDigits (words.first, digits);
    writeHexDigits (words.second, digits + 16);
    digits[32] = 0;
    return text;
}
