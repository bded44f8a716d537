// The employee store against real SQLite files in a temporary folder.

#include "core/store/database.h"
#include "core/trace/console.h"
#include "support/core/file_size_limit.h"
#include "support/core/store_fixtures.h"
#include "support/core/trace_capture.h"
#include "support/core/trace_lines.h"

#include <QProcess>
#include <QtTest>

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

using namespace qm;
using qm::test::admin_source;
using qm::test::kAdmin;
using qm::test::lines_of;

namespace {

// Fills the same nine fields for each record, varying only identifier and name, so it lacks no
// field the store asks for. The password is fixed to "pw", which lets a test find a record again
// by signing in with its name and "pw".
EmployeeRecord employee(std::int64_t id, const std::string& name) {
    return {{"employee_id", id},    {"employee_name", name},
            {"password", "pw"},     {"position", "Clerk"},
            {"ssn", "12-345-6789"}, {"home_address", "1 Road"},
            {"email", "a@b.com"},   {"phone_number", "(123) 456-7890"},
            {"skills", "typing\n"}};
}

// A second connection of its own, to hold locks the store must wait for.
class RawConnection {
public:
    // No busy timeout is set on this connection, so a statement that meets another connection's
    // lock returns its code at once instead of waiting. The tests on locks rely on that.
    explicit RawConnection(const std::string& path) { sqlite3_open(path.c_str(), &m_db); }
    // Closing rolls back a transaction still open, so a test that ends early at a failed check
    // leaves no lock behind.
    ~RawConnection() { sqlite3_close(m_db); }
    // A failed QCOMPARE returns from this helper only: the test is marked as failed, but its
    // caller runs on.
    void exec(const char* sql) { QCOMPARE(run(sql), SQLITE_OK); }
    // The result code, without waiting for a lock another connection holds.
    int run(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

private:
    sqlite3* m_db = nullptr;
};

} // namespace

// Each test works on a store file of its own, reached through m_path. A change closes the
// connection of the Database object that made it, so the tests open a new short-lived object for
// nearly every step and read results back through another one. Where printed lines are compared,
// the place of the TraceCapture matters: made before prepare() it also collects the set-up lines,
// made after it only those of the step under test.
class TestDatabase : public QObject {
    Q_OBJECT

    std::optional<test::TempStore> m_store;
    // Path of the file in m_store, set by init(); it is stale once m_store is replaced.
    std::string m_path;

    // A store with its table and administrator row.
    void prepare() {
        // Can be called again on a store that already has its table: the administrator row is then
        // added only if it is gone.
        Database db(m_path);
        db.create(admin_source());
    }
    // Empty when the read fails, so a caller that dereferences the result at once counts on a
    // readable store.
    std::optional<RecordSet> all(bool reverse = false) {
        return Database(m_path).select_all(reverse);
    }
    // The outcome is dropped here; tests about the outcome itself call Database::insert directly.
    // The record's own identifier is kept, unlike with the insert that takes a leading {}.
    void insert(const EmployeeRecord& r) { Database(m_path).insert(r); }

private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // what an earlier one stored. emplace() destroys the previous temporary store before it makes
    // the next.
    void init() {
        m_store.emplace();
        m_path = m_store->path();
    }

    void create_makes_table_and_admin_row() {
        TraceCapture trace;
        prepare();
        // The order is part of the check: the row is reported first, then the closing of the
        // connection, and the table's own success line comes last.
        QCOMPARE(lines_of(trace),
                 (QStringList{"Created admin successfully", "Database closed successfully.",
                              "Database created successfully"}));
        auto admin = Database(m_path).select(1);
        QVERIFY(admin);
        // Only the password and the e-mail come from the credentials passed in. The other values
        // are the store's own, so a change to them there has to be repeated here.
        const EmployeeRecord expected{{"employee_id", std::int64_t{1}},
                                      {"employee_name", "admin"},
                                      {"password", kAdmin.password},
                                      {"position", "admin"},
                                      {"ssn", "00-000-0000"},
                                      {"home_address", "123 Quillmere"},
                                      {"email", kAdmin.email},
                                      {"phone_number", "(123)-456-7891"},
                                      {"skills", "admin\n"}};
        QVERIFY(*admin == expected);
    }

