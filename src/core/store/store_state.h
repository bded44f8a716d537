#pragma once

// StoreState: what a look at a database file gives, which StoreWatch compares with an earlier
// look.

#include <cstdint>

namespace qm {

// What a look at a database file gives: the engine's data version on the watch's own
// connection, which changes whenever another connection commits a change to the file, and the
// file's identity, size and times.
struct StoreState {
    std::int64_t data_version = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;

    friend bool operator==(const StoreState&, const StoreState&) = default;
};

} // namespace qm
