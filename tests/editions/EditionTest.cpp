/*
 * Checks that the studio edition and the MIDI-effect edition each report their own product name
 * and whether they are the MIDI effect.
 */
#include <gtest/gtest.h>
#include "editions/Edition.h"
#include "support/StudioEdition.h"

TEST (Edition, EachProgramHasItsProductName)
{
    EXPECT_EQ (studioEdition().productName, "Kelvara Studio");
    EXPECT_FALSE (studioEdition().isMidiEffect());
    EXPECT_EQ (Edition::midiEffect().productName, "Kelvara Studio Midi Effect");
    EXPECT_TRUE (Edition::midiEffect().isMidiEffect());
}
