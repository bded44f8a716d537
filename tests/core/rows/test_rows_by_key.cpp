// Finding the row under a key that a table showed at some place, in rows that may have changed
// since: rows moved, left out, added or given a key twice.

#include "core/rows/rows_by_key.h"

#include <QtTest>

#include <vector>

using namespace qm;

// Looks up keys through RowsByKey in small tables and checks which position comes back. A look
// takes a key and the place where it was last shown: that place wins if it still holds the key,
// otherwise the first row with the key is given, and an empty optional if there is none. The
// tables are built from bare key lists, so a key's index in the list is the position expected.
Q_DECLARE_METATYPE(std::vector<std::int64_t>)
Q_DECLARE_METATYPE(std::optional<std::size_t>)

namespace {

RecordRows rows_with_keys(const std::vector<std::int64_t>& keys) {
    RecordRows rows;
    // The keys are added as they come, repeats included, which is how a table with a key given
    // twice is made.
    for (std::int64_t key : keys)
        rows.add(key, {{"employee_id", key}, {"employee_name", std::string("Name")}});
    return rows;
}

} // namespace

class TestRowsByKey : public QObject {
    Q_OBJECT

private slots:
    void row_of_data() {
        QTest::addColumn<std::vector<std::int64_t>>("keys");
        QTest::addColumn<std::int64_t>("key");
        QTest::addColumn<std::size_t>("shown_at");
        QTest::addColumn<std::optional<std::size_t>>("expected");
        const std::vector<std::int64_t> keys = {10, 20, 30, 40};
        QTest::newRow("where it was shown")
            << keys << std::int64_t{30} << std::size_t{2} << std::optional<std::size_t>{2};
        QTest::newRow("moved since")
            << std::vector<std::int64_t>{40, 30, 20, 10} << std::int64_t{30} << std::size_t{2}
            << std::optional<std::size_t>{1};
        // Place 9 lies beyond the four rows, so it must be checked against the size before it is
        // read; the search then finds key 10 at 0.
        QTest::newRow("shown past the rows' end")
            << keys << std::int64_t{10} << std::size_t{9} << std::optional<std::size_t>{0};
        QTest::newRow("gone since") << std::vector<std::int64_t>{10, 40} << std::int64_t{30}
                                    << std::size_t{2} << std::optional<std::size_t>{};
        QTest::newRow("no rows") << std::vector<std::int64_t>{} << std::int64_t{30}
                                 << std::size_t{0} << std::optional<std::size_t>{};
        // Key 30 stands at 1 and 3. Shown at 0, which holds 5, it is found at 1; shown at 3 in the
        // next case, it stays at 3.
        QTest::newRow("twice, not where shown: the first")
            << std::vector<std::int64_t>{5, 30, 7, 30} << std::int64_t{30} << std::size_t{0}
            << std::optional<std::size_t>{1};
        QTest::newRow("twice, where shown: that one")
            << std::vector<std::int64_t>{5, 30, 7, 30} << std::int64_t{30} << std::size_t{3}
            << std::optional<std::size_t>{3};
    }
    void row_of() {
        QFETCH(std::vector<std::int64_t>, keys);
        QFETCH(std::int64_t, key);
        QFETCH(std::size_t, shown_at);
        QFETCH(std::optional<std::size_t>, expected);
        const RecordRows rows = rows_with_keys(keys);
        RowsByKey by_key(rows);
        QCOMPARE(by_key.row_of(key, shown_at), expected);
        // A second look, once the map is made, gives the same.
        QCOMPARE(by_key.row_of(key, shown_at), expected);
    }

    // The map made by one look serves the next, for other keys too.
    void one_map_for_many_looks() {
        const RecordRows rows = rows_with_keys({3, 1, 4, 15, 9, 2, 6});
        RowsByKey by_key(rows);
        // The place given is the mirrored one: for seven rows, row 0 is said to be at 6. Just the
        // middle row, 3, is where it is said to be, so the other looks depend on the map.
        for (std::size_t row = 0; row < rows.size(); ++row)
            QCOMPARE(by_key.row_of(rows.key(row), rows.size() - 1 - row),
                     std::optional<std::size_t>{row});
        QCOMPARE(by_key.row_of(5, 0), std::optional<std::size_t>{});
    }
};

QTEST_GUILESS_MAIN(TestRowsByKey)
#include "test_rows_by_key.moc"
