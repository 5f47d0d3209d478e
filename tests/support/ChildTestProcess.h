#pragma once

#include <juce_core/juce_core.h>

/** Starts this test program again as a second process that runs only the (disabled) tests the
    filter names: the way a test puts two processes to work on one file. */
inline bool startChildTests (juce::ChildProcess& child, const juce::String& gtestFilter)
{
    return child.start (juce::StringArray {
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
        "--gtest_filter=" + gtestFilter, "--gtest_also_run_disabled_tests" }, 0);
}
