#pragma once

// The canonical form of the keys the reader's maps compare.

#include "core/codec/record_file_obj.h"
#include "core/rows/pod_array.h"
#include "core/rows/record_rows.h"
#include "core/rows/u64_map.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace qm::record_file::detail {

// The canonical form of a key: the same value for equal texts (or equal large integers) that
// stand at different places in the arena, so that keys compare as plain bits. The first place
// a content was seen at is its canonical one.
class Interner {
public:
    std::uint64_t canonical(Obj key, const RecordRows& rows);
    void clear();
    std::size_t bytes() const { return m_by_place.bytes() + m_by_content.bytes(); }
    void set_limit(GrowthLimit* limit) {
        m_by_place.set_limit(limit);
        m_by_content.set_limit(limit);
    }

private:
    static constexpr std::size_t kRecent = 64;
    bool m_used = false;
    std::pair<std::uint64_t, std::uint64_t> m_recent[kRecent] = {};
    U64Map<std::uint64_t> m_by_place;
    // Canonical keys by the hash of their content; equal hashes of unequal contents are kept
    // under the next free hash value.
    U64Map<std::uint64_t> m_by_content;
};

} // namespace qm::record_file::detail
