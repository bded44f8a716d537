// The store's cache of its last full read, on real database files changed between reads by a
// second real connection and by other programs: every read answers what a fresh read gives,
// and only an unchanged store is answered from the kept rows.

#include "core/search/search.h"
#include "core/store/database.h"
#include "core/store/store_cache.h"
#include "core/store/store_watch.h"
#include "core/trace/console.h"
#include "support/core/store_fixtures.h"
#include "support/core/trace_capture.h"
#include "support/core/trace_lines.h"

#include <QFile>
#include <QtTest>

#include <cstdio>
#include <ctime>
#include <functional>

#include <sys/stat.h>

using namespace qm;

namespace {

using Change = std::function<void(const std::string& path)>;

EmployeeRecord employee(std::int64_t id, const std::string& name, const std::string& skills) {
    return {{"employee_id", id},        {"employee_name", name},
            {"password", "pw"},         {"position", "Clerk\n"},
            {"ssn", "12-345-6789"},     {"home_address", "1 Road"},
            {"email", "a@example.com"}, {"phone_number", "(123) 456-7890"},
            {"skills", skills}};
}

// A store with the administrator and employees 2 to 20.
void fill(const std::string& path) {
    TraceCapture quiet;
    Database(path).create(test::admin_source());
    for (std::int64_t id = 2; id <= 20; ++id)
        Database(path).insert(employee(id, "Name " + std::to_string(id), "Skill\n"));
}

// One statement by a connection of its own, committed: another program's write.
void other_writes(const std::string& path, std::string_view sql) {
    Database other(path);
    other.execute(sql);
    other.commit();
}

// What a fresh store object reads, keyed by position; nullopt when the read fails.
std::optional<RecordRows> fresh(const std::string& path, bool reverse) {
    TraceCapture quiet;
    return Database(path).select_all_rows(reverse, RowKeys::Position);
}

// The changes another connection or another program makes between two reads.
struct NamedChange {
    const char* name;
    Change change;
};
std::vector<NamedChange> changes() {
    return {
        {"another connection inserts",
         [](const std::string& p) {
             other_writes(p, "INSERT INTO employees (employee_name) VALUES ('Newcomer');");
         }},
        {"another connection updates",
         [](const std::string& p) {
             other_writes(p, "UPDATE employees SET skills = 'Changed' WHERE employee_id = 7;");
         }},
        {"another connection deletes",
         [](const std::string& p) {
             other_writes(p, "DELETE FROM employees WHERE employee_id = 3;");
         }},
        {"the file is replaced",
         [](const std::string& p) {
             const std::string other = p + ".other";
             fill(other);
             other_writes(other, "UPDATE employees SET employee_name = 'Elsewhere';");
             QCOMPARE(std::rename(other.c_str(), p.c_str()), 0);
         }},
        {"the file is rewritten in place by another program",
         [](const std::string& p) {
             QFile file(QString::fromStdString(p));
             QVERIFY(file.open(QIODevice::ReadWrite));
             QCOMPARE(file.write("not a database!!", 16), qint64(16));
         }},
        {"the file is removed", [](const std::string& p) { QCOMPARE(std::remove(p.c_str()), 0); }},
        {"the file is made unreadable",
         [](const std::string& p) { QCOMPARE(::chmod(p.c_str(), 0), 0); }},
    };
}

} // namespace

Q_DECLARE_METATYPE(Change)

class TestStoreCache : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempStore> m_store;
    std::string m_path;

