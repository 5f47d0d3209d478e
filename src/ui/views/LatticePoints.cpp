#include "ui/views/LatticePoints.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <string>

#include <nanoflann.hpp>

#include "ui/views/Factorisation.h"
#include "ui/views/PointCloud.h"

namespace
{
    constexpr double largestPart = 1000000.0;   // ratio parts from here on are not placed

    bool isBlank (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    }

    size_t skipBlanks (const std::string& text, size_t i) noexcept
    {
        while (i < text.size() && isBlank (text[i]))
            ++i;

        return i;
    }

    /** The decimal number a text starts with (after blanks), or 0 when it starts with none. */
    double readLeadingNumber (const std::string& text)
    {
        auto i = skipBlanks (text, 0);
        bool negative = false;

        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negative = text[i++] == '-';

        double value = 0.0;
        const auto* first = text.data() + i;
        const auto* last = text.data() + text.size();
        const auto result = std::from_chars (first, last, value, std::chars_format::general);

        if (result.ec == std::errc::result_out_of_range)
        {
            // Too large or too small for a double: only the sign of the exponent tells which.
            const auto exponent = std::string (first, result.ptr).find_first_of ("eE");
            const auto tiny = exponent != std::string::npos && exponent + 1 < (size_t) (result.ptr - first)
                              && first[exponent + 1] == '-';
            value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        }
        else if (result.ec != std::errc())
        {
            value = 0.0;
        }

        return negative ? -value : value;
    }

    /** The integer a text starts with (after blanks, with an optional sign), when there is one
        and it fits an int. */
    std::optional<int> readLeadingInteger (const std::string& text)
    {
        auto i = skipBlanks (text, 0);
        bool negative = false;

        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negative = text[i++] == '-';

        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            return std::nullopt;

        long long value = 0;

        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        {
            value = value * 10 + (text[i] - '0');

            if (value > (long long) std::numeric_limits<int>::max() + 1)
                return std::nullopt;
        }

        value = negative ? -value : value;

        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
            return std::nullopt;

        return (int) value;
    }

    using KDTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<int, PointCloud<int>>,
                                                       PointCloud<int>, 2>;
}

//==============================================================================
std::optional<LatticePoint::Ratio> LatticePoint::readRatio (const juce::String& text)
{
    if (text.isEmpty())
        return std::nullopt;

    if (text.containsOnly ("0123456789"))
    {
        if (const auto whole = readLeadingInteger (text.toStdString()))
            return Ratio { *whole, 1 };

        return std::nullopt;
    }

    if (! text.containsChar ('/') || text.containsChar ('='))
        return std::nullopt;

    const auto numeratorText = text.upToFirstOccurrenceOf ("/", false, false).toStdString();
    const auto denominatorText = text.fromFirstOccurrenceOf ("/", false, false).toStdString();

    if (! (readLeadingNumber (numeratorText) < largestPart) || ! (readLeadingNumber (denominatorText) < largestPart))
        return std::nullopt;

    const auto numerator = readLeadingInteger (numeratorText);
    const auto denominator = readLeadingInteger (denominatorText);

    if (! numerator || ! denominator)
        return std::nullopt;

    return Ratio { *numerator, *denominator };
}

std::pair<std::vector<int>, std::vector<int>> LatticePoint::getPrimeFactors (bool dropFactorsOfTwo) const
{
    if (const auto ratio = readRatio (label))
        return { Factorisation::primeFactors (ratio->numerator, dropFactorsOfTwo),
                 Factorisation::primeFactors (ratio->denominator, dropFactorsOfTwo) };

    return {};
}

//==============================================================================
LatticePoints::LatticePoints()
    : primeDirections ({ { 3u, { 40, 0 } },
                         { 5u, { 0, -40 } },
                         { 7u, { 13, -11 } },
                         { 11u, { -14, -18 } },
                         { 13u, { -8, -4 } },
                         { 17u, { -5, -32 } },
                         { 19u, { 7, -25 } },
                         { 23u, { 20, -6 } } })
{
    for (const auto& entry : primeDirections)
        stepReach = juce::jmax (stepReach, std::abs (entry.second.x), std::abs (entry.second.y));

    stepTableSide = 2 * stepReach + 1;
    isStep.assign ((size_t) (stepTableSide * stepTableSide), false);

    for (const auto& entry : primeDirections)
        for (const auto step : { entry.second, -entry.second })
            isStep[(size_t) ((step.y + stepReach) * stepTableSide + step.x + stepReach)] = true;
}

juce::Point<int> LatticePoints::getDirection (unsigned prime) const
{
    const auto entry = primeDirections.find (prime);
    return entry != primeDirections.end() ? entry->second : juce::Point<int>();
}

