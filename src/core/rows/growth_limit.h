#pragma once

// GrowthLimit: the budget a PodArray asks before it grows.

#include <cstddef>

namespace qm {

// Asked before an array grows, with the bytes of the items it is about to hold beyond its
// size: a reader that must not hold more than a budget throws from here to refuse its input.
// The array is left as it was.
class GrowthLimit {
public:
    virtual void will_take(std::size_t bytes) = 0;

protected:
    ~GrowthLimit() = default;
};

} // namespace qm
