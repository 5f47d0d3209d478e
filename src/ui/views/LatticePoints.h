#pragma once

#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include <juce_graphics/juce_graphics.h>

/** One pitch of the scale placed on the prime lattice. */
struct LatticePoint
{
    juce::String label;               // the pitch text
    juce::Point<int> coordinates;     // the sum of the directions of its odd prime factors
    juce::Point<int> position;        // where it is drawn, in the view's coordinates
    juce::Colour colour;
    int pitchIndex = 0;               // the pitch's place in the scale's stored order

    /** The factors of the label's numerator and of its denominator (see Factorisation);
        both empty when the label is no lattice point. */
    std::pair<std::vector<int>, std::vector<int>> getPrimeFactors (bool dropFactorsOfTwo = true) const;

    struct Ratio
    {
        int numerator = 1, denominator = 1;
    };

    /** The whole numerator and denominator of a pitch text that the lattice can place: a whole
        number ("7"), or a ratio ("3/2") without "=" whose two parts start with numbers below
        1 000 000 and with integers that fit an int. Whatever follows a part's leading integer is
        ignored ("9/8 " is 9/8, "5.5/4" is 5/4). Cents, EDO steps, expressions and plain decimal
        numbers give nothing. */
    static std::optional<Ratio> readRatio (const juce::String& text);
};

/**
    The rational pitches of a scale as points of a two-dimensional picture of the prime lattice,
    and the lines that join them.

    Every odd prime up to 23 pulls a point along a fixed screen direction, once per factor of the
    numerator and back once per factor of the denominator; the octave (2) and larger primes do not
    move it, so octave-equivalent ratios share a place. Points one prime step apart are joined by
    an edge; the points fall into connected groups, and each group is joined to the group whose
    centroid lies nearest by a path that walks the lattice from the closest point of one group
    towards the closest point of the other.

    Plain data and computation: the view calls it, and so can anything without a window.
*/
struct LatticePoints
{
    /** One unit step along a prime's direction, forwards (+1) or backwards (-1). */
    struct LatticeMove
    {
        unsigned prime = 0;
        int direction = 1;
    };

    /** Orders points by x, then by y. */
    struct PointComparator
    {
        bool operator() (juce::Point<int> a, juce::Point<int> b) const noexcept
        {
            return a.x < b.x || (a.x == b.x && a.y < b.y);
        }
    };

    using VisitedSet = std::set<juce::Point<int>, PointComparator>;
    using Group = std::vector<LatticePoint>;

    LatticePoints();

    /** Places the points of the given pitch texts (stored order) around the centre, each lattice
        unit latticeScale pixels long, and returns the path of all edges and connecting paths. A
        pitch takes the colour at its index, or white when there is none. */
    juce::Path calculate (const juce::StringArray& pitchTexts, const std::vector<juce::Colour>& colours,
                          juce::Point<int> centre, int latticeScale);

    /** The steps of calculate(), for whoever needs only some of them. */
    void placePoints (const juce::StringArray& pitchTexts, const std::vector<juce::Colour>& colours,
                      juce::Point<int> centre, int latticeScale);
    juce::Path getEdges() const;
    std::vector<Group> findGroups() const;
    void depthFirstSearch (const LatticePoint& start, const std::vector<LatticePoint>& pointsToSearch,
                           VisitedSet& visited, Group& group) const;
    static std::vector<juce::Point<int>> getCentroids (const std::vector<Group>& groups);
    static std::vector<std::pair<size_t, size_t>> findNearestGroupPairs (const std::vector<juce::Point<int>>& centroids);
    static std::pair<LatticePoint, LatticePoint> findClosestPoints (const Group& from, const Group& to);
    std::vector<LatticeMove> getMoves (const LatticePoint& from, const LatticePoint& to) const;
    juce::Path getConnectingPath (const Group& from, const Group& to, int latticeScale) const;

    /** The sum of the directions of the factors of a ratio's numerator, less those of its denominator. */
    juce::Point<int> getCoordinates (LatticePoint::Ratio ratio) const;

    /** The screen direction of a prime; (0, 0) for any factor without one. */
    juce::Point<int> getDirection (unsigned prime) const;

    /** Whether the step from one lattice coordinate to another is one prime step, either way. */
    bool isOnePrimeStep (juce::Point<int> from, juce::Point<int> to) const noexcept;

    std::vector<LatticePoint> points;

    /** The screen direction of each odd prime up to 23 (y grows downwards: 5 points up). */
    const std::unordered_map<unsigned, juce::Point<int>> primeDirections;

private:
    // Every step of at most stepReach in both axes, as a square table: whether it is one
    // prime step either way. The edge and group searches ask it for every pair of points.
    int stepReach = 0;
    int stepTableSide = 1;
    std::vector<bool> isStep;
};