bool LatticePoints::isOnePrimeStep (juce::Point<int> from, juce::Point<int> to) const noexcept
{
    // Asked for every pair of points: one look into a table of all short steps.
    const auto dx = (long long) to.x - from.x, dy = (long long) to.y - from.y;

    if (std::abs (dx) > stepReach || std::abs (dy) > stepReach)
        return false;

    return isStep[(size_t) ((dy + stepReach) * stepTableSide + dx + stepReach)];
}

juce::Point<int> LatticePoints::getCoordinates (LatticePoint::Ratio ratio) const
{
    juce::Point<int> coordinates;

    for (const auto factor : Factorisation::primeFactors (ratio.numerator, true))
        coordinates += getDirection ((unsigned) factor);

    for (const auto factor : Factorisation::primeFactors (ratio.denominator, true))
        coordinates -= getDirection ((unsigned) factor);

    return coordinates;
}

//==============================================================================
juce::Path LatticePoints::calculate (const juce::StringArray& pitchTexts, const std::vector<juce::Colour>& colours,
                                     juce::Point<int> centre, int latticeScale)
{
    placePoints (pitchTexts, colours, centre, latticeScale);

    auto path = getEdges();
    const auto groups = findGroups();

    for (const auto& [from, to] : findNearestGroupPairs (getCentroids (groups)))
        path.addPath (getConnectingPath (groups[from], groups[to], latticeScale));

    return path;
}

void LatticePoints::placePoints (const juce::StringArray& pitchTexts, const std::vector<juce::Colour>& colours,
                                 juce::Point<int> centre, int latticeScale)
{
    points.clear();

    for (int i = 0; i < pitchTexts.size(); ++i)
    {
        const auto ratio = LatticePoint::readRatio (pitchTexts[i]);

        if (! ratio)
            continue;

        LatticePoint point;
        point.label = pitchTexts[i];
        point.coordinates = getCoordinates (*ratio);
        point.position = centre + point.coordinates * latticeScale;
        point.colour = (size_t) i < colours.size() ? colours[(size_t) i] : juce::Colours::white;
        point.pitchIndex = i;
        points.push_back (std::move (point));
    }
}

juce::Path LatticePoints::getEdges() const
{
    // Points that share a place (3/2, 3/1, 3/4) would each draw the same line again: hundreds
    // of pitches on two neighbouring places make tens of thousands of identical segments. Only
    // the first point of each place draws, which keeps every line, once, in the order in which
    // the pairs of points first reach it.
    std::vector<const LatticePoint*> firstOfPlace;
    VisitedSet places;

    for (const auto& point : points)
        if (places.insert (point.coordinates).second)
            firstOfPlace.push_back (&point);

    juce::Path edges;

    for (size_t i = 0; i < firstOfPlace.size(); ++i)
    {
        for (size_t j = i + 1; j < firstOfPlace.size(); ++j)
        {
            if (isOnePrimeStep (firstOfPlace[i]->coordinates, firstOfPlace[j]->coordinates))
            {
                edges.startNewSubPath (firstOfPlace[i]->position.toFloat());
                edges.lineTo (firstOfPlace[j]->position.toFloat());
            }
        }
    }

    return edges;
}

std::vector<LatticePoints::Group> LatticePoints::findGroups() const
{
    std::vector<Group> groups;
    VisitedSet visited;

    for (const auto& point : points)
    {
        if (visited.count (point.coordinates) > 0)
            continue;

        groups.emplace_back();
        depthFirstSearch (point, points, visited, groups.back());
    }

    return groups;
}

void LatticePoints::depthFirstSearch (const LatticePoint& start, const std::vector<LatticePoint>& pointsToSearch,
                                      VisitedSet& visited, Group& group) const
{
    // The search runs on a stack of its own rather than by recursion, so that a scale of many
    // thousand pitches in one chain cannot exhaust the thread's stack. Each entry is a point
    // being searched from and the next candidate it will examine, which visits the points in
    // exactly the order the recursive search would.
    struct Frame
    {
        const LatticePoint* point;
        size_t next;
    };

    std::vector<Frame> stack;

    const auto visit = [&] (const LatticePoint& point)
    {
        visited.insert (point.coordinates);
        group.push_back (point);
        stack.push_back ({ &point, 0 });
    };

    visit (start);

    while (! stack.empty())
    {
        auto& frame = stack.back();

        if (frame.next >= pointsToSearch.size())
        {
            stack.pop_back();
            continue;
        }

        const auto& candidate = pointsToSearch[frame.next++];

        if (isOnePrimeStep (frame.point->coordinates, candidate.coordinates)
            && visited.count (candidate.coordinates) == 0)
            visit (candidate);   // may move the stack: frame is not used after this
    }
}