private slots:
    void init() {
        m_store = std::make_unique<test::TempStore>();
        m_path = m_store->path();
        fill(m_path);
    }
    void cleanup() {
        ::chmod(m_path.c_str(), 0600);
        m_store.reset();
    }

    void a_look_tells_every_change_data() {
        QTest::addColumn<Change>("change");
        for (const auto& [name, change] : changes())
            QTest::newRow(name) << change;
    }
    void a_look_tells_every_change() {
        QFETCH(Change, change);
        StoreWatch watch(m_path);
        const std::optional<StoreState> before = watch.look();
        QVERIFY(before);
        QCOMPARE(watch.look(), before);
        change(m_path);
        const std::optional<StoreState> after = watch.look();
        // A file made unreadable still reads for a user whom permissions do not stop.
        QVERIFY(!after || !(*after == *before));
    }

    // While another connection holds the database locked nothing can be told, and nothing
    // waits for it; once it lets go, the state is what it was.
    void a_lock_held_tells_nothing() {
        StoreWatch watch(m_path);
        const std::optional<StoreState> before = watch.look();
        QVERIFY(before);
        {
            Database holder(m_path);
            holder.execute("BEGIN EXCLUSIVE;");
            QVERIFY(!watch.look());
        }
        QCOMPARE(watch.look(), before);
    }

    // A database in write-ahead-log mode, whose commits leave the file itself as it was, is
    // read every time.
    void a_write_ahead_log_is_always_read() {
        {
            Database db(m_path);
            db.execute("PRAGMA journal_mode = WAL;");
        }
        StoreCache cache;
        StoreWatch watch(m_path);
        QVERIFY(!watch.look());
        const auto first = Database(m_path, &cache).select_all_kept(false);
        QVERIFY(first);
        other_writes(m_path, "INSERT INTO employees (employee_name) VALUES ('Logged');");
        const auto second = Database(m_path, &cache).select_all_kept(false);
        QVERIFY(second);
        QVERIFY(!(*second)->shares_values_with(**first));
        QCOMPARE(**second, *fresh(m_path, false));
    }

    // What leaves the rows as they were leaves the state too, so that the kept rows still serve.
    void a_look_stays_while_nothing_changes_data() {
        QTest::addColumn<Change>("change");
        QTest::newRow("a read") << Change([](const std::string& p) { fresh(p, false); });
        QTest::newRow("an insert that is ignored") << Change([](const std::string& p) {
            TraceCapture quiet;
            Database(p).insert(employee(5, "Someone else", "x"));
        });
        QTest::newRow("a delete of no row") << Change([](const std::string& p) {
            other_writes(p, "DELETE FROM employees WHERE employee_id = 999;");
        });
        QTest::newRow("a change rolled back") << Change([](const std::string& p) {
            Database other(p);
            other.execute("DELETE FROM employees;");
            other.close();
        });
    }
    void a_look_stays_while_nothing_changes() {
        QFETCH(Change, change);
        StoreWatch watch(m_path);
        const std::optional<StoreState> before = watch.look();
        QVERIFY(before);
        change(m_path);
        QCOMPARE(watch.look(), before);
    }

    // A connection that holds the write lock with changes it has not committed leaves the
    // committed rows readable, and the kept ones stand for them.
    void uncommitted_changes_of_another_connection() {
        StoreCache cache;
        const auto kept = Database(m_path, &cache).select_all_kept(false);
        QVERIFY(kept);
        Database other(m_path);
        other.execute("DELETE FROM employees WHERE employee_id > 10;");
        const auto again = Database(m_path, &cache).select_all_kept(false);
        QVERIFY(again);
        QCOMPARE(again->get(), kept->get());
        QCOMPARE(**again, *fresh(m_path, false));
    }

    void kept_reads_are_answered_without_a_read() {
        StoreCache cache;
        const auto first = Database(m_path, &cache).select_all_kept(false);
        QVERIFY(first);
        QCOMPARE(**first, *fresh(m_path, false));
        const auto second = Database(m_path, &cache).select_all_kept(false);
        QVERIFY(second);
        QCOMPARE(second->get(), first->get());
        QCOMPARE(Database(m_path, &cache).kept_rows(false).get(), first->get());
    }

    void every_change_is_read_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("reverse");
        for (bool reverse : {false, true})
            for (const auto& [name, change] : changes())
                QTest::newRow((std::string(name) + (reverse ? ", reversed" : "")).c_str())
                    << change << reverse;
    }
    void every_change_is_read() {
        QFETCH(Change, change);
        QFETCH(bool, reverse);
        StoreCache cache;
        auto first = Database(m_path, &cache).select_all_kept(reverse);
        QVERIFY(first);
        const std::weak_ptr<const RecordRows> old = *first;
        change(m_path);

        const std::optional<RecordRows> expected = fresh(m_path, reverse);
        TraceCapture trace;
        int reading = 0;
        std::optional<std::shared_ptr<const RecordRows>> now;
        try {
            Database store(m_path, &cache);
            QVERIFY(!store.kept_rows(reverse));
            now = store.select_all_kept(reverse, [&] {
                ++reading;
                // The cache has let the old rows go: the caller's were the last.
                first.reset();
                QVERIFY(old.expired());
            });
        } catch (const DatabaseError&) {
            // The store cannot be opened at all, as a fresh store object finds too.
            QVERIFY(!expected);
            return;
        }
        QCOMPARE(now.has_value(), expected.has_value());
        if (!expected) {
            QCOMPARE(test::count_lines(trace, "Something went wrong getting all employees"), 1);
            return;
        }
        QCOMPARE(**now, *expected);
        QCOMPARE(reading, (*now)->empty() ? 0 : 1);
    }

    void the_other_order_shares_the_kept_rows() {
        StoreCache cache;
        const auto ascending = Database(m_path, &cache).select_all_kept(false);
        QVERIFY(ascending);
        const auto descending = Database(m_path, &cache).select_all_kept(true);
        QVERIFY(descending);
        QVERIFY((*descending)->shares_values_with(**ascending));
        QCOMPARE(**descending, *fresh(m_path, true));
        const auto back = Database(m_path, &cache).select_all_kept(false);
        QCOMPARE(**back, *fresh(m_path, false));
    }

    // Rows whose identifiers do not follow the table's own order: the descending read is not
    // the ascending one reversed, nor the other way round, so each order is read.
    void an_order_the_identifiers_do_not_follow() {
        std::remove(m_path.c_str());
        {
            Database db(m_path);
            db.execute("CREATE TABLE employees ([employee_id] INTEGER, [employee_name] TEXT);");
            db.execute("INSERT INTO employees VALUES (5, 'e'), (3, 'c'), (9, 'i'), (7, 'g');");
            db.commit();
        }
        for (bool first : {false, true}) {
            StoreCache cache;
            const auto kept = Database(m_path, &cache).select_all_kept(first);
            QCOMPARE(**kept, *fresh(m_path, first));
            const auto other = Database(m_path, &cache).select_all_kept(!first);
            QVERIFY(!(*other)->shares_values_with(**kept));
            QCOMPARE(**other, *fresh(m_path, !first));
            QCOMPARE(Database(m_path, &cache).select(9), Database(m_path).select(9));
        }
    }

    // A delete of the program's own is applied to the kept rows, which still tell the next
    // change by another connection.
    void own_delete_is_applied() {
        for (bool reverse : {false, true}) {
            StoreCache cache;
            const auto before = Database(m_path, &cache).select_all_kept(reverse);
            QVERIFY(before);
            {
                TraceCapture trace;
                QCOMPARE(Database(m_path, &cache).delete_entry(reverse ? 12 : 4), Outcome::Done);
                QCOMPARE(test::lines_of(trace), QStringList{"Successfully removed entry"});
            }
            const auto after = Database(m_path, &cache).select_all_kept(reverse);
            QVERIFY(after);
            QVERIFY((*after)->shares_values_with(**before));
            QCOMPARE(**after, *fresh(m_path, reverse));
            QCOMPARE((*after)->size(), (*before)->size() - 1);

            other_writes(m_path,
                         reverse ? "UPDATE employees SET skills = 'Later' WHERE employee_id = 9;"
                                 : "UPDATE employees SET skills = 'Sooner' WHERE employee_id = 9;");
            const auto later = Database(m_path, &cache).select_all_kept(reverse);
            QVERIFY(!(*later)->shares_values_with(**before));
            QCOMPARE(**later, *fresh(m_path, reverse));
        }
    }

    // Where more than the deleted row may have changed, the rows are read again.
    void own_delete_that_cannot_be_applied_data() {
        QTest::addColumn<QStringList>("setup");
        QTest::newRow("a trigger changes another row")
            << QStringList{"CREATE TRIGGER t AFTER DELETE ON employees BEGIN "
                           "UPDATE employees SET skills = 'told' WHERE employee_id = 1; END;"};
        QTest::newRow("a trigger changes another table")
            << QStringList{"CREATE TABLE log (id INTEGER);",
                           "CREATE TRIGGER t AFTER DELETE ON employees "
                           "BEGIN INSERT INTO log VALUES (old.employee_id); END;"};
        QTest::newRow("a write-ahead log") << QStringList{"PRAGMA journal_mode = WAL;"};
    }
    void own_delete_that_cannot_be_applied() {
        QFETCH(QStringList, setup);
        {
            Database db(m_path);
            for (const QString& sql : setup)
                db.execute(sql.toStdString());
        }
        StoreCache cache;
        const auto before = Database(m_path, &cache).select_all_kept(false);
        QVERIFY(before);
        {
            TraceCapture quiet;
            QCOMPARE(Database(m_path, &cache).delete_entry(6), Outcome::Done);
        }
        const auto after = Database(m_path, &cache).select_all_kept(false);
        QVERIFY(after);
        QVERIFY(!(*after)->shares_values_with(**before));
        QCOMPARE(**after, *fresh(m_path, false));
    }

    void lookups_by_identifier() {
        StoreCache cache;
        for (bool reverse : {false, true}) {
            QVERIFY(Database(m_path, &cache).select_all_kept(reverse));
            for (std::int64_t id : {1, 2, 11, 20, 21, -1}) {
                TraceCapture kept_trace;
                const auto kept = Database(m_path, &cache).select(id);
                const QStringList kept_lines = test::lines_of(kept_trace);
                TraceCapture read_trace;
                const auto read = Database(m_path).select(id);
                QCOMPARE(kept, read);
                QCOMPARE(kept_lines, test::lines_of(read_trace));
            }
            other_writes(m_path, "UPDATE employees SET skills = 'New' WHERE employee_id = 11;");
            QCOMPARE(Database(m_path, &cache).select(11), Database(m_path).select(11));
        }
    }

    // Whether the kept rows hold every identifier of a range, and only while the store holds
    // them: the store holds the administrator (1) and employees 2 to 20.
    void kept_rows_hold_a_range_of_identifiers_data() {
        QTest::addColumn<std::int64_t>("first");
        QTest::addColumn<std::int64_t>("last");
        QTest::addColumn<bool>("held");
        QTest::newRow("every stored one") << std::int64_t{1} << std::int64_t{20} << true;
        QTest::newRow("one") << std::int64_t{11} << std::int64_t{11} << true;
        QTest::newRow("one past the last") << std::int64_t{2} << std::int64_t{21} << false;
        QTest::newRow("one before the first") << std::int64_t{0} << std::int64_t{5} << false;
        QTest::newRow("none stored") << std::int64_t{30} << std::int64_t{40} << false;
    }
    void kept_rows_hold_a_range_of_identifiers() {
        QFETCH(std::int64_t, first);
        QFETCH(std::int64_t, last);
        QFETCH(bool, held);
        StoreCache cache;
        QVERIFY(!cache.holds_ids(m_path, first, last));
        for (bool reverse : {false, true}) {
            QVERIFY(Database(m_path, &cache).select_all_kept(reverse));
            QCOMPARE(cache.holds_ids(m_path, first, last), held);
        }
        // Another program's delete in the range: the store must be read again.
        other_writes(m_path, "DELETE FROM employees WHERE employee_id = 11;");
        QVERIFY(!cache.holds_ids(m_path, 1, 20));
        QVERIFY(Database(m_path, &cache).select_all_kept(false));
        QVERIFY(!cache.holds_ids(m_path, 1, 20));
        QCOMPARE(cache.holds_ids(m_path, 12, 20), true);
    }

    // A closed store object fails as it would without a cache.
    void a_closed_store_reads_nothing() {
        StoreCache cache;
        QVERIFY(Database(m_path, &cache).select_all_kept(false));
        Database closed(m_path, &cache);
        closed.close();
        TraceCapture trace;
        QVERIFY(!closed.kept_rows(false));
        QVERIFY(!closed.select_all_kept(false));
        QVERIFY(!closed.select(3));
        QCOMPARE(test::lines_of(trace),
                 (QStringList{"Something went wrong getting all employees from database " +
                                  QString::fromStdString(std::string(Database::kClosedText)),
                              "Something went wrong retrieving employee data " +
                                  QString::fromStdString(std::string(Database::kClosedText))}));
    }

    // Whether a state stands for its file depends on how long ago the file last changed.
    void a_state_settles_after_a_step_of_the_clock() {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const std::int64_t ns = std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
        StoreState state;
        state.modified_ns = state.changed_ns = ns - 10'000'000'000 + 1;
        QVERIFY(StoreWatch::settled(state));
        state.modified_ns = state.changed_ns = ns + 10'000'000'000 + 1;
        QVERIFY(!StoreWatch::settled(state));
        QVERIFY(!StoreWatch::wait_until_settled(state));
        // Whole seconds: a change within the last second may have the same stamp as this one.
        state.modified_ns = state.changed_ns = std::int64_t(now.tv_sec) * 1'000'000'000;
        QVERIFY(!StoreWatch::settled(state));
        state.modified_ns = state.changed_ns = std::int64_t(now.tv_sec - 10) * 1'000'000'000;
        QVERIFY(StoreWatch::settled(state));
    }
};

QTEST_APPLESS_MAIN(TestStoreCache)
#include "test_store_cache.moc"
