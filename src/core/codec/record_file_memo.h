#pragma once

// The reader's memo table: the values a stream stores by index and refers to again.

#include "core/codec/record_file_held.h"
#include "core/codec/record_file_obj.h"
#include "core/rows/pod_array.h"
#include "core/rows/u64_map.h"

#include <cstddef>
#include <cstdint>

namespace qm::record_file::detail {

// The memo table. The indices that 0x94 hands out are dense, and so are explicit indices that
// follow them closely; the others are kept apart.
class Memo {
public:
    // The number of indices that hold an entry.
    std::size_t count() const { return m_count; }
    // Stores under the next index, count(). While the sparse table is empty, that index is
    // free exactly when it is the first beyond the dense ones; after an explicit store beyond
    // them it may already hold an entry, which put() finds and replaces.
    void append(Obj value) {
        if (m_count == m_dense.size() && m_sparse.size() == 0) {
            m_dense.push_back(value);
            ++m_count;
        } else {
            put(m_count, value);
        }
    }
    void put(std::uint64_t index, Obj value);
    const Obj* get(std::uint64_t index) const {
        if (index < m_dense.size())
            return m_dense[index].is_unset() ? nullptr : &m_dense[index];
        return get_sparse(index);
    }
    void clear();
    void reserve_own_pages() { detail::reserve_own_pages(m_dense); }
    std::size_t bytes() const { return held_bytes(m_dense) + m_sparse.bytes(); }
    void set_limit(GrowthLimit* limit) {
        m_dense.set_limit(limit);
        m_sparse.set_limit(limit);
    }

private:
    const Obj* get_sparse(std::uint64_t index) const;

    PodArray<Obj> m_dense;
    mutable U64Map<Obj> m_sparse;
    std::size_t m_count = 0;
};

} // namespace qm::record_file::detail
