// The store's read of every row as compact rows, on real database files: the values as the
// engine holds them, keys by identifier or by position, the read in turns, and its failures.

#include "core/store/database.h"
#include "core/trace/console.h"
#include "support/core/store_fixtures.h"
#include "support/core/trace_capture.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace qm;

namespace {

// The three stored rows in identifier order, as the read must give them back: a NULL, quotes,
// a line break, an empty text and a value of 70,000 bytes.
std::vector<EmployeeRecord> expected_rows() {
    // The identifier alone decides the four contact fields: employee 2 gets empty texts and the
    // others share one set of values, just as init() stores them. The order of the fields matters
    // as well, since the test of both orders reads values by column number, with the identifier at
    // 0 and the password at 2.
    auto row = [](std::int64_t id, Value name, Value password, Value position, Value skills) {
        return EmployeeRecord{{"employee_id", id},
                              {"employee_name", std::move(name)},
                              {"password", std::move(password)},
                              {"position", std::move(position)},
                              {"ssn", std::string(id == 2 ? "" : "12-345-6789")},
                              {"home_address", std::string(id == 2 ? "" : "1 Road")},
                              {"email", std::string(id == 2 ? "" : "a@b.com")},
                              {"phone_number", std::string(id == 2 ? "" : "(123) 456-7890")},
                              {"skills", std::move(skills)}};
    };
    // init() inserts 503 before 2, so a read that kept the order of insertion would not match this
    // list. Value{} is the NULL password and stays distinct from the empty std::string that
    // employee 2 has for skills.
    return {row(1, std::string("admin"), std::string(test::kAdmin.password), std::string("admin"),
                std::string("admin\n")),
            row(2, std::string("Bo"), std::string("pw"), std::string("Clerk\n"), std::string()),
            row(503, std::string("O'Hara \"Q\"; x"), Value{}, std::string("Cook"),
                std::string(70000, 'k'))};
}

} // namespace

class TestStoreRows : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The database of the running test. init() runs before each test function and each of its data
    // rows, so it is set anew every time.
    std::string m_path;

