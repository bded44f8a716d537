/*
 * Builds the record sets and identifier lists that import tests work with.
 */
#include "support/import_page_fixtures.h"

namespace qm::test::import {

RecordSet by_keys(std::initializer_list<std::pair<std::int64_t, EmployeeRecord>> entries) {
    RecordSet records;
    for (const auto& [key, record] : entries)
        records.set(key, record);
    return records;
}

RecordSet numbered(std::int64_t n, std::int64_t first) {
    RecordSet records;
    // numbered(3) puts identifiers 101, 102 and 103 under keys 0, 1 and 2.
    for (std::int64_t i = 0; i < n; ++i)
        records.set(i, employee(first + i));
    return records;
}

// {101, 102} becomes {1, 101, 102}.
QList<qint64> with_admin(QList<qint64> ids) {
    ids.prepend(1);
    return ids;
}

} // namespace qm::test::import
