#pragma once

// RowSubset: some rows of a shared table of compact rows, in the order they are to be used.

#include "core/rows/employee_record.h"
#include "core/rows/record_rows.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace qm {

// Rows of one table that others may share, such as the rows a table on screen shows: the
// table is kept alive while the subset is, and nothing of it is copied.
struct RowSubset {
    std::shared_ptr<const RecordRows> table;
    // The rows' indices in the table, in order; null for every row of the table in its order.
    std::shared_ptr<const std::vector<std::size_t>> rows;

    // Every row of a table of its own.
    static RowSubset all_of(RecordRows table);

    std::size_t size() const;
    // The table index of the i-th row of the subset.
    std::size_t row(std::size_t i) const { return rows ? (*rows)[i] : i; }
    // The rows as records, keyed as the table keys them.
    RecordSet to_record_set() const;
    // The same rows in a table of their own, so that the shared table need not stay alive.
    RowSubset own_copy() const;
};

} // namespace qm
