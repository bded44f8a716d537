#pragma once

// Hashes under a seed or key drawn once per process, for the tables that hold keys an outsider
// may choose.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace qm {

// Scrambles a standard hash with a per-process seed, so that keys chosen by an outsider (a
// record file's row keys, say) cannot be made to crowd one bucket of a hash index.
std::size_t scramble_hash(std::size_t hash) noexcept;

// A hash of the bytes under a key drawn once per process: an outsider who cannot see the key
// cannot choose contents that share a hash.
std::uint64_t keyed_hash(std::string_view bytes);

// The hash of OrderedMap's index. Being noexcept, it keeps the index's nodes free of a cached
// hash, as with the standard hash of an integer.
template <typename K> struct IndexHash {
    std::size_t operator()(const K& key) const noexcept {
        return scramble_hash(std::hash<K>{}(key));
    }
};

} // namespace qm
