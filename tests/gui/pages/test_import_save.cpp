// The import page saving: the highlighted rows or all, a record that lacks a field, progress,
// Cancel, and records the store refuses.

#include "support/core/file_size_limit.h"
#include "support/gui_harness.h"
#include "support/import_page_fixtures.h"
#include "support/list_page_fixtures.h"
#include "support/record_fixtures.h"

#include "gui/pages/import_data_page.h"
#include "gui/pages/query_page.h"
#include "gui/widgets/preview_view.h"
#include "gui/widgets/record_table_model.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace qm;
using namespace qm::gui;
using namespace qm::test::import;
using qm::test::employee;
using qm::test::Harness;

// Saves previewed files into a store and compares the stored rows and the console lines with the
// records that went into the file. Each test starts with a fresh harness, whose store already
// holds one row, which is why counts and lists of identifiers allow for one more. Pressing Save
// returns when the save is over, so the tests of the progress dialog watch it from a timer that
// fires while the save runs. Stores that fail are made with a limit on file size, held in a block
// of its own so that it ends before the store is read back or saved to again.
class TestImportSave : public QObject {
    Q_OBJECT

private slots:
    void save_adds_the_highlighted_rows_or_all_data() {
        QTest::addColumn<QList<int>>("clicks"); // rows clicked, the second on with Control
        QTest::addColumn<bool>("leave");        // the pointer leaves the file area before Save
        QTest::addColumn<QList<qint64>>("saved");
        QTest::addColumn<QString>("line");
        QTest::newRow("nothing clicked")
            << QList<int>{} << false << QList<qint64>{101, 102, 103, 104} << "INSERTING...";
        QTest::newRow("one row") << QList<int>{2} << false << QList<qint64>{103}
                                 << "INSERTING SELECTION...";
        // The rows are clicked from the bottom up but expected as 101, then 104: the save follows
        // the order of the file, not that of the clicks.
        QTest::newRow("two rows") << QList<int>{3, 0} << false << QList<qint64>{101, 104}
                                  << "INSERTING SELECTION...";
        QTest::newRow("rows, then leaving")
            << QList<int>{3, 0} << true << QList<qint64>{101, 102, 103, 104} << "INSERTING...";
    }
    void save_adds_the_highlighted_rows_or_all() {
        QFETCH(QList<int>, clicks);
        QFETCH(bool, leave);
        QFETCH(QList<qint64>, saved);
        QFETCH(QString, line);
        ImportFixture f;
        f.select_records("rows.dat", numbered(4));
        // The first click is a plain one and starts the selection; those after it add to it with
        // Control.
        for (int i = 0; i < clicks.size(); ++i)
            f.click_row(clicks[i], i ? Qt::ControlModifier : Qt::NoModifier);
        if (leave) {
            QTest::mouseMove(f.page()->preview()->viewport(), f.row_point(0));
            QTest::mouseMove(&f.harness().window(), QPoint(5, 5));
        }
        TraceCapture trace;
        f.press_save();
        QCOMPARE(test::stored_ids(f.harness()), with_admin(saved));
        QStringList expected;
        // A stored record writes three lines in this order, with the line that names the record
        // last, after the database is closed. For 103 alone that line is "INSERTING SELECTION..."
        // followed by the record's description.
        for (qint64 id : saved) {
            expected << "Inserted into employee database successfully"
                     << "Database closed successfully."
                     << line + " " + QString::fromStdString(describe(employee(id)));
        }
        QStringList lines = test::lines_of(trace);
        // Lines about the selection are taken out, so that the exact comparison below covers the
        // saving alone.
        lines.removeIf([](const QString& l) {
            return l.startsWith("SELECTED") || l.startsWith("SELECTIONS") || l.startsWith("DICT");
        });
        QCOMPARE(lines, expected);
        QVERIFY(!test::any_line_contains(trace, "pw-secret"));
        // The stored rows are the file's, password and all, under their own identifiers.
        const RecordSet rows = test::stored_rows(f.harness());
        // The stored rows are keyed by employee identifier, whereas the file's keys count from 0.
        for (qint64 id : saved)
            QVERIFY(*rows.find(id) == employee(id));

        // Saving again adds nothing: every identifier is stored already.
        f.press_save();
        QCOMPARE(test::stored_rows(f.harness()), rows);
    }