    void create_again_changes_nothing() {
        prepare();
        {
            // The block ends this connection before create() runs again. The commit is needed
            // because a change made through execute() is discarded when the connection closes
            // without one.
            Database db(m_path);
            db.execute("UPDATE employees SET [password]='changed' WHERE [employee_id]=1;");
            db.commit();
        }
        TraceCapture trace;
        int asked = 0;
        // Counts how often the credentials are asked for. With the administrator row present the
        // count must stay 0, though the usual three lines are still printed.
        Database(m_path).create([&] {
            ++asked;
            return std::optional<AdminCredentials>(kAdmin);
        });
        QCOMPARE(lines_of(trace).size(), 3);
        QCOMPARE(asked, 0);
        // A second create() that wrote the row anew would bring back the configured password;
        // "changed" shows that the row was left alone.
        QCOMPARE(display_text(*Database(m_path).select(1)->find("password")),
                 std::string("changed"));
        QCOMPARE(all()->size(), std::size_t{1});
    }

    // The table outlives the deletion, so this covers create() adding the row to an existing
    // table, while the first test covers a new file.
    void deleted_admin_comes_back() {
        prepare();
        Database(m_path).delete_entry(1);
        QVERIFY(!Database(m_path).select(1));
        prepare();
        QVERIFY(Database(m_path).validate_login("admin", kAdmin.password));
    }

    void admin_without_configured_password_is_not_inserted() {
        TraceCapture trace;
        // An empty optional stands for no configured password. The table is still made and the
        // connection closed; only the row is left out, as the three lines and the empty select
        // show.
        Database(m_path).create([] { return std::optional<AdminCredentials>(); });
        const QStringList lines = lines_of(trace);
        QCOMPARE(lines.size(), 3);
        // Only the start is compared, since the reason follows it on the same line.
        QVERIFY(lines[0].startsWith("Something went wrong creating admin "));
        QCOMPARE(lines[1], QString("Database closed successfully."));
        QCOMPARE(lines[2], QString("Database created successfully"));
        QVERIFY(!Database(m_path).select(1));
    }

