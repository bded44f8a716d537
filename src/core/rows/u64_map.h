#pragma once

// U64Map: the compact hash table keyed by 64-bit values.

#include "core/rows/flat_map.h"
#include "core/rows/keyed_hash.h"

#include <cstddef>
#include <cstdint>

namespace qm {

// Traits of a table keyed by 64-bit values that are never all ones.
struct U64Traits {
    static std::size_t hash(std::uint64_t key) { return scramble_hash(key); }
    static constexpr std::uint64_t empty() { return ~std::uint64_t{0}; }
};
template <typename Value> using U64Map = FlatMap<std::uint64_t, Value, U64Traits>;

} // namespace qm