    void saving_stops_at_a_record_that_lacks_a_field_data() {
        QTest::addColumn<bool>("selection");
        QTest::newRow("all") << false;
        QTest::newRow("selection") << true;
    }
    void saving_stops_at_a_record_that_lacks_a_field() {
        QFETCH(bool, selection);
        ImportFixture f;
        EmployeeRecord lacking;
        for (const auto& [field, value] : employee(102))
            if (field != "ssn")
                lacking.set(field, value);
        // The record without its SSN stands between two good ones, which shows both sides of the
        // stop: 101, saved before it, stays in the store, and 103, after it, is not tried.
        f.select_records("lacking.dat",
                         by_keys({{0, employee(101)}, {1, lacking}, {2, employee(103)}}));
        if (selection) {
            f.click_row(0);
            f.click_row(1, Qt::ControlModifier);
            f.click_row(2, Qt::ControlModifier);
            QCOMPARE(f.page()->save_button()->text(), QString("Save Highlighted Rows (3)"));
        }
        TraceCapture trace;
        f.press_save();
        QCOMPARE(test::stored_ids(f.harness()), (QList<qint64>{1, 101}));
        QStringList lines = test::lines_of(trace);
        lines.removeIf([](const QString& l) {
            return l.startsWith("SELECTED") || l.startsWith("SELECTIONS") || l.startsWith("DICT");
        });
        const QString inserting = selection ? "INSERTING SELECTION..." : "INSERTING...";
        // The first three lines are those of 101. The fourth is all that 102 leaves: the database
        // is closed again, with no line for an insertion, and 103 adds nothing.
        QCOMPARE(lines,
                 (QStringList{"Inserted into employee database successfully",
                              "Database closed successfully.",
                              inserting + " " + QString::fromStdString(describe(employee(101))),
                              "Database closed successfully."}));
    }

    // The program takes back its own export: an employee whose skills are NULL is written as
    // an empty value, previewed as an empty cell, and Save All stores the NULL again.
    void own_export_with_null_skills_comes_back() {
        Harness h;
        h.start();
        // The row goes in by SQL before the list page is opened, so the page finds it there and
        // exports it with its NULL.
        test::list::run_sql(h, "INSERT INTO employees VALUES (900, 'Nil Skills', 'pw-900', "
                               "'Clerk', '12-345-6789', '1 Road', 'nil@example.com', "
                               "'(123) 456-7890', NULL)");
        QueryData* list = test::list::sign_in_and_open_page(h);
        QVERIFY(list);
        QTemporaryDir folder;
        const QString file = QDir(folder.path()).filePath("backup.dat");
        h.dialogs().save_answers.push_back(ChooserResult::chosen(file));
        QTest::mouseClick(list->export_button(), Qt::LeftButton);
        QVERIFY(QFileInfo(file).size() > 0);
        // The identifiers are noted while 900 is still stored; they give both the number of rows
        // to expect in the preview and the state that the save must bring back.
        const QList<qint64> exported = test::stored_ids(h);
        // Just this one row is deleted, so on Save All the others meet their own identifiers in
        // the store and 900 is the one to be added.
        test::list::run_sql(h, "DELETE FROM employees WHERE employee_id = 900");

        QTest::mouseClick(list->back_button(), Qt::LeftButton);
        QTest::mouseClick(h.button("Import data"), Qt::LeftButton);
        auto* page = h.page<ImportData>();
        QVERIFY(page);
        h.dialogs().open_answers.push_back(ChooserResult::chosen(file));
        QTest::mouseClick(page->select_file_button(), Qt::LeftButton);
        QCOMPARE(page->model()->rowCount(), int(exported.size()));
        QVERIFY(page->save_button()->isVisible());
        const int last = page->model()->rowCount() - 1;
        QCOMPARE(page->model()->display_text(last, 0), QString("900"));
        QCOMPARE(page->model()->display_text(last, page->model()->columnCount() - 1), QString());

        QTest::mouseClick(page->save_button(), Qt::LeftButton);
        QCOMPARE(test::stored_ids(h), exported);
        const std::optional<EmployeeRecord> back = test::list::stored(h, 900);
        QVERIFY(back);
        // The field itself must be present, as find is dereferenced, and its value must be empty.
        QVERIFY(is_empty(*back->find("skills")));
        QCOMPARE(*back->find("employee_name"), Value(std::string("Nil Skills")));
    }

    void long_save_shows_progress_and_cancel_stops_it() {
        ImportFixture f;
        ImportData* page = f.page();
        // The total is 100 above the page's threshold, which makes the save long enough for the
        // dialog to show and leaves records over when it is cancelled at 100.
        const std::int64_t total = static_cast<std::int64_t>(ImportData::kProgressThreshold) + 100;
        f.select_records("long.dat", numbered(total, 1001));

        // Cancel is pressed once the dialog has counted 100 saved records.
        int cancelled_at = -1;
        QString label;
        Qt::WindowModality modality = Qt::NonModal;
        QTimer watcher;
        // An interval of 0 fires each time the save lets events be handled, so the watcher sees
        // the dialog between records.
        watcher.setInterval(0);
        connect(&watcher, &QTimer::timeout, this, [&] {
            auto* progress = f.harness().window().findChild<QProgressDialog*>();
            // Nothing is done until the dialog is visible and has counted to 100, and a value
            // already noted in cancelled_at keeps Cancel from being pressed twice.
            if (!progress || !progress->isVisible() || cancelled_at >= 0 || progress->value() < 100)
                return;
            // The value, text and modality are read before cancel(), because cancelling resets the
            // dialog.
            cancelled_at = progress->value();
            label = progress->labelText();
            modality = progress->windowModality();
            progress->cancel();
        });
        watcher.start();
        TraceCapture trace;
        f.press_save();
        watcher.stop();
        QCOMPARE(cancelled_at, 100);
        QCOMPARE(label, QString("Saved 100 of %1 Records").arg(total));
        QCOMPARE(modality, Qt::WindowModal);
        // The 100 records stored before Cancel are kept, beside the row the store began with.
        QCOMPARE(test::stored_ids(f.harness()).size(), 1 + 100);
        QCOMPARE(test::count_lines(trace, "INSERTING..."), 100);
        QVERIFY(!f.harness().window().findChild<QProgressDialog*>());

        // Without Cancel every record is saved, those stored already left as they are.
        trace.clear();
        f.press_save();
        QCOMPARE(test::stored_ids(f.harness()).size(), 1 + total);
        // The line is written for a record that is tried, not just for one that is stored: the 100
        // saved earlier are counted again here.
        QCOMPARE(test::count_lines(trace, "INSERTING..."), total);
        QCOMPARE(page->save_button()->text(), QString("Save All"));
    }

