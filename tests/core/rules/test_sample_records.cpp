// The sample-record seeder on real database files, with the shipped and with small word lists.

#include "core/rules/field_masks.h"
#include "core/rules/sample_records.h"
#include "core/store/database.h"
#include "core/trace/console.h"
#include "support/core/store_fixtures.h"
#include "support/core/trace_capture.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

using namespace qm;

namespace {

// Takes the root from the environment, so the tests read the same lists wherever the binary runs.
// With the variable unset the path is just the relative "txt_files".
std::filesystem::path shipped_lists() {
    return std::filesystem::path(qEnvironmentVariable("QM_SOURCE_ROOT").toStdString()) /
           "txt_files";
}

// Makes exactly count reads, so the result has count entries however long the list is, and callers
// can index it up to count - 1.
std::vector<std::string> lines_of(const std::filesystem::path& file, int count) {
    WordList list(file);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(list.next_line());
    return out;
}

// Binary mode keeps \r and \r\n as given on every platform. The temporary stream closes at the end
// of the statement, so the bytes are on file before a caller starts seeding.
void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// An absent field becomes a visible marker, so a comparison fails with a readable value and an
// absent field is not mistaken for an empty one.
std::string text(const EmployeeRecord& record, std::string_view field) {
    return field_text(record, field).value_or("<missing>");
}

std::u32string u32(const std::string& s) {
    return QString::fromStdString(s).toStdU32String();
}

// Counts whole-line matches only; a line that merely contains the text does not count.
int count_of(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

} // namespace

// initTestCase seeds one store from the shipped lists and keeps both its file and its trace.
// Before each test, init makes a new store with only the administrator; a test then either copies
// the kept file over it or seeds it itself, and reads the result back through all().
class TestSampleRecords : public QObject {
    Q_OBJECT

    std::optional<test::TempStore> m_store;
    // Follows m_store and must be set again whenever that is replaced, since factory(), all() and
    // seed() reach the store through it.
    std::string m_path;
    // One first run on the shipped lists, shared by the tests that only read what it did: each
    // of its 501 inserts is a commit of its own, and those commits are most of this test's time.
    test::TempStore m_first;
    std::vector<std::string> m_first_trace;

    // A database holding only the administrator.
    void fresh_store() {
        // emplace destroys the previous store before building the next, so the path has to be read
        // afterwards.
        m_store.emplace();
        m_path = m_store->path();
        Database(m_path).create(test::admin_source());
    }
    // The path is captured by value, so a factory keeps opening the store it was made for even if
    // m_path changes later.
    StoreFactory factory() {
        return [path = m_path] { return std::make_unique<Database>(path); };
    }
    // Opens its own Database for each call, so tests compare what was written to the file and not
    // state held by the seeder.
    RecordSet all() { return *Database(m_path).select_all(); }

    // The generator starts from a fixed seed, which makes a run repeatable; tests pass different
    // seeds when they need different draws.
    bool seed(const std::filesystem::path& folder, unsigned seed) {
        std::mt19937 random(seed);
        return create_rand_records(folder, factory(), "/src/gui/pages/query_page.cpp", random);
    }

    // Puts a copy of the first run's store in the place of this test's store.
    void take_first_run() {
        // init has already created a database at m_path, so without overwrite_existing the copy
        // would fail.
        std::filesystem::copy_file(m_first.path(), m_path,
                                   std::filesystem::copy_options::overwrite_existing);
    }

private slots:
    // Qt calls this once, before the first init, so it has to make its own store. If a check fails
    // here, Qt runs none of the tests that depend on the kept store.
    void initTestCase() {
        fresh_store();
        TraceCapture trace;
        QVERIFY(seed(shipped_lists(), 1));
        m_first_trace = trace.lines();
        std::filesystem::copy_file(m_path, m_first.path());
    }

    void init() { fresh_store(); }

