/*
 * Tries the expected row before paying for a map over all keys.
 */
#include "core/rows/rows_by_key.h"

namespace qm {

std::optional<std::size_t> RowsByKey::row_of(std::int64_t key, std::size_t expected) {
    if (expected < m_rows.size() && m_rows.key(expected) == key)
        return expected;
    // emplace leaves an existing entry alone: keys 7, 9, 7 map 7 to row 0.
    if (m_by_key.empty())
        for (std::size_t row = 0; row < m_rows.size(); ++row)
            m_by_key.emplace(m_rows.key(row), row);
    const auto found = m_by_key.find(key);
    if (found == m_by_key.end())
        return std::nullopt;
    return found->second;
}

} // namespace qm
