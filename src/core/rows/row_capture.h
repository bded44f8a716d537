#pragma once

// RowCapture: the rows an action picks from a read of the store, kept as the table on screen
// allows.

#include "core/rows/record_rows.h"
#include "core/rows/row_subset.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

// The rows an action on a table on screen picks from a read of the store keyed by position
// (the rows a search highlights, the row a click selects). While the store holds each picked
// row as the table shows it, only its position is kept and the rows stay the table's own; from
// the first row the store holds otherwise (changed by another program, or past the table's
// end), every picked row is copied into a table of the capture's own, the earlier ones from the
// table shown, so that what the action goes on with is what the store holds.
class RowCapture {
public:
    // `shown` is the table on screen; a null one shows no row.
    explicit RowCapture(std::shared_ptr<const RecordRows> shown);

    // Whether the read is the table shown itself, whose rows need no comparing.
    bool is_shown(const RecordRows& read) const { return &read == m_shown.get(); }
    // Row `row` of `read`, which keys each row by its position.
    void take(const RecordRows& read, std::size_t row);
    // Rows of the table shown, by position, in order: for a read that is the table itself.
    void take_shown(std::vector<std::size_t> positions);

    // The positions picked, in order.
    std::shared_ptr<const std::vector<std::size_t>> positions() const { return m_positions; }
    // Whether the store held a picked row otherwise than the table shows it.
    bool copied() const { return m_copy.has_value(); }
    // The rows picked: rows of the table shown, or the copy.
    RowSubset rows() &&;

private:
    void start_copy();

    std::shared_ptr<const RecordRows> m_shown;
    std::shared_ptr<std::vector<std::size_t>> m_positions =
        std::make_shared<std::vector<std::size_t>>();
    std::optional<RecordRows> m_copy;
};

} // namespace qm
