/*
 * Resolves a subset to table indices through row(), whether it lists indices or covers the whole
 * table.
 */
#include "core/rows/row_subset.h"

namespace qm {

RowSubset RowSubset::all_of(RecordRows table) {
    return {std::make_shared<const RecordRows>(std::move(table)), nullptr};
}

std::size_t RowSubset::size() const {
    if (!table)
        return 0;
    return rows ? rows->size() : table->size();
}

RecordSet RowSubset::to_record_set() const {
    RecordSet records;
    records.reserve(size());
    for (std::size_t i = 0; i < size(); ++i)
        records.set(table->key(row(i)), table->record(row(i)));
    return records;
}

// An empty or null subset skips the loop, so the table pointer is not dereferenced and the result
// is an empty table of its own.
RowSubset RowSubset::own_copy() const {
    RecordRows copy;
    copy.reserve_rows(size());
    for (std::size_t i = 0; i < size(); ++i)
        copy.append_row(*table, row(i), table->key(row(i)));
    return all_of(std::move(copy));
}

} // namespace qm
