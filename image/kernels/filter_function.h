#pragma once
// A continuous one-dimensional filter, supplied by whoever resizes an image.

namespace Nelo {

// The weight of a position t measured in filter units; negligible beyond
// plus or minus Radius(). The table and kernel builders only call these two
// operations, on the calling thread, and never copy or keep the filter.
class FilterFunction {
public:
    virtual ~FilterFunction() = default;
    virtual float Radius() const = 0;
    virtual float Weight(float t) const = 0;
};

}  // namespace Nelo