    // A store that really fails part-way: a size limit on the files this process writes leaves
    // the growing database a full disk. The dialog counts only the records stored and shows
    // how many failed; the console lines stay as they were.
    void progress_counts_only_the_stored_records() {
        ImportFixture f;
        const std::int64_t total = static_cast<std::int64_t>(ImportData::kProgressThreshold) + 100;
        RecordSet records;
        // Long texts make the database grow quickly: the 64 KiB allowed below hold about 21 texts
        // of 3000 characters (65536 / 3000), far fewer than the records in the file.
        for (std::int64_t i = 0; i < total; ++i)
            records.set(i, employee(2001 + i, {}, std::string(3000, 's')));
        f.select_records("large.dat", records);

        QString label;
        QTimer watcher;
        watcher.setInterval(0);
        connect(&watcher, &QTimer::timeout, this, [&] {
            auto* progress = f.harness().window().findChild<QProgressDialog*>();
            if (progress && progress->isVisible())
                label = progress->labelText();
        });
        watcher.start();
        TraceCapture trace;
        {
            const qint64 size = QFileInfo(f.harness().store().db_path()).size();
            // The limit counts from the size the database has now, so some records fit before the
            // store starts to refuse them. It must be gone by the end of the block, before
            // anything else is written.
            test::FileSizeLimit limit(static_cast<rlim_t>(size + 64 * 1024));
            f.press_save();
        }
        watcher.stop();
        const int stored = int(test::stored_ids(f.harness()).size()) - 1;
        const int failed =
            test::count_lines(trace, "Something went wrong inserting into employee database");
        QVERIFY(stored > 0);
        QVERIFY(failed > 0);
        // Each record ends up either stored or failed, so the two counts, taken from the store and
        // from the console, must add up to the total.
        QCOMPARE(stored + failed, int(total));
        QCOMPARE(label,
                 QString("Saved %1 of %2 Records, %3 failed").arg(stored).arg(total).arg(failed));
        QCOMPARE(test::count_lines(trace, "INSERTING..."), int(total));
        // Once the dialog has gone, the page still says how many failed.
        QVERIFY(!f.harness().window().findChild<QProgressDialog*>());
        QVERIFY(f.page()->save_outcome_label()->isVisible());
        QCOMPARE(f.page()->save_outcome_label()->text(), label);
    }

    // A store that refuses every record (it cannot grow): the page says that none was saved,
    // and a later save in which nothing failed takes the words back.
    void a_save_in_which_every_record_failed_says_so() {
        ImportFixture f;
        RecordSet records;
        for (std::int64_t i = 0; i < 3; ++i)
            records.set(i, employee(2001 + i, {}, std::string(8000, 's')));
        f.select_records("large.dat", records);
        QLabel* outcome = f.page()->save_outcome_label();
        QVERIFY(outcome->isHidden());
        TraceCapture trace;
        {
            const qint64 size = QFileInfo(f.harness().store().db_path()).size();
            // The limit is the present size with nothing to spare, so a text of 8000 characters,
            // which makes the file grow, is refused from the first record on.
            test::FileSizeLimit limit(static_cast<rlim_t>(size));
            f.press_save();
        }
        QCOMPARE(test::stored_ids(f.harness()), with_admin({}));
        QCOMPARE(test::count_lines(trace, "Something went wrong inserting into employee database"),
                 3);
        QCOMPARE(test::count_lines(trace, "INSERTING..."), 3);
        QVERIFY(outcome->isVisible());
        // Plain text keeps the label from reading its words as markup.
        QCOMPARE(outcome->textFormat(), Qt::PlainText);
        QCOMPARE(outcome->text(), QString("Saved 0 of 3 Records, 3 failed"));

        // The limit has ended with its block, so the same three records from the same preview are
        // now stored.
        f.press_save();
        QCOMPARE(test::stored_ids(f.harness()), with_admin({2001, 2002, 2003}));
        QVERIFY(outcome->isHidden());
    }
};

QM_GUI_TEST_MAIN(TestImportSave)
#include "test_import_save.moc"
