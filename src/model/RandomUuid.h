#pragma once

#include <juce_core/juce_core.h>

/**
    A new random (version 4) uuid, for the identity of a new pitch or key.

    juce::Uuid's constructor seeds a new random generator from the clock for every uuid, which
    cost more than the rest of reading a Scala file; here one fast generator per thread, seeded
    once from the system's entropy source, hands out all of them.
*/
juce::Uuid makeRandomUuid();

/** A new random uuid as the tree stores it (32 lowercase hexadecimal digits), written at once
    into one string: a Scala import stores one per note. */
juce::String makeRandomUuidText();