    void validate_login_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("signs_in");
        QTest::newRow("right pair") << "admin" << QString::fromStdString(kAdmin.password) << true;
        QTest::newRow("password in other case")
            << "admin" << QString::fromStdString(kAdmin.password).toUpper() << false;
        // Names are compared exactly: a space at the end is not trimmed away.
        QTest::newRow("name with a trailing space")
            << "admin " << QString::fromStdString(kAdmin.password) << false;
        // Refused only because no row holds an empty pair; a later test stores such a row and
        // signs in with it.
        QTest::newRow("empty pair, no such row") << ""
                                                 << "" << false;
        // Pasted into the SQL text, this name would close the quote and comment out the password
        // condition. As a plain value it matches no row.
        QTest::newRow("quote injection") << "admin' --"
                                         << "x' OR '1'='1" << false;
    }
    void validate_login() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, signs_in);
        prepare();
        TraceCapture trace;
        // Kept in a variable because user_info() is asked of the same object that signed in.
        Database db(m_path);
        auto record = db.validate_login(name.toStdString(), password.toStdString());
        QCOMPARE(record.has_value(), signs_in);
        if (signs_in) {
            QCOMPARE(display_text(*record->find("employee_name")), name.toStdString());
            QVERIFY(db.user_info() == *record);
            QVERIFY(trace.lines().empty());
        } else {
            QCOMPARE(lines_of(trace),
                     QStringList{"Something went wrong, either username or password is incorrect"});
        }
    }

    // Counterpart of the "empty pair" row above: empty entries are compared like any others, so
    // they match a row whose name and password are both empty.
    void empty_stored_pair_signs_in_with_empty_entries() {
        prepare();
        EmployeeRecord blank = employee(7, "");
        blank.set("password", std::string());
        insert(blank);
        auto record = Database(m_path).validate_login("", "");
        QVERIFY(record);
        QCOMPARE(std::get<std::int64_t>(*record->find("employee_id")), std::int64_t{7});
    }

    void values_with_quotes_round_trip_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("single quote") << "O'Brien";
        QTest::newRow("double quote") << "say \"hi\"";
        QTest::newRow("semicolon and SQL") << "x'); DROP TABLE employees; --";
        QTest::newRow("non-ASCII") << "Zoë Åström 山田";
    }
    void values_with_quotes_round_trip() {
        QFETCH(QString, value);
        prepare();
        const std::string v = value.toStdString();
        // Identifier 0 is only a placeholder, as the table assigns the real one. The row is
        // therefore looked up by its name, the value under test, and the password "pw" that
        // employee() sets.
        EmployeeRecord named = employee(0, v);
        named.set("skills", v);
        QCOMPARE(Database(m_path).insert({}, named), Outcome::Done);
        auto stored = Database(m_path).validate_login(v, "pw");
        QVERIFY(stored);
        QCOMPARE(display_text(*stored->find("skills")), v);
        EmployeeRecord changed = *stored;
        // Sends the value through update as well, so insert, sign-in and update each have to carry
        // it unchanged.
        changed.set("position", v);
        QCOMPARE(Database(m_path).update(changed), Outcome::Done);
        auto again = Database(m_path).select(std::get<std::int64_t>(*stored->find("employee_id")));
        QCOMPARE(display_text(*again->find("position")), v);
        // The administrator and the one new row make two: the value neither ended the statement
        // early nor harmed the table.
        QCOMPARE(all()->size(), std::size_t{2});
    }

    void select_all_orders() {
        prepare();
        insert(employee(2, "b"));
        insert(employee(503, "c"));
        // Collects the keys in the order of iteration, which is what the two comparisons below are
        // about.
        auto keys = [](const RecordSet& rs) {
            QList<qint64> k;
            for (const auto& [key, r] : rs)
                k << key;
            return k;
        };
        QCOMPARE(keys(*all(false)), (QList<qint64>{1, 2, 503}));
        QCOMPARE(keys(*all(true)), (QList<qint64>{503, 2, 1}));
        // The set is held in a variable because first refers into it; taken from a temporary, the
        // reference would dangle on the next line.
        const auto records = all();
        const auto& first = records->front().second;
        QStringList fields;
        for (const auto& [name, v] : first)
            fields << QString::fromStdString(name);
        // Checked before the loop, since a failed QCOMPARE returns and so keeps the indexing below
        // within the list.
        QCOMPARE(fields.size(), 9);
        for (int i = 0; i < 9; ++i)
            QCOMPARE(fields[i], QString::fromUtf8(kColumns[i].data(), int(kColumns[i].size())));
    }

    // Done and the success line mean here that the statement ran, not that a row was added: with
    // identifier 5 taken, the stored row keeps the name "first".
    void insert_with_existing_id_changes_nothing() {
        prepare();
        insert(employee(5, "first"));
        TraceCapture trace;
        QCOMPARE(Database(m_path).insert(employee(5, "second")), Outcome::Done);
        QCOMPARE(lines_of(trace), (QStringList{"Inserted into employee database successfully",
                                               "Database closed successfully."}));
        QCOMPARE(display_text(*Database(m_path).select(5)->find("employee_name")),
                 std::string("first"));
    }

    void named_insert_assigns_next_ever_used_id_data() {
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<QList<qint64>>("deleted");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("after 502") << QList<qint64>{2, 502} << QList<qint64>{} << qint64(503);
        // The largest identifier left is 2, yet 503 is expected: the next one follows the largest
        // ever used, so a deleted employee's identifier is not handed out again.
        QTest::newRow("after deleting the largest")
            << QList<qint64>{2, 502} << QList<qint64>{502} << qint64(503);
        QTest::newRow("after 900 by identifier")
            << QList<qint64>{2, 900} << QList<qint64>{} << qint64(901);
    }
    void named_insert_assigns_next_ever_used_id() {
        QFETCH(QList<qint64>, ids);
        QFETCH(QList<qint64>, deleted);
        QFETCH(qint64, expected);
        prepare();
        for (auto id : ids)
            insert(employee(id, "x"));
        for (auto id : deleted)
            Database(m_path).delete_entry(id);
        // The form passes employee_id 0; the table assigns the identifier.
        QCOMPARE(Database(m_path).insert({}, employee(0, "new")), Outcome::Done);
        // Shows that the 0 in the record was not stored as an identifier.
        QVERIFY(!Database(m_path).select(0));
        auto stored = Database(m_path).select(expected);
        QVERIFY(stored);
        QCOMPARE(display_text(*stored->find("employee_name")), std::string("new"));
    }

    void select_of_unknown_id_prints_nothing() {
        prepare();
        TraceCapture trace;
        QVERIFY(!Database(m_path).select(42));
        QVERIFY(trace.lines().empty());
    }

    void select_prints_record_without_password() {
        prepare();
        TraceCapture trace;
        QVERIFY(Database(m_path).select(1));
        QCOMPARE(trace.lines().size(), std::size_t{1});
        // Finding the e-mail proves that the line really carries the record; without it the two
        // checks for a missing password could pass on an unrelated line.
        QVERIFY(trace.lines()[0].find("admin@example.test") != std::string::npos);
        QVERIFY(trace.lines()[0].find(kAdmin.password) == std::string::npos);
        QVERIFY(trace.lines()[0].find("password") == std::string::npos);
    }

    // SQLite takes column names in any ASCII case, so a table made by hand with [Password] works
    // with every statement of the store; its password column is still the one kept hidden, and
    // every column is known by the program's name for it.
    void columns_named_in_other_cases_are_the_known_columns() {
        // Besides the changed cases, the table has a column the program does not know, [Notes], to
        // show that such a column is kept too.
        const QString sql =
            "CREATE TABLE employees ([Employee_ID] INTEGER PRIMARY KEY AUTOINCREMENT, "
            "[EMPLOYEE_NAME] TEXT, [Password] TEXT, [Position] TEXT, [SSN] TEXT, "
            "[Home_Address] TEXT, [eMail] TEXT, [PHONE_number] TEXT, [Skills] TEXT, [Notes] TEXT);"
            "INSERT INTO employees VALUES (1, 'admin', 'Sekr1t-pw', 'admin', '00-000-0000', "
            "'123 Quillmere', 'a@b.c', '(123)-456-7891', 'admin', 'kept');";
        QProcess shell;
        // The table is made by the sqlite3 shell before the store first opens the file, so
        // create() meets a table that is already there with row 1 in it. The test needs that
        // program on the path.
        shell.start("sqlite3", {"-batch", m_store->db_path(), sql});
        QVERIFY2(shell.waitForFinished(30000), "the sqlite3 shell did not finish");
        // Compared before the exit code so that an SQL error shows its text in the failure
        // message.
        QCOMPARE(shell.readAllStandardError(), QByteArray());
        QCOMPARE(shell.exitCode(), 0);

        TraceCapture trace;
        Database(m_path).create(admin_source());
        const auto admin = Database(m_path).validate_login("admin", "Sekr1t-pw");
        QVERIFY(admin);
        QVERIFY(Database(m_path).select(1));
        // The last line so far is the record printed by select(1).
        QCOMPARE(trace.lines().back().find("Sekr1t-pw"), std::string::npos);
        std::vector<std::string> fields;
        for (const auto& [name, value] : *admin)
            fields.push_back(name);
        std::vector<std::string> expected(kColumns.begin(), kColumns.end());
        // The unknown column comes after the known ones and keeps the spelling of the table.
        expected.push_back("Notes");
        QCOMPARE(fields, expected);

        auto rows = all();
        QVERIFY(rows && rows->size() == 1);
        // This record still carries Notes, so the update also shows that an additional field does
        // not make it fail.
        EmployeeRecord changed = *rows->find(1);
        changed.set("position", std::string("Chief"));
        QCOMPARE(Database(m_path).update(changed), Outcome::Done);
        QCOMPARE(field_text(*Database(m_path).select(1), "position"),
                 std::optional<std::string>("Chief"));
        // Goes over the lines of all steps, including the one in which update prints the record.
        for (const std::string& line : trace.lines())
            QVERIFY2(line.find("Sekr1t-pw") == std::string::npos, line.c_str());
    }

    void change_lines_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("delete") << "delete" << QStringList{"Successfully removed entry"};
        QTest::newRow("delete of no row")
            << "delete-none" << QStringList{"Successfully removed entry"};
        QTest::newRow("update of no row")
            << "update-none"
            << QStringList{"DATRA", "Updated rows successfully.", "Database closed successfully"};
        QTest::newRow("insert lacking a field")
            << "insert-missing" << QStringList{"Database closed successfully."};
        QTest::newRow("update lacking a field")
            << "update-missing" << QStringList{"DATRA", "Database closed successfully"};
    }
    void change_lines() {
        QFETCH(QString, operation);
        QFETCH(QStringList, lines);
        prepare();
        insert(employee(3, "x"));
        // Names two of the nine fields. Its name "changed" differs from the stored "x", so a
        // partial write to row 3 would show in the last check.
        const EmployeeRecord lacking{{"employee_id", std::int64_t{3}},
                                     {"employee_name", "changed"}};
        TraceCapture trace;
        Database db(m_path);
        Outcome outcome = Outcome::Done;
        if (operation == "delete")
            outcome = db.delete_entry(3);
        else if (operation == "delete-none")
            outcome = db.delete_entry(99);
        else if (operation == "update-none")
            outcome = db.update(employee(99, "ghost"));
        else if (operation == "insert-missing")
            outcome = db.insert(lacking);
        else if (operation == "update-missing")
            outcome = db.update(lacking);
        // The ending of the operation's name picks the expected outcome, so a new data row must
        // follow that naming. Changing or deleting no row counts as Done.
        QCOMPARE(outcome, operation.endsWith("missing") ? Outcome::MissingField : Outcome::Done);
        // Holds for all five operations: the connection is closed after a refused change as well
        // as after a successful one.
        QVERIFY(!db.is_open());
        QStringList got = lines_of(trace);
        // The DATRA line carries the record; compare its first word only.
        for (auto& l : got)
            if (l.startsWith("DATRA "))
                l = "DATRA";
        QCOMPARE(got, lines);
        const bool deleted = operation == "delete";
        QCOMPARE(Database(m_path).select(3).has_value(), !deleted);
        if (!deleted)
            QCOMPARE(display_text(*Database(m_path).select(3)->find("employee_name")),
                     std::string("x"));
    }

    void second_change_through_closed_connection_fails() {
        prepare();
        Database db(m_path);
        // This first insert succeeds and closes the connection. The capture starts after it, so
        // only the four failing calls are counted.
        QCOMPARE(db.insert(employee(4, "a")), Outcome::Done);
        TraceCapture trace;
        QCOMPARE(db.insert(employee(5, "b")), Outcome::DatabaseFailed);
        QCOMPARE(db.update(employee(4, "c")), Outcome::DatabaseFailed);
        QCOMPARE(db.delete_entry(4), Outcome::DatabaseFailed);
        QVERIFY(!db.select_all());
        const QString closed = QString::fromUtf8(Database::kClosedText.data());
        QStringList got = lines_of(trace);
        // Two lines from the insert, three from the update, one from the delete and one from the
        // read make seven; the checks below take them in that order.
        QCOMPARE(got.size(), 7);
        QCOMPARE(got[0], "Something went wrong inserting into employee database " + closed);
        QCOMPARE(got[1], QString("Database closed successfully."));
        QVERIFY(got[2].startsWith("DATRA "));
        QCOMPARE(got[3], "Something went wrong updating employees in database " + closed);
        QCOMPARE(got[4], QString("Database closed successfully"));
        QCOMPARE(got[5], "Database error deleting data " + closed);
        QCOMPARE(got[6], "Something went wrong getting all employees from database " + closed);
        // Row 4 is still there, so the delete did nothing, and row 5 was not stored.
        QVERIFY(Database(m_path).select(4));
        QVERIFY(!Database(m_path).select(5));
    }

    void missing_folder_fails_construction_with_one_line() {
        TraceCapture trace;
        const std::string path = m_store->dir().toStdString() + "/no-such-folder/database.db";
        // The braces matter: as a statement, Database(path) would declare a new variable named
        // path instead of constructing a store from it.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, Database{path});
        QCOMPARE(trace.lines().size(), std::size_t{1});
        QCOMPARE(
            QString::fromStdString(trace.lines()[0]),
            QString("Something went wrong connecting to database. unable to open database file"));
    }

    void file_that_is_not_a_database() {
        {
            // The inner block closes the stream, so the text is on disk before the store opens the
            // file.
            std::ofstream out(m_path);
            out << "this is plain text, not an SQLite file, long enough to have a header......";
        }
        TraceCapture trace;
        // Construction succeeds because SQLite does not read the file's content until a statement
        // needs it; the error therefore appears in create().
        Database db(m_path);
        db.create(admin_source());
        QCOMPARE(lines_of(trace), QStringList{"Database already exists file is not a database"});
        // Unlike a create() that succeeds, this one leaves the connection open.
        QVERIFY(db.is_open());
        trace.clear();
        QVERIFY(!Database(m_path).validate_login("admin", kAdmin.password));
        // The engine's reason follows the usual text, which sets this failure apart from a plain
        // wrong password.
        QCOMPARE(lines_of(trace), QStringList{"Something went wrong, either username or password "
                                              "is incorrect file is not a database"});
    }

    // Another process holding the write lock past the busy wait makes the change fail.
    void locked_database_fails_after_busy_wait() {
        prepare();
        insert(employee(6, "kept"));
        RawConnection other(m_path);
        // EXCLUSIVE takes the lock at once, not at the first write. Locks between two connections
        // of one process work as between two processes.
        other.exec("BEGIN EXCLUSIVE;");
        TraceCapture trace;
        QCOMPARE(Database(m_path).insert(employee(7, "new")), Outcome::DatabaseFailed);
        QCOMPARE(
            lines_of(trace),
            (QStringList{"Something went wrong inserting into employee database database is locked",
                         "Database closed successfully."}));
        // Released before the reads below: under the lock they would fail too, and the missing row
        // 7 would prove nothing.
        other.exec("ROLLBACK;");
        QVERIFY(!Database(m_path).select(7));
        QVERIFY(Database(m_path).select(6));
    }

    // A reader that keeps its lock lets the insert run but makes its commit fail: no success
    // line may be printed for a row that was never stored.
    void failed_commit_is_not_reported_as_success() {
        prepare();
        RawConnection reader(m_path);
        // A plain BEGIN takes no lock; the SELECT takes a shared one, and the open transaction
        // keeps it after the statement is done. A shared lock allows another connection to prepare
        // a write but not to finish it.
        reader.exec("BEGIN; SELECT count(*) FROM employees;");
        TraceCapture trace;
        QCOMPARE(Database(m_path).insert(employee(8, "late")), Outcome::DatabaseFailed);
        QCOMPARE(
            lines_of(trace),
            (QStringList{"Something went wrong inserting into employee database database is locked",
                         "Database closed successfully."}));
        reader.exec("COMMIT;");
        QVERIFY(!Database(m_path).select(8));
    }

    // A lock that is released while the store waits for it lets the change through: the store
    // waits on a busy database instead of failing at once.
    void lock_released_during_the_busy_wait() {
        prepare();
        RawConnection other(m_path);
        other.exec("BEGIN EXCLUSIVE;");
        // Well inside the store's wait, whatever the machine's load.
        std::thread release([&other] {
            // The thread calls run and not exec, so no test macro executes outside the test's own
            // thread.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            other.run("ROLLBACK;");
        });
        TraceCapture trace;
        const Outcome outcome = Database(m_path).insert(employee(7, "waited"));
        // Joined before any check: a failed QCOMPARE returns, and destroying a thread that is
        // still joinable ends the whole program.
        release.join();
        QCOMPARE(outcome, Outcome::Done);
        QCOMPARE(lines_of(trace), (QStringList{"Inserted into employee database successfully",
                                               "Database closed successfully."}));
        QVERIFY(Database(m_path).select(7));
    }

    // A store that cannot be written: a file without write permission (which binds a normal
    // user only), and writes refused by the file-size limit (which binds root too). The change
    // fails with the engine's reason, and the stored rows stay as they were.
    void store_that_cannot_be_written_data() {
        QTest::addColumn<bool>("read_only_file");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only file") << true << "attempt to write a readonly database";
        QTest::newRow("file-size limit of zero") << false << "disk I/O error";
    }
    void store_that_cannot_be_written() {
        QFETCH(bool, read_only_file);
        QFETCH(QString, reason);
        // Skips only the permission row; the other row still runs for root.
        if (read_only_file && geteuid() == 0)
            QSKIP("file permissions do not bind root; the file-size limit row stands for it");
        prepare();
        insert(employee(6, "kept"));
        TraceCapture trace;
        Outcome outcome;
        {
            // Declared inside the block so that the limit object is gone before the outcome is
            // checked and the rows are read. The store is prepared before the block, as it could
            // not be written within it.
            std::optional<test::FileSizeLimit> limit;
            if (read_only_file)
                QFile::setPermissions(QString::fromStdString(m_path), QFileDevice::ReadOwner);
            else
                limit.emplace(0);
            outcome = Database(m_path).insert(employee(9, "x"));
        }
        QCOMPARE(outcome, Outcome::DatabaseFailed);
        QCOMPARE(lines_of(trace),
                 (QStringList{"Something went wrong inserting into employee database " + reason,
                              "Database closed successfully."}));
        QVERIFY(!Database(m_path).select(9));
        QVERIFY(Database(m_path).select(6));
    }

    // Reading keeps no lock once a read is done: a connection that does not wait at all gets
    // the exclusive lock while the reader is still open.
    void reading_leaves_no_lock() {
        prepare();
        Database reader(m_path);
        QVERIFY(reader.select_all());
        QVERIFY(reader.select(1));
        // The premise of the lock check: had the reads closed the connection, getting the lock
        // would say nothing about an open reader.
        QVERIFY(reader.is_open());
        RawConnection other(m_path);
        // A shared lock left by the reader would make this return SQLITE_BUSY at once.
        QCOMPARE(other.run("BEGIN EXCLUSIVE;"), SQLITE_OK);
        other.exec("ROLLBACK;");
        QCOMPARE(Database(m_path).insert(employee(10, "x")), Outcome::Done);
    }

    void closing_without_commit_discards_changes() {
        prepare();
        {
            Database db(m_path);
            // The delete runs, but the block ends without commit(), so closing the connection
            // undoes it and row 1 is found again.
            db.execute("DELETE FROM employees WHERE [employee_id]=?;", {std::int64_t{1}});
        }
        QVERIFY(Database(m_path).select(1));
    }
};

// Sets up a QCoreApplication without a GUI, so the tests need no display.
QTEST_GUILESS_MAIN(TestDatabase)
#include "test_database.moc"
