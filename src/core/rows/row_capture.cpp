/*
 * Compares picked rows with the table shown and switches, once and for good, from a list of
 * positions to a copied table; the list keeps growing either way, so positions() stays complete.
 */
#include "core/rows/row_capture.h"

#include <utility>

namespace qm {

RowCapture::RowCapture(std::shared_ptr<const RecordRows> shown) : m_shown(std::move(shown)) {}

void RowCapture::take(const RecordRows& read, std::size_t row) {
    const auto position = static_cast<std::size_t>(read.key(row));
    // Copying starts before the new position is recorded, so start_copy() fetches the earlier rows
    // alone and this row is appended once, from the read.
    if (!m_copy &&
        (!m_shown || position >= m_shown->size() || !read.same_row(row, *m_shown, position)))
        start_copy();
    if (m_copy)
        m_copy->append_row(read, row, read.key(row));
    m_positions->push_back(position);
}

void RowCapture::take_shown(std::vector<std::size_t> positions) {
    if (!m_copy && m_positions->empty()) {
        *m_positions = std::move(positions);
        return;
    }
    for (std::size_t position : positions) {
        if (m_copy)
            m_copy->append_row(*m_shown, position, m_shown->key(position));
        m_positions->push_back(position);
    }
}

void RowCapture::start_copy() {
    m_copy.emplace();
    for (std::size_t earlier : *m_positions)
        m_copy->append_row(*m_shown, earlier, m_shown->key(earlier));
}

RowSubset RowCapture::rows() && {
    if (m_copy)
        return RowSubset::all_of(std::move(*m_copy));
    return {std::move(m_shown), std::move(m_positions)};
}

} // namespace qm
