// Export from the record list page, read back with the codec and imported through the import
// page; and failed exports, which must leave files and buttons as they were.

#include "support/core/file_size_limit.h"
#include "support/gui_harness.h"
#include "support/list_page_fixtures.h"
#include "support/record_fixtures.h"

#include "core/codec/record_file.h"
#include "gui/pages/home_page.h"
#include "gui/pages/import_data_page.h"
#include "gui/pages/query_page.h"
#include "gui/widgets/employee_list_view.h"
#include "support/core/record_set_file.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>

using namespace qm;
using namespace qm::gui;
using qm::test::Harness;

namespace {

// The tests compare the whole captured trace with these texts, so a changed wording or an extra
// traced line makes them fail.
constexpr const char* kWritten = "Exported file successfully";
constexpr const char* kFailed = "Could Not Save File. Try Again.";

// Rows of our own among the seeded ones, so the list has rows enough without the word lists;
// two of them are found by a search for "zephyr".
const std::int64_t kFirstOwn = 700;
// Stores employees 700 to 705. Keys 1 and 4 are set a second time, which gives 701 and 704 the
// names that the search finds; 702 is the row that the UTF-8 test damages by its number.
void store_own_rows(Harness& h) {
    RecordSet own;
    for (std::int64_t i = 0; i < 6; ++i)
        own.set(i, test::employee(kFirstOwn + i));
    own.set(1, test::employee(kFirstOwn + 1, "Quillon Zephyr"));
    own.set(4, test::employee(kFirstOwn + 4, "Mara Zephyrine"));
    test::store_records(h, own);
}

// The records re-keyed by position: 0, 1, 2, ... in their order.
RecordSet by_position(RecordSet records) {
    // The set is taken by value, so emptying it here leaves the caller's own set untouched, and
    // the records can be moved instead of copied.
    auto entries = records.release();
    RecordSet out;
    out.reserve(entries.size());
    std::int64_t pos = 0;
    for (auto& entry : entries)
        out.set(pos++, std::move(entry.second));
    return out;
}

// The stored rows as the list shows them: by position, in the given order.
RecordSet listed(Harness& h, bool reverse) {
    TraceCapture quiet;
    auto store = open_store(h.context());
    // A read that fails gives an empty set, not an error, so callers have to make sure that they
    // got rows.
    return by_position(store->select_all(reverse).value_or(RecordSet{}));
}

// The rows of the list whose searchable fields contain `text` in any mix of capitals.
RecordSet matching(const RecordSet& rows, const QString& text) {
    // Matches keep their position in the full list and are not renumbered: hits at positions 3 and
    // 6 stay under keys 3 and 6, as the export of highlighted rows is expected to write them.
    RecordSet found;
    for (const auto& [position, record] : rows)
        for (std::string_view field : kSearchableFields)
            if (QString::fromStdString(field_text(record, field).value_or(""))
                    .contains(text, Qt::CaseInsensitive)) {
                found.set(position, record);
                // One matching field is enough; a field without text counts as empty and so does
                // not match.
                break;
            }
    return found;
}

// An unreadable file gives an empty set, so a caller must check the size or compare with a set
// known to hold rows.
RecordSet read_back(const QString& path) {
    auto result = record_file::read_file(QFile::encodeName(path).toStdString());
    return result.records.value_or(RecordSet{});
}

// The same records keyed by their identifiers, as the store's full read gives them.
RecordSet by_id(const RecordSet& records) {
    // Each record must hold an integer employee_id, since std::get throws on any other type. The
    // key then no longer depends on where the row stood in the list.
    RecordSet out;
    for (const auto& entry : records)
        out.set(std::get<std::int64_t>(*entry.second.find("employee_id")), entry.second);
    return out;
}

// Imports the file through the import page of a program already signed in: Select File,
// then Save All.
void import_all(Harness& h, const QString& path) {
    auto* home = h.page<Home>();
    // A failing check in a helper returns from the helper alone; the calling test goes on, though
    // it is already marked as failed.
    QVERIFY(home);
    QTest::mouseClick(home->import_button(), Qt::LeftButton);
    auto* page = h.page<ImportData>();
    QVERIFY(page);
    // The answer is queued before the click because the click itself asks the chooser for a file.
    h.dialogs().open_answers.push_back(ChooserResult::chosen(path));
    QTest::mouseClick(page->select_file_button(), Qt::LeftButton);
    QVERIFY(page->save_button()->isVisible());
    QCOMPARE(page->save_button()->text(), QString("Save All"));
    QTest::mouseClick(page->save_button(), Qt::LeftButton);
    // Going back leaves the program where a second call can again start from the home page.
    QTest::mouseClick(page->back_button(), Qt::LeftButton);
    h.flush();
}

// The list page with our own rows, after a first export of every row to earlier.dat.
struct AfterAnExport {
    // The folder is declared first because the initialiser of the path below uses it; being first,
    // it is also destroyed last, after the harness.
    QTemporaryDir dir;
    QString earlier = QDir(dir.path()).filePath("earlier.dat");
    Harness h;
    // Stays null when signing in or opening the page fails. The constructor then stops early, so
    // each test checks this pointer before using anything else.
    QueryData* page = nullptr;
    QByteArray earlier_bytes;

