#pragma once

// The memory the reader's arrays hold, as its budget counts it.

#include "core/rows/pod_array.h"

#include <cstddef>

namespace qm::record_file::detail {

// From this much room on, an array's items are pages of their own.
inline constexpr std::size_t kOwnPages = std::size_t{1} << 20;

// The memory an array holds: a block of the heap below a megabyte, which counts whole, or pages
// of its own from a megabyte on, of which only those up to its size were ever touched while it
// only grew.
template <typename T> std::size_t held_bytes(const PodArray<T>& array, std::size_t high_water) {
    const std::size_t room = array.capacity() * sizeof(T);
    return room < kOwnPages ? room : high_water * sizeof(T);
}
template <typename T> std::size_t held_bytes(const PodArray<T>& array) {
    return held_bytes(array, array.size());
}
// Room in pages of its own from the start, for an array that is expected to grow beyond them:
// it then never grows through the heap, whose blocks it would leave behind, held but not
// counted. Untouched pages cost nothing.
template <typename T> void reserve_own_pages(PodArray<T>& array) {
    array.reserve(kOwnPages / sizeof(T) + 1);
}

// Empties the array; room of its own pages goes back to the system, so that what is held and
// what is counted stay the same.
template <typename T> void empty_out(PodArray<T>& array) {
    if (array.capacity() * sizeof(T) >= kOwnPages)
        array.release();
    else
        array.clear();
}

} // namespace qm::record_file::detail