    void first_run_adds_identifiers_2_to_502() {
        QCOMPARE(m_first_trace.front(), std::string("querydata /src/gui/pages/query_page.cpp"));
        QCOMPARE(count_of(m_first_trace, "Inserted into employee database successfully"), 501);
        QCOMPARE(count_of(m_first_trace, "Database closed successfully."), 501);
        take_first_run();
        const RecordSet records = all();
        QCOMPARE(records.size(), std::size_t{502});
        // Iteration must give 1, 2, 3 and so on without a gap; together with the size check this
        // puts the last key at 502.
        std::int64_t expected = 1;
        for (const auto& [key, record] : records)
            QCOMPARE(key, expected++);
    }

    void records_follow_the_word_lists_and_draw_rules() {
        take_first_run();
        // Each record uses two lines of each list, so 501 records need 1002.
        const auto names = lines_of(shipped_lists() / "names.txt", 1002);
        const auto positions = lines_of(shipped_lists() / "positions.txt", 1002);
        const RecordSet records = all();
        for (std::int64_t id = kFirstSampleId; id <= kLastSampleId; ++id) {
            const EmployeeRecord& r = *records.find(id);
            const auto line = static_cast<std::size_t>(2 * (id - kFirstSampleId));
            QCOMPARE(text(r, "employee_name"), strip(names[line]));
            QCOMPARE(text(r, "position"), positions[line]);
            QCOMPARE(text(r, "skills"), positions[line + 1]);
            // Names are stored stripped but positions keep their line end; this check makes sure
            // the comparison above really covered one.
            QVERIFY(positions[line].ends_with('\n'));

            const std::string email = text(r, "email");
            const std::string prefix = strip(names[line + 1]) + "@";
            QVERIFY2(email.starts_with(prefix) && email.ends_with(".com"), email.c_str());
            const auto part = email.substr(prefix.size(), email.size() - prefix.size() - 4);
            QVERIFY(!part.empty() && part.size() <= 9);

            const std::string password = text(r, "password");
            QVERIFY(password.size() >= 5 && password.size() <= 15);
            const std::string address = text(r, "home_address");
            const auto space = address.find(' ');
            const int house = std::stoi(address.substr(0, space));
            QVERIFY(house >= 1000 && house <= 10000);
            // The address letters are a draw of their own, of the password's length.
            QCOMPARE(address.size() - space - 1, password.size());
            QVERIFY(address.substr(space + 1) != password);
            for (char c : password + address.substr(space + 1) + part)
                QVERIFY(std::isalpha(static_cast<unsigned char>(c)));

            const std::string ssn = text(r, "ssn");
            const std::string phone = text(r, "phone_number");
            QVERIFY2(ssn_well_formed(u32(ssn)), ssn.c_str());
            QVERIFY2(phone_well_formed(u32(phone)), phone.c_str());
            QCOMPARE(ssn.size(), std::size_t{11});
            // Picks the punctuation at indexes 0, 4, 5 and 9, as in "(555) 123-4567".
            QCOMPARE(phone.substr(0, 1) + phone.substr(4, 2) + phone.substr(9, 1),
                     std::string("() -"));
        }
    }

    void second_run_changes_nothing_and_a_deleted_row_comes_back() {
        take_first_run();
        const RecordSet before = all();
        // A different seed from the first run's, so any row written again would show up as a
        // difference.
        QVERIFY(seed(shipped_lists(), 4));
        QVERIFY(all() == before);

        Database(m_path).delete_entry(77);
        QVERIFY(!Database(m_path).select(77));
        // Row 77 is rebuilt from the same list lines, 150 and 151 counted from zero, so its list
        // fields match the old row while seed 5 gives new drawn values.
        QVERIFY(seed(shipped_lists(), 5));
        const RecordSet after = all();
        QCOMPARE(after.size(), std::size_t{502});
        const EmployeeRecord& old_row = *before.find(77);
        const EmployeeRecord& new_row = *after.find(77);
        for (auto field : {"employee_name", "position", "skills"})
            QCOMPARE(text(new_row, field), text(old_row, field));
        for (auto field : {"password", "ssn", "home_address", "email", "phone_number"})
            QVERIFY(text(new_row, field) != text(old_row, field));
    }

