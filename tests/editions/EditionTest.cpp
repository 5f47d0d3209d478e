#include <gtest/gtest.h>
#include "editions/Edition.h"

TEST (Edition, EachProgramHasItsProductName)
{
    EXPECT_EQ (Edition::studio().productName, "Kelvara Studio");
    EXPECT_FALSE (Edition::studio().isMidiEffect());
    EXPECT_EQ (Edition::midiEffect().productName, "Kelvara Studio Midi Effect");
    EXPECT_TRUE (Edition::midiEffect().isMidiEffect());
}