private slots:
    void init() {
        // The counter outlives the calls, so each run gets a file of its own (rows1.db, rows2.db
        // and so on), and rows deleted by one test are still there for the next.
        static int n = 0;
        m_path = m_dir.filePath(QStringLiteral("rows%1.db").arg(++n)).toStdString();
        // Holds back the lines that creating the database traces. It ends with init(), so a
        // capture made in a test starts without them.
        TraceCapture quiet;
        Database(m_path).create(test::admin_source());
        Database db(m_path);
        // The doubled quote in the SQL text is stored as one. The 70,000 bytes are bound to the
        // question mark instead of being written into the statement.
        db.execute("INSERT INTO employees VALUES (503, 'O''Hara \"Q\"; x', NULL, 'Cook', "
                   "'12-345-6789', '1 Road', 'a@b.com', '(123) 456-7890', ?);",
                   {std::string(70000, 'k')});
        // The compiler turns \n into a real line break inside the SQL literal; the engine itself
        // gives a backslash no meaning there.
        db.execute("INSERT INTO employees VALUES (2, 'Bo', 'pw', 'Clerk\n', '', '', '', '', '');");
        // The administrator row as the first start inserts it, with the e-mail left out.
        db.execute("UPDATE employees SET ssn = '12-345-6789', home_address = '1 Road', "
                   "email = 'a@b.com', phone_number = '(123) 456-7890' WHERE employee_id = 1;");
        // The tests open the file through Database objects of their own, and another connection
        // sees only what has been committed.
        db.commit();
    }

    void rows_in_both_orders_by_both_keys_data() {
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<bool>("by_position");
        QTest::newRow("ascending, by identifier") << false << false;
        QTest::newRow("descending, by identifier") << true << false;
        QTest::newRow("ascending, by position") << false << true;
        QTest::newRow("descending, by position") << true << true;
    }
    void rows_in_both_orders_by_both_keys() {
        QFETCH(bool, reverse);
        QFETCH(bool, by_position);
        std::vector<EmployeeRecord> expected = expected_rows();
        // Descending, the identifiers must come as 503, 2, 1.
        if (reverse)
            std::reverse(expected.begin(), expected.end());
        const std::optional<RecordRows> rows = Database(m_path).select_all_rows(
            reverse, by_position ? RowKeys::Position : RowKeys::Id);
        QVERIFY(rows);
        QCOMPARE(rows->size(), expected.size());
        // The three rows name the same fields in the same order, so they share a single field
        // list.
        QCOMPARE(rows->field_list_count(), std::size_t{1});
        for (std::size_t i = 0; i < expected.size(); ++i) {
            QVERIFY2(rows->record(i) == expected[i], qPrintable(QString::number(i)));
            // A key by identifier travels with its row, while a key by position counts the rows as
            // they come out. Descending, the first row therefore has key 503 in the one case and 0
            // in the other.
            const auto id = std::get<std::int64_t>(*expected[i].find("employee_id"));
            QCOMPARE(rows->key(i), by_position ? std::int64_t(i) : id);
        }
        // The engine's own kinds: an integer identifier, a NULL as an empty value.
        const std::size_t last = reverse ? 0 : 2;
        QVERIFY(std::holds_alternative<std::int64_t>(rows->value(last, 0)));
        QVERIFY(std::holds_alternative<std::monostate>(rows->value(last, 2)));

        // The record set keyed by identifier holds the same records in the same order.
        const RecordSet all = *Database(m_path).select_all(reverse);
        QCOMPARE(all.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // at_index() goes by place and not by key, so this also checks that the set keeps the
            // order of the read: descending, index 0 must hold 503.
            QCOMPARE(all.at_index(i).first,
                     std::get<std::int64_t>(*expected[i].find("employee_id")));
            QVERIFY(all.at_index(i).second == expected[i]);
        }
    }

    // However the read is cut into turns, they hold the same rows, positions counting on.
    void turns_hold_the_same_rows_data() {
        QTest::addColumn<int>("turn_rows");
        QTest::addColumn<int>("turns");
        // The number of turns is the three rows divided by the turn size, rounded up. Two rows a
        // turn gives a turn of two and a turn of one, and a size beyond the row count gives a
        // single turn.
        QTest::newRow("one row a turn") << 1 << 3;
        QTest::newRow("two rows a turn") << 2 << 2;
        QTest::newRow("every row in one turn") << 1000 << 1;
    }
    void turns_hold_the_same_rows() {
        QFETCH(int, turn_rows);
        QFETCH(int, turns);
        const std::vector<EmployeeRecord> expected = expected_rows();
        std::vector<EmployeeRecord> seen;
        std::vector<std::int64_t> keys;
        int count = 0;
        // The rows reach the callback by non-const reference, which is what lets it move them away
        // at its end. They have to be copied out before that.
        QVERIFY(Database(m_path).select_all_rows(false, RowKeys::Position, std::size_t(turn_rows),
                                                 [&](RecordRows& turn) {
                                                     ++count;
                                                     for (std::size_t i = 0; i < turn.size(); ++i) {
                                                         seen.push_back(turn.record(i));
                                                         keys.push_back(turn.key(i));
                                                     }
                                                     // A turn's rows may be taken; the next turn
                                                     // starts afresh.
                                                     RecordRows taken = std::move(turn);
                                                 }));
        QCOMPARE(count, turns);
        // Positions do not restart with a turn: at two rows a turn, the first has keys 0 and 1 and
        // the second has key 2.
        QCOMPARE(keys, (std::vector<std::int64_t>{0, 1, 2}));
        QCOMPARE(seen.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            QVERIFY(seen[i] == expected[i]);
    }

    void an_empty_table_gives_no_rows() {
        int turns = 0;
        Database db(m_path);
        db.execute("DELETE FROM employees;");
        db.commit();
        // An empty table is a successful read: the call returns true without calling back even
        // once. The form that returns all rows likewise gives an optional that holds a value with
        // no rows in it, which keeps it apart from a failure.
        QVERIFY(db.select_all_rows(false, RowKeys::Id, 10, [&](RecordRows&) { ++turns; }));
        QCOMPARE(turns, 0);
        const std::optional<RecordRows> rows = db.select_all_rows(true);
        QVERIFY(rows && rows->empty());
    }

    void failures_print_the_read_failure_line() {
        TraceCapture trace;
        Database closed(m_path);
        // Closing first makes the read fail before any SQL runs, so the line ends in the store's
        // own text and not in a message of the engine.
        closed.close();
        QVERIFY(!closed.select_all_rows(false));
        // Nothing has created this file, so the engine finds no employees table in it. The read in
        // turns and the read into a record set must both report that with the same line.
        Database missing(m_dir.filePath("empty.db").toStdString());
        QVERIFY(!missing.select_all_rows(true, RowKeys::Position, 1, [](RecordRows&) {}));
        QVERIFY(!missing.select_all());
        // One line for each of the three failed reads. The count is checked first because the
        // lines are then taken by index.
        QCOMPARE(trace.lines().size(), std::size_t{3});
        QCOMPARE(trace.lines()[0], "Something went wrong getting all employees from database " +
                                       std::string(Database::kClosedText));
        for (std::size_t i : {1, 2})
            QCOMPARE(trace.lines()[i],
                     std::string("Something went wrong getting all employees from database no "
                                 "such table: employees"));
    }
};

// Runs the slots without creating an application object. The include below it is needed because a
// class with Q_OBJECT is declared in this source file and not in a header.
QTEST_APPLESS_MAIN(TestStoreRows)
#include "test_store_rows.moc"