    explicit AfterAnExport(const test::list::SeededStore& seeded) {
        seeded.copy_into(h);
        h.start();
        // The rows go in before the page is opened, so that the list and the first export include
        // them.
        store_own_rows(h);
        page = test::list::sign_in_and_open_page(h);
        if (!page)
            return;
        h.dialogs().save_answers.push_back(ChooserResult::chosen(earlier));
        QTest::mouseClick(page->export_button(), Qt::LeftButton);
        // Kept to show later that a failed export left the file the same byte for byte. Whether
        // this first export worked is not checked here; the tests do that by reading the file
        // back.
        earlier_bytes = test::file_bytes(earlier);
    }
};

} // namespace

// The seeded store is built once and copied into a fresh harness for each test, so changes made by
// one test do not reach the next.
class TestExport : public QObject {
    Q_OBJECT
    test::list::SeededStore m_seeded;

private slots:
    // When this check fails, Qt Test runs none of the test functions.
    void initTestCase() { QVERIFY(m_seeded.seed()); }

    // The last mode is handled by the final else of the test, so a new mode needs its own branch
    // there or it would run as a search.
    void export_then_import_restores_the_rows_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("all") << "all";
        QTest::newRow("all, reversed") << "reversed";
        QTest::newRow("selected fourth row") << "fourth";
        QTest::newRow("highlighted by a search") << "search";
    }
    void export_then_import_restores_the_rows() {
        QFETCH(QString, mode);
        QTemporaryDir dir;
        const QString file = QDir(dir.path()).filePath("export.dat");
        Harness h;
        m_seeded.copy_into(h);
        h.start();
        store_own_rows(h);
        auto* page = test::list::sign_in_and_open_page(h);
        QVERIFY(page);

        RecordSet expected;
        QString button = "Export All";
        if (mode == "all") {
            expected = listed(h, false);
        } else if (mode == "reversed") {
            QTest::mouseClick(page->reverse_button(), Qt::LeftButton);
            expected = listed(h, true);
            // Shows that the order really changed, with the higher identifier first; otherwise
            // this case could pass while repeating the plain one.
            QVERIFY(std::get<std::int64_t>(*expected.front().second.find("employee_id")) >
                    std::get<std::int64_t>(*expected.at_index(1).second.find("employee_id")));
        } else if (mode == "fourth") {
            // Rows count from 0, so 3 is the fourth row, and the file is expected to keep 3 as its
            // key.
            test::list::click_row(page->tree(), 3);
            expected.set(3, listed(h, false).at_index(3).second);
            // What is written is the row as it was when it was clicked.
            EmployeeRecord changed = expected.front().second;
            // The expected record was taken before this change. An export that read the row again
            // from the store would write the new name and fail the comparison.
            changed.set("employee_name", std::string("Renamed Meanwhile"));
            {
                TraceCapture quiet;
                QCOMPARE(open_store(h.context())->update(changed), Outcome::Done);
            }
            button = "Export Selected";
        } else {
            QTest::keyClicks(page->search_entry(), "zephyr");
            expected = matching(listed(h, false), "zephyr");
            // Also proves that no seeded row matches, as our own rows already account for both
            // hits; the button label below contains this count.
            QCOMPARE(expected.size(), std::size_t{2});
            button = "Export All 2 Highlighted";
        }
        QCOMPARE(page->export_button()->text(), button);
        QVERIFY(page->export_button()->isVisible());

        h.dialogs().save_answers.push_back(ChooserResult::chosen(file));
        // Capturing starts just before the click, so the trace holds the lines of the export
        // alone.
        TraceCapture trace;
        QTest::mouseClick(page->export_button(), Qt::LeftButton);
        QCOMPARE(test::lines_of(trace), QStringList{kWritten});
        QVERIFY(!page->export_button()->isVisible());
        const RecordSet written = read_back(file);
        QCOMPARE(written, expected);
        // Without this, a failed read of the store and a failed read of the file would both give
        // empty sets and compare as equal.
        QVERIFY(!expected.empty());
        for (const auto& [key, record] : written) {
            const auto id = std::get<std::int64_t>(*record.find("employee_id"));
            // Compared with the generated password itself, because a file and a store that held
            // the same altered value would still agree with each other.
            if (id >= kFirstOwn)
                QCOMPARE(*field_text(record, "password"), test::password_of(id));
        }

        // Into a store that holds only the administrator: the rows come back under their own
        // identifiers, the real password and SSN included; a second import adds nothing.
        Harness other;
        other.start();
        other.sign_in_as_admin();
        RecordSet want = test::stored_rows(other);
        QCOMPARE(want.size(), std::size_t{1});
        // A row whose identifier is already there is expected to stay as it was. For the search
        // the result is 3 rows: the administrator, 701 and 704.
        for (const auto& entry : by_id(expected))
            if (!want.contains(entry.first))
                want.set(entry.first, entry.second);
        import_all(other, file);
        const RecordSet restored = test::stored_rows(other);
        QCOMPARE(restored.size(), want.size());
        // Equal sizes, and each wanted row found under its identifier, leave no room for extra
        // rows; a mismatch prints the identifier concerned.
        for (const auto& [id, record] : want)
            QVERIFY2(restored.find(id) && *restored.find(id) == record,
                     qPrintable(QString::number(id)));
        import_all(other, file);
        QCOMPARE(test::stored_rows(other), restored);
    }

    void importing_into_the_same_store_adds_nothing() {
        QTemporaryDir dir;
        const QString file = QDir(dir.path()).filePath("same.dat");
        Harness h;
        auto* page = test::list::open_page(h, m_seeded);
        QVERIFY(page);
        h.dialogs().save_answers.push_back(ChooserResult::chosen(file));
        QTest::mouseClick(page->export_button(), Qt::LeftButton);
        const RecordSet before = test::stored_rows(h);
        QCOMPARE(read_back(file).size(), before.size());
        // The import helper begins at the home page, so the list page has to be left first.
        QTest::mouseClick(page->back_button(), Qt::LeftButton);
        TraceCapture trace;
        import_all(h, file);
        // One such line for each stored row shows that the import tried them all, while the
        // unchanged rows below show that nothing was added or altered.
        QCOMPARE(test::count_lines(trace, "INSERTING..."), int(before.size()));
        QCOMPARE(test::stored_rows(h), before);
    }

    // A stored value that is not UTF-8 cannot be written so that the reader takes it back:
    // the export fails with a line naming the employee and field, and the earlier file stays.
    void a_value_that_is_not_utf8_fails_the_export_data() {
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("named");
        // C3 opens a two-byte UTF-8 sequence, but 28 is no continuation byte, which would lie
        // between 80 and BF. SQLite's cast keeps the bytes as they are.
        const QByteArray text = "UPDATE employees SET home_address = CAST(X'C328' AS TEXT) "
                                "WHERE employee_id = 702;";
        // The same rule for a value stored as a blob: the byte FF cannot occur in UTF-8.
        const QByteArray blob = "UPDATE employees SET skills = X'00FF' WHERE employee_id = 702;";
        const QString home = "Cannot export employee 702: its home_address is not UTF-8 text";
        const QString skills = "Cannot export employee 702: its skills is not UTF-8 text";
        QTest::newRow("text, all rows") << text << false << home;
        QTest::newRow("text, the selected row") << text << true << home;
        QTest::newRow("blob, all rows") << blob << false << skills;
    }
    void a_value_that_is_not_utf8_fails_the_export() {
        QFETCH(QByteArray, sql);
        QFETCH(bool, selected);
        QFETCH(QString, named);
        AfterAnExport f(m_seeded);
        Harness& h = f.h;
        QueryData* page = f.page;
        QVERIFY(page);
        // Six rows of our own and at least one seeded row: the earlier file is a good one before
        // the damage is done.
        QVERIFY(read_back(f.earlier).size() >= 7);

        test::list::run_sql(h, std::string_view(sql.constData(), std::size_t(sql.size())));
        // The row is clicked only after the SQL has run, so the selection is made from the damaged
        // value. Its place in the list is looked up by identifier.
        if (selected) {
            const RecordSet rows = listed(h, false);
            for (const auto& [position, record] : rows)
                if (std::get<std::int64_t>(*record.find("employee_id")) == 702)
                    test::list::click_row(page->tree(), int(position));
            QCOMPARE(page->export_button()->text(), QString("Export Selected"));
        } else {
            // A click shows Export again; the pointer leaving the list makes it Export All.
            test::list::click_row(page->tree(), 0);
            page->unfocus_tree();
            QCOMPARE(page->export_button()->text(), QString("Export All"));
        }
        const QString text = page->export_button()->text();
        h.dialogs().save_answers.push_back(ChooserResult::chosen(f.earlier));
        TraceCapture trace;
        QTest::mouseClick(page->export_button(), Qt::LeftButton);
        // The line naming the field comes first, then the general failure line, and nothing else.
        QCOMPARE(test::lines_of(trace), (QStringList{named, kFailed}));
        QCOMPARE(test::file_bytes(f.earlier), f.earlier_bytes);
        // Hidden files are listed too, so a partly written file left beside the earlier one would
        // be noticed.
        QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"earlier.dat"});
        QVERIFY(page->export_button()->isVisible());
        QCOMPARE(page->export_button()->text(), text);
    }

    void a_failed_export_changes_nothing_data() {
        QTest::addColumn<QString>("failure");
        QTest::newRow("chooser cancelled") << "cancel";
        QTest::newRow("chooser failing") << "fail";
        QTest::newRow("folder missing") << "missing folder";
        QTest::newRow("folder in the file's place") << "folder";
        QTest::newRow("write failing part-way over the earlier file") << "part-way";
    }
    void a_failed_export_changes_nothing() {
        QFETCH(QString, failure);
        // An earlier export of every row, then a row selected for the next one.
        AfterAnExport f(m_seeded);
        Harness& h = f.h;
        QueryData* page = f.page;
        QVERIFY(page);
        const QTemporaryDir& dir = f.dir;
        const QString& earlier = f.earlier;
        const QByteArray& earlier_bytes = f.earlier_bytes;
        const QString folder = QDir(dir.path()).filePath("taken.dat");
        // Made after the first export, so the folder listing at the end must show exactly these
        // two entries.
        QVERIFY(QDir(dir.path()).mkdir("taken.dat"));
        QVERIFY(read_back(earlier).size() >= 7);
        test::list::click_row(page->tree(), 2);
        QCOMPARE(page->export_button()->text(), QString("Export Selected"));
        // A copy of what the button would export, compared after the failure to show that the
        // selection survived.
        const std::optional<RecordSet> captured = page->export_records();
        QVERIFY(captured && captured->size() == 1);

        auto& answers = h.dialogs().save_answers;
        if (failure == "cancel")
            answers.push_back(ChooserResult::cancelled());
        else if (failure == "fail")
            answers.push_back(ChooserResult::failed());
        else if (failure == "missing folder")
            answers.push_back(ChooserResult::chosen(QDir(dir.path()).filePath("none/x.dat")));
        else if (failure == "folder")
            answers.push_back(ChooserResult::chosen(folder));
        else
            answers.push_back(ChooserResult::chosen(earlier));
        TraceCapture trace;
        {
            // Holds a limit only in the part-way case. The block ends it right after the click, so
            // that the later export, which must succeed, runs without it.
            std::optional<test::FileSizeLimit> limit;
            if (failure == "part-way")
                limit.emplace(64);
            QTest::mouseClick(page->export_button(), Qt::LeftButton);
        }
        // All five failures give this one line, a cancelled chooser included.
        QCOMPARE(test::lines_of(trace), QStringList{kFailed});
        QCOMPARE(test::file_bytes(earlier), earlier_bytes);
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 (QStringList{"earlier.dat", "taken.dat"}));
        QVERIFY(page->export_button()->isVisible());
        QCOMPARE(page->export_button()->text(), QString("Export Selected"));
        QCOMPARE(page->export_records(), captured);
        QVERIFY(page->delete_button()->isVisible());

        // The same button still writes the captured row once the chooser answers.
        answers.push_back(ChooserResult::chosen(earlier));
        // Drops the failure line, so that the next comparison sees the second export alone.
        trace.clear();
        QTest::mouseClick(page->export_button(), Qt::LeftButton);
        QCOMPARE(test::lines_of(trace), QStringList{kWritten});
        // The single captured row, under its list position, has now replaced the full export in
        // the same file.
        QCOMPARE(read_back(earlier), *captured);
    }
};

// The class is defined in a source file, so the moc output for its Q_OBJECT has to be included
// below it.
QM_GUI_TEST_MAIN(TestExport)
#include "test_export.moc"
