#pragma once

#include <array>
#include <optional>
#include <vector>

#include <juce_graphics/juce_graphics.h>

/**
    The geometry and arithmetic of the radial graph, free of any component so that
    it can be checked on its own.

    Angles come in two conventions. A dot angle is a screen angle (x to the right,
    y downwards) with 1/1 at -pi/2, that is at 12 o'clock; a clockwise angle is in
    [0, 2 pi), 0 at 12 o'clock and growing clockwise, and stands for the ratio
    period ^ (angle / 2 pi). A pitch at normalised value v has the dot angle
    2 pi v - pi/2 and the clockwise angle 2 pi v.
*/
namespace RadialGraphMaths
{
    constexpr float twoPiF = 6.2831855f;
    constexpr float halfPiF = 1.5707964f;
    constexpr double twoPi = 6.283185307179586;

    /** The dot angle of a pitch at normalised value v (single precision, as drawn). */
    float dotAngle (float normalisedValue) noexcept;

    /** Whether a period ratio has places in it: finite and above 1. */
    bool isUsablePeriod (double periodRatio) noexcept;

    /** The clockwise angle of a point seen from the centre: atan2 in single precision,
        the folding into [0, 2 pi) in double precision (as dragging uses it). */
    double clockwiseAngle (juce::Point<float> point, juce::Point<float> centre) noexcept;

    /** The same angle wholly in single precision (as the interval arcs sort and draw). */
    float clockwiseAngleF (juce::Point<float> point, juce::Point<float> centre) noexcept;

    /** The point at this radius and dot angle. */
    juce::Point<float> pointAt (juce::Point<float> centre, float radius, float angle) noexcept;

    //==============================================================================
    /** The square the circle is drawn in, for a graph of this size: as large as the
        smaller side, centred, and 5 pixels lower than centred. */
    juce::Rectangle<float> circleBoundsFor (int width, int height) noexcept;

    /** Radius of the dots' and markers' centres: R - 90, R half the circle's width. */
    float dotRadius (juce::Rectangle<float> circle) noexcept;

    /** r0 = max(w - 180, 0) / 2: the reference of the interval arcs and harmonic rings. */
    float innerRadius (juce::Rectangle<float> circle) noexcept;

    /** Where a label of this width starts (x) and stands (baseline y) when it is placed
        around the centre at a reference radius and a dot angle: the convention shared
        by the pitch labels (r1) and the interval labels (r2). */
    juce::Point<int> labelOrigin (juce::Point<float> centre, float referenceRadius, float textWidth, float angle) noexcept;

    //==============================================================================
    struct Fraction
    {
        juce::int64 numerator;
        juce::int64 denominator;
    };

    /** The simplest fraction within the tolerance of x (x finite, 0 <= x < 1e9): walks
        the mediants between the two neighbouring integers. */
    std::optional<Fraction> simplestFraction (double x, double tolerance = 0.002);

    /** Whether a pitch text is written as a ratio: it contains "/" and no "=". */
    bool isRatioText (const juce::String& text);

    /** The leading integer of a text as C's atoi reads it (blanks, sign, digits; 0 when
        there are none), saturated to the 32-bit range so that products of two fit 64 bits. */
    juce::int64 leadingInteger (const juce::String& text);

    /** The label of the interval between two sounding notes, the first at the lower
        clockwise angle theta1, the second at theta2. When both pitch texts are ratios
        the label is the reduced quotient of the two ratios, larger term first; otherwise
        both angles are read as ratios of the period, approximated by simple fractions,
        and the label is their quotient followed by the summed approximation error in
        cents ("3/2  0.0c"). No label (an empty optional) where the quotient has no
        terms to reduce (a zero greatest common divisor) or the period is unusable. */
    std::optional<juce::String> intervalLabel (const juce::String& lowText, const juce::String& highText,
                                               double theta1, double theta2, double period);

    //==============================================================================
    /** For each MIDI note, the scale-order index of the pitch it plays. */
    using ScaleIndexPerNote = std::array<std::optional<int>, 128>;

    /** The dot angle of a sounding note: its key's pitch, moved by its pitch bend one
        mapped key per semitone towards the neighbouring mapped key, the short way
        across 1/1 between the lowest and the highest dot. No angle for a key that
        plays no pitch or a bend beyond the mapped keys. */
    std::optional<float> markerAngle (const ScaleIndexPerNote& scaleIndexPerNote, const std::vector<float>& dotAngles,
                                      int initialNote, double pitchbendInSemitones);
}
