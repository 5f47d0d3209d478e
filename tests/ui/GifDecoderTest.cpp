// The GIF decoder that the program builds (JUCE's, as the build mends it), compiled here a second
// time under names of its own and with every array index checked (tests/CMakeLists.txt): an index
// outside its array stops the process at once. JUCE decodes its Linux dragging-hand and copying
// cursors with it, so every window that shows one of them runs this code.

#include "support/ChildTest.h"
#include "ui/frame/FrameTestHelpers.h"

#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

#include <vector>

namespace juce
{
    class CheckedGIFImageFormat : public ImageFileFormat
    {
    public:
        CheckedGIFImageFormat();
        ~CheckedGIFImageFormat() override;

        String getFormatName() override;
        bool usesFileExtension (const File&) override;
        bool canUnderstand (InputStream&) override;
        Image decodeImage (InputStream&) override;
        bool writeImageToStream (const Image&, OutputStream&) override;
    };
}

#define GIFLoader CheckedGIFLoader
#define GIFImageFormat CheckedGIFImageFormat
#include KELVARA_PATCHED_GIF_DECODER
#undef GIFImageFormat
#undef GIFLoader

namespace
{
    // JUCE's own cursor images (juce_linux_XWindowSystem.cpp).
    const std::vector<juce::uint8> draggingHand {
        71,73,70,56,57,97,16,0,16,0,145,2,0,0,0,0,255,255,255,0,0,0,0,0,0,33,249,4,1,0,0,2,0,44,0,0,0,0,16,0,16,0,
        0,2,52,148,47,0,200,185,16,130,90,12,74,139,107,84,123,39,132,117,151,116,132,146,248,60,209,138,98,22,203,
        114,34,236,37,52,77,217, 247,154,191,119,110,240,193,128,193,95,163,56,60,234,98,135,2,0,59
    };

    const std::vector<juce::uint8> copying {
        71,73,70,56,57,97,21,0,21,0,145,0,0,0,0,0,255,255,255,0,128,128,255,255,255,33,249,4,1,0,0,3,0,44,0,0,0,0,
        21,0,21,0,0,2,72,4,134,169,171,16,199,98,11,79,90,71,161,93,56,111,78,133,218,215,137,31,82,154,100,200,
        86,91,202,142,12,108,212,87,235,174,15,54,214,126,237,226,37,96,59,141,16,37,18,201,142,157,230,204,51,112,
        252,114,147,74,83,5,50,68,147,208,217,16,71,149,252,124,5,0,59,0,0
    };

    // Where the dragging hand's image data starts: the byte that gives its code size.
    constexpr size_t draggingHandDataStart = 43;

    juce::Image decodeChecked (const std::vector<juce::uint8>& bytes, size_t length)
    {
        juce::MemoryInputStream stream (bytes.data(), length, false);
        return juce::CheckedGIFImageFormat().decodeImage (stream);
    }
}

TEST (GifDecoderChild, DISABLED_DecodesCursorsAndCutDataWithinItsBuffers)
{
    if (! childtest::isChild())
        GTEST_SKIP() << "started by GifDecoder.ReadsAndWritesNothingOutsideItsBuffers";

    struct Case { const char* name; const std::vector<juce::uint8>& bytes; int size; };
    const Case cases[] = { { "dragging hand", draggingHand, 16 }, { "copying", copying, 21 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = decodeChecked (c.bytes, c.bytes.size());
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), c.size);
        EXPECT_EQ (image.getHeight(), c.size);

        // The checked copy is the decoder the program runs: the same pixels.
        EXPECT_TRUE (frametest::samePixels (image, juce::ImageFileFormat::loadFrom (c.bytes.data(), c.bytes.size())));
    }

    // Cut short anywhere in its image data, a GIF gives what it holds and nothing more.
    for (auto length = draggingHandDataStart; length < draggingHand.size(); ++length)
    {
        SCOPED_TRACE ("cut at " + std::to_string (length));
        const auto image = decodeChecked (draggingHand, length);
        EXPECT_TRUE (! image.isValid() || image.getWidth() == 16);
    }
}

TEST (GifDecoder, ReadsAndWritesNothingOutsideItsBuffers)
{
    const auto outcome = childtest::run ("GifDecoderChild.DISABLED_DecodesCursorsAndCutDataWithinItsBuffers");
    EXPECT_TRUE (outcome.passed()) << "signal " << outcome.signal << "\n" << outcome.output;
}
