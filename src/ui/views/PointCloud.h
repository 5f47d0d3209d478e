#pragma once

#include <cstddef>
#include <vector>

#include <juce_graphics/juce_graphics.h>

/** A list of two-dimensional points as the KD-tree of the nanoflann library reads it. */
template <typename T>
struct PointCloud
{
    std::vector<juce::Point<T>> points;

    size_t kdtree_get_point_count() const { return points.size(); }

    T kdtree_get_pt (size_t index, size_t dimension) const
    {
        return dimension == 0 ? points[index].x : points[index].y;
    }

    /** No precomputed bounding box: the tree computes its own. */
    template <class BoundingBox>
    bool kdtree_get_bbox (BoundingBox&) const { return false; }
};
