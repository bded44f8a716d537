#pragma once

// RowsByKey: the row of compact rows that holds a key, where it was seen last or else by key.

#include "core/rows/record_rows.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace qm {

// Finds the row under a key that a table showed at some place: at that same place while the
// rows are as they were shown, else by the key, over a map made at the first such look-up.
// The rows must outlive it and stay as they are.
class RowsByKey {
public:
    explicit RowsByKey(const RecordRows& rows) : m_rows(rows) {}

    // The row under `key`, looked for first at `expected`; the first such row when it is not
    // there, and nullopt when no row has the key.
    std::optional<std::size_t> row_of(std::int64_t key, std::size_t expected);

private:
    const RecordRows& m_rows;
    std::unordered_map<std::int64_t, std::size_t> m_by_key;
};

} // namespace qm
