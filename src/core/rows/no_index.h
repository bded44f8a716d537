#pragma once

// kNoIndex: the one value that stands for "no index" (no field, no node, no list, no entry) in
// every unsigned index type of the program, that type's largest value.

#include <concepts>
#include <limits>

namespace qm {

struct NoIndex {
    template <std::unsigned_integral Index> constexpr operator Index() const {
        return std::numeric_limits<Index>::max();
    }
    template <std::unsigned_integral Index> friend constexpr bool operator==(Index index, NoIndex) {
        return index == std::numeric_limits<Index>::max();
    }
};

inline constexpr NoIndex kNoIndex{};

} // namespace qm