std::vector<juce::Point<int>> LatticePoints::getCentroids (const std::vector<Group>& groups)
{
    std::vector<juce::Point<int>> centroids;
    centroids.reserve (groups.size());

    for (const auto& group : groups)
    {
        long long sumX = 0, sumY = 0;

        for (const auto& point : group)
        {
            sumX += point.position.x;
            sumY += point.position.y;
        }

        const auto count = (double) juce::jmax ((size_t) 1, group.size());
        centroids.push_back ({ (int) ((double) sumX / count), (int) ((double) sumY / count) });
    }

    return centroids;
}

std::vector<std::pair<size_t, size_t>> LatticePoints::findNearestGroupPairs (const std::vector<juce::Point<int>>& centroids)
{
    std::vector<std::pair<size_t, size_t>> pairs;

    if (centroids.empty())
        return pairs;   // the tree must never be asked about an empty cloud

    PointCloud<int> cloud;
    cloud.points = centroids;
    const KDTree tree (2, cloud, nanoflann::KDTreeSingleIndexAdaptorParams (10));

    std::set<std::pair<size_t, size_t>> recorded;

    for (size_t g = 0; g < centroids.size(); ++g)
    {
        const int query[2] = { centroids[g].x, centroids[g].y };
        uint32_t indices[2] = { 0, 0 };
        int distances[2] = { 0, 0 };
        const auto found = tree.knnSearch (query, 2, indices, distances);

        // The group's own centroid is one of the two nearest; its neighbour is the other. When
        // two groups share a centroid the tree may list the other first, and a group must not
        // be paired with itself then. A lone group is its own neighbour.
        size_t h = 0;

        if (found >= 2)
            h = indices[0] != g ? indices[0] : indices[1];

        if (recorded.count ({ g, h }) > 0 || recorded.count ({ h, g }) > 0)
            continue;

        recorded.insert ({ g, h });
        pairs.emplace_back (g, h);
    }

    return pairs;
}

std::pair<LatticePoint, LatticePoint> LatticePoints::findClosestPoints (const Group& from, const Group& to)
{
    // The distance counts in whole pixels, truncated: of the pairs whose distances truncate
    // to the same number the first wins. The truncated root of the squared distance is
    // compared through its square, so that only a new best pair needs a root.
    const LatticePoint* closestFrom = nullptr;
    const LatticePoint* closestTo = nullptr;
    long long smallest = 0;

    for (const auto& p : from)
    {
        for (const auto& q : to)
        {
            const auto dx = (long long) q.position.x - p.position.x;
            const auto dy = (long long) q.position.y - p.position.y;
            const auto squared = dx * dx + dy * dy;

            if (closestFrom == nullptr || squared < smallest * smallest)
            {
                smallest = (long long) std::sqrt ((double) squared);
                closestFrom = &p;
                closestTo = &q;
            }
        }
    }

    if (closestFrom == nullptr)
        return {};

    return { *closestFrom, *closestTo };
}

std::vector<LatticePoints::LatticeMove> LatticePoints::getMoves (const LatticePoint& from, const LatticePoint& to) const
{
    const auto exponents = [] (const LatticePoint& point)
    {
        std::map<unsigned, int> byPrime;
        const auto [numerator, denominator] = point.getPrimeFactors (true);

        for (const auto factor : numerator)
            ++byPrime[(unsigned) factor];

        for (const auto factor : denominator)
            --byPrime[(unsigned) factor];

        return byPrime;
    };

    const auto fromExponents = exponents (from);
    const auto toExponents = exponents (to);
    std::vector<LatticeMove> moves;

    // Only the primes of the starting point are walked; the last straight line of the path
    // covers the rest.
    for (const auto& [prime, exponent] : fromExponents)
    {
        const auto target = toExponents.find (prime);
        const auto difference = (target != toExponents.end() ? target->second : 0) - exponent;

        for (int i = 0; i < std::abs (difference); ++i)
            moves.push_back ({ prime, difference > 0 ? 1 : -1 });
    }

    return moves;
}

juce::Path LatticePoints::getConnectingPath (const Group& from, const Group& to, int latticeScale) const
{
    juce::Path path;

    if (from.empty() || to.empty())
        return path;

    const auto [p, q] = findClosestPoints (from, to);
    auto place = p.position;
    path.startNewSubPath (place.toFloat());

    for (const auto& move : getMoves (p, q))
    {
        place += getDirection (move.prime) * (move.direction * latticeScale);
        path.lineTo (place.toFloat());
    }

    path.lineTo (q.position.toFloat());
    return path;
}
