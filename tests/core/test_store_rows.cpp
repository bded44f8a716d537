// The store's row-by-row read, which the record list uses: the same rows, values and failures
// as select_all, on real database files.

#include "core/console.h"
#include "core/database.h"
#include "support/core/store_fixtures.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace qm;

namespace {

// Compares the store's row-by-row read with its whole-table read on a database file made anew
// before each test. A helper copies the rows handed to a callback into records, so they can be
// compared once the read has ended. The tests check both orders, the value types a row view gives,
// and the trace left by reads that fail.
std::vector<EmployeeRecord> read_rows(Database& db, bool reverse) {
    std::vector<EmployeeRecord> rows;
    const bool ok =
        db.select_all_rows(reverse, [&](const RowView& row) { rows.push_back(row.record()); });
    // Rows delivered before a failure are dropped, so a caller gets the whole table or nothing.
    return ok ? rows : std::vector<EmployeeRecord>{};
}

} // namespace

class TestStoreRows : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::string m_path;

private slots:
    void init() {
        // The counter outlives the call: init() runs before each test and data row, giving
        // rows1.db, rows2.db and so on.
        static int n = 0;
        m_path = m_dir.filePath(QStringLiteral("rows%1.db").arg(++n)).toStdString();
        TraceCapture quiet;
        Database(m_path).create(test::admin_source());
        Database db(m_path);
        // A NULL, quotes and a line break, as select_all must give them back.
        db.execute("INSERT INTO employees VALUES (503, 'O''Hara \"Q\"; x', NULL, 'Cook', "
                   "'12-345-6789', '1 Road', 'a@b.com', '(123) 456-7890', 'line\nnext');");
        db.execute("INSERT INTO employees VALUES (2, 'Bo', 'pw', 'Clerk\n', '', '', '', '', '');");
        // The tests read through Database objects of their own, so the rows must be committed
        // here.
        db.commit();
    }

    void rows_equal_select_all_in_both_orders_data() {
        QTest::addColumn<bool>("reverse");
        QTest::newRow("ascending") << false;
        QTest::newRow("descending") << true;
    }
    void rows_equal_select_all_in_both_orders() {
        QFETCH(bool, reverse);
        Database db(m_path);
        const RecordSet all = *db.select_all(reverse);
        const std::vector<EmployeeRecord> rows = read_rows(db, reverse);
        QCOMPARE(rows.size(), all.size());
        std::size_t i = 0;
        // The size check above returns on a mismatch, which keeps rows[i] in range.
        for (const auto& [key, record] : all) {
            QVERIFY(rows[i] == record);
            QCOMPARE(std::get<std::int64_t>(*rows[i].find("employee_id")), key);
            ++i;
        }
        // 503 is the highest identifier, so its row is last (index 2) ascending and first (index
        // 0) descending.
        QCOMPARE(*field_text(rows[reverse ? 0 : 2], "employee_name"),
                 std::string("O'Hara \"Q\"; x"));
    }

    void views_hold_the_engine_types() {
        Database db(m_path);
        // Cleared for each row, so after the read they describe the last one, 503, whose password
        // at index 2 is NULL.
        std::vector<ValueView> last;
        std::vector<std::string> names;
        db.select_all_rows(false, [&](const RowView& row) {
            last.clear();
            names.clear();
            for (std::size_t i = 0; i < row.size(); ++i) {
                last.push_back(row.view(i));
                names.push_back(row.name(i));
            }
        });
        QCOMPARE(names.size(), std::size_t{9});
        QCOMPARE(names[8], std::string("skills"));
        QVERIFY(std::holds_alternative<std::int64_t>(last[0]));
        QVERIFY(std::holds_alternative<std::monostate>(last[2]));
    }

    void failures_print_the_read_failure_line() {
        TraceCapture trace;
        Database closed(m_path);
        closed.close();
        QVERIFY(!closed.select_all_rows(false, [](const RowView&) {}));
        // Nothing calls create() on this path, so the employees table is missing.
        Database missing(m_dir.filePath("empty.db").toStdString());
        QVERIFY(!missing.select_all_rows(true, [](const RowView&) {}));
        QCOMPARE(trace.lines().size(), std::size_t{2});
        QCOMPARE(trace.lines()[0], "Something went wrong getting all employees from database " +
                                       std::string(Database::kClosedText));
        QCOMPARE(trace.lines()[1],
                 std::string("Something went wrong getting all employees from database no such "
                             "table: employees"));
    }
};

QTEST_APPLESS_MAIN(TestStoreRows)
#include "test_store_rows.moc"