    void short_lists_and_line_endings() {
        QTemporaryDir folder;
        const std::filesystem::path path = folder.path().toStdString();
        // Mixes \r\n, a lone \r, \n and a last line without an end. The four names fill two
        // records: Alice Ann with bob, then Carol with Dan.
        write_file(path / "names.txt", "  Alice Ann \r\nbob\rCarol\n\tDan\t");
        write_file(path / "positions.txt", "Clerk\r\nCook\rBaker");
        QVERIFY(seed(path, 6));
        const RecordSet records = all();
        QCOMPARE(records.size(), std::size_t{502});
        auto row = [&](std::int64_t id) { return *records.find(id); };
        QCOMPARE(text(row(2), "employee_name"), std::string("Alice Ann"));
        QVERIFY(text(row(2), "email").starts_with("bob@"));
        QCOMPARE(text(row(2), "position"), std::string("Clerk\n"));
        QCOMPARE(text(row(2), "skills"), std::string("Cook\n"));
        QCOMPARE(text(row(3), "employee_name"), std::string("Carol"));
        QVERIFY(text(row(3), "email").starts_with("Dan@"));
        // The last line has no line end and none is added. The list is then used up, so the skills
        // of the same record are empty.
        QCOMPARE(text(row(3), "position"), std::string("Baker"));
        QCOMPARE(text(row(3), "skills"), std::string());
        // Running out of lines does not stop the seeding: the remaining records are still stored,
        // with empty list fields and an email that starts at the "@".
        for (std::int64_t id = 4; id <= kLastSampleId; ++id) {
            QCOMPARE(text(row(id), "employee_name"), std::string());
            QCOMPARE(text(row(id), "position"), std::string());
            QCOMPARE(text(row(id), "skills"), std::string());
            QVERIFY(text(row(id), "email").starts_with("@"));
            QVERIFY(text(row(id), "email").ends_with(".com"));
        }
    }

    // A list that cannot be opened, or no resource folder at all (lists lying in the working
    // folder are not taken instead): one line says why, and nothing is stored.
    void generates_nothing_data() {
        QTest::addColumn<QStringList>("lists");
        QTest::addColumn<bool>("folder_given");
        QTest::addColumn<QString>("reason");
        QTest::newRow("names only") << QStringList{"names.txt"} << true
                                    << "Cannot open word list <folder>/positions.txt - no sample "
                                       "records generated";
        QTest::newRow("positions only") << QStringList{"positions.txt"} << true
                                        << "Cannot open word list <folder>/names.txt - no sample "
                                           "records generated";
        QTest::newRow("no resource folder")
            << QStringList{"names.txt", "positions.txt"} << false
            << "Cannot open word lists: no resource folder - no sample records generated";
    }
    void generates_nothing() {
        QFETCH(QStringList, lists);
        QFETCH(bool, folder_given);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        const std::filesystem::path path = folder.path().toStdString();
        for (const QString& list : lists)
            write_file(path / list.toStdString(), "Alice\n");
        const auto previous = std::filesystem::current_path();
        // Puts the lists in the working folder, so a fallback to relative paths would find them
        // and the last row would fail.
        std::filesystem::current_path(path);
        TraceCapture trace;
        const bool seeded = seed(folder_given ? path : std::filesystem::path(), 7);
        // Restored before the first check, because a failing QVERIFY returns at once and would
        // leave the process in a folder that is about to be removed.
        std::filesystem::current_path(previous);
        QVERIFY(!seeded);
        // Must come before the index below, which needs a second line to exist.
        QCOMPARE(trace.lines().size(), std::size_t{2});
        QCOMPARE(QString::fromStdString(trace.lines()[1]),
                 QString(reason).replace("<folder>", folder.path()));
        // Only the administrator is left, so no part of the records was stored before the failure.
        QCOMPARE(all().size(), std::size_t{1});
    }
};

QTEST_APPLESS_MAIN(TestSampleRecords)
#include "test_sample_records.moc"
