// The import page: the preview, selection and the Save button, and files that fail.

#include "support/gui_harness.h"
#include "support/import_page_fixtures.h"
#include "support/record_fixtures.h"

#include "core/codec/record_file.h"
#include "gui/pages/import_data_page.h"
#include "gui/pages/record_dialog.h"
#include "gui/widgets/line_entry.h"
#include "gui/widgets/path_label.h"
#include "gui/widgets/preview_view.h"
#include "gui/widgets/record_table_model.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

using namespace qm;
using namespace qm::gui;
using namespace qm::test::import;
using qm::test::employee;
using qm::test::Harness;

// Plays a user at the import page: a chooser answer is queued, a file is previewed, rows are
// clicked, and the preview, the Save button, the path label, the console lines and the store are
// compared with what the file held. Each test builds its own ImportFixture, so nothing carries
// over from one test to the next. A TraceCapture starts after the setup, so that the lines it
// holds belong to the steps under test. The kind of a chooser answer travels through a data
// column, which Qt Test keeps in a QVariant, and that needs the metatype declared here, before the
// tests use it.
Q_DECLARE_METATYPE(qm::gui::ChooserResult::Kind)

namespace {

// Whether nothing is drawn inside `cell` but its background.
bool blank(const QImage& image, const QRect& cell) {
    // The edge of the cell is left out, so a grid line or border does not count as drawing: a cell
    // of 125 by 20 pixels is compared over its inner 119 by 16.
    const QRect inner = cell.adjusted(3, 2, -3, -2);
    // The inner corner's colour is the reference, so a cell of one even colour is blank whatever
    // that colour is.
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            if (image.pixel(x, y) != image.pixel(inner.topLeft()))
                return false;
    // A cell at most 6 pixels wide or 4 high leaves no inner pixel to compare and counts as blank
    // too.
    return true;
}

} // namespace

// Qt Test runs the private slots as tests; a slot whose name ends in _data is not a test itself
// but fills the table for the slot of the same name without the ending, which then runs once for
// each row.
class TestImportPage : public QObject {
    Q_OBJECT

private slots:
    void page_is_built_without_a_file() {
        ImportFixture f;
        ImportData* page = f.page();
        QVERIFY(page);
        for (const char* text : {"Select File", "Back", "Log Out"})
            QVERIFY2(f.harness().button(text), text);
        QVERIFY(!page->save_button()->isVisible());
        QCOMPARE(page->save_button()->text(), QString("Save All"));
        QVERIFY(!page->path_label()->isVisible());
        // The columns come from kColumns before any file is chosen, so the empty preview already
        // has its full header.
        QCOMPARE(page->model()->columns(),
                 std::vector<std::string>(kColumns.begin(), kColumns.end()));
        QCOMPARE(page->model()->rowCount(), 0);
        QCOMPARE(page->preview()->selectionMode(), QAbstractItemView::ExtendedSelection);
        // A double click and Save without a file do nothing; Save says why.
        TraceCapture trace;
        page->open_detail();
        page->save_tree(ImportData::SaveScope::All);
        // The whole trace is compared, so this also shows that open_detail wrote no line of its
        // own.
        QCOMPARE(test::lines_of(trace), QStringList{"Nothing saved: no file is chosen."});
        QVERIFY(!page->dialog());
    }

    void preview_shows_the_file_rows() {
        ImportFixture f;
        // As exported from a reversed list: descending identifiers under keys 0, 1, 2.
        RecordSet records = by_keys({{0, employee(503, "Ann", "Manager\nSales")},
                                     {1, employee(2, "Bo", "\nstarts with a break")},
                                     {2, employee(1, "Cy", "single line")}});
        // Key 1 gets a password of three characters, so that its mask of three stars shows that
        // the length of the mask follows the value.
        records.find(1)->set("password", std::string("abc"));
        const QString file = f.select_records("reversed.dat", records);
        ImportData* page = f.page();
        auto& dialogs = f.harness().dialogs();
        QCOMPARE(dialogs.open_titles.back(), QString("Please Select a Valid File to Import"));
        QCOMPARE(dialogs.open_folders.back(), QDir::rootPath());
        QCOMPARE(page->file_name(), file);
        // The rows keep the order of the keys in the file and are not sorted by identifier: 503
        // stays on top and 1 comes last.
        QCOMPARE(f.preview_keys(), (QList<qint64>{0, 1, 2}));
        QCOMPARE(f.cell(0, "employee_id"), QString("503"));
        QCOMPARE(f.cell(2, "employee_id"), QString("1"));
        QCOMPARE(f.cell(1, "password"), QString("***"));
        QCOMPARE(f.cell(0, "password"), QString(int(test::password_of(503).size()), '*'));
        QCOMPARE(f.cell(0, "ssn"), QString("12-345-0503"));
        // A value of several lines is cut at its first break and marked, so "Manager\nSales"
        // becomes "Manager ...". With the break at the very start there is no first line to keep,
        // and the value is shown uncut, as row 1 proves.
        QCOMPARE(f.cell(0, "skills"), QString("Manager ..."));
        QCOMPARE(f.cell(1, "skills"), QString("\nstarts with a break"));
        QCOMPARE(f.cell(2, "skills"), QString("single line"));
        for (int c = 0; c < page->preview()->header()->count(); ++c)
            QCOMPARE(page->preview()->header()->sectionSize(c), 125);
        // The viewport has its final height only after the pending layout events are handled, so
        // they are flushed before measuring.
        Harness::flush();
        // The division drops the remainder: with rows of 20 pixels, a viewport of 600 to 619
        // pixels passes as 30 rows.
        QCOMPARE(page->preview()->viewport()->height() / page->preview()->sizeHintForRow(0), 30);
        QVERIFY(page->save_button()->isVisible());
        QCOMPARE(page->save_button()->text(), QString("Save All"));
        QVERIFY(page->path_label()->isVisible());
        QCOMPARE(page->path_label()->text(), file);
        QCOMPARE(page->model()
                     ->data(page->model()->index(0, 1), Qt::TextAlignmentRole)
                     .value<Qt::Alignment>(),
                 Qt::Alignment(Qt::AlignLeft | Qt::AlignTop));
    }

    // Records after the first may name the store's fields in another order or lack some: each
    // value shows under its own field's column, a missing one as empty, and the masking and
    // shortening follow the field, not the place.
    void preview_finds_each_field_by_name() {
        ImportFixture f;
        const EmployeeRecord first = employee(301, "Ann", "Lead\nTeam");
        // The second one's fields backwards, skills still last as the preview requires of
        // every record; the third one's without its password and SSN.
        const EmployeeRecord second = employee(302, "Bo", "Cook\nChef");
        EmployeeRecord reversed;
        // The test reads i before lowering it, so the body runs from the last index but one down
        // to 0, and the unsigned i never wraps inside it. With nine fields it handles 7 down to 0
        // and leaves out index 8, the skills, which are set after the loop. The record must have
        // at least one field, or the start value itself would wrap.
        for (std::size_t i = second.size() - 1; i-- > 0;)
            reversed.set(second.at_index(i).first, second.at_index(i).second);
        reversed.set("skills", std::string("Cook\nChef"));
        EmployeeRecord lacking;
        // Copying in the record's own order keeps the skills last while the two fields are
        // dropped.
        for (const auto& [field, value] : employee(303, "Cy", "Porter"))
            if (field != "ssn" && field != "password")
                lacking.set(field, value);
        QVERIFY(!f.select_records("mixed.dat", by_keys({{0, first}, {1, reversed}, {2, lacking}}))
                     .isEmpty());
        QCOMPARE(f.preview_keys(), (QList<qint64>{0, 1, 2}));
        QCOMPARE(f.cell(1, "employee_id"), QString("302"));
        QCOMPARE(f.cell(1, "employee_name"), QString("Bo"));
        QCOMPARE(f.cell(1, "password"), QString(int(test::password_of(302).size()), '*'));
        QCOMPARE(f.cell(1, "ssn"), QString("12-345-0302"));
        QCOMPARE(f.cell(1, "skills"), QString("Cook ..."));
        QCOMPARE(f.cell(2, "employee_id"), QString("303"));
        // A null QString equals an empty one, so this accepts an empty cell either way; what it
        // rules out is a mask of stars or a neighbour's value sliding into the gap.
        QCOMPARE(f.cell(2, "password"), QString());
        QCOMPARE(f.cell(2, "ssn"), QString());
        QCOMPARE(f.cell(2, "skills"), QString("Porter"));
        QCOMPARE(f.cell(0, "skills"), QString("Lead ..."));
    }

    // A file of more rows than the preview shows scrolls down, with every column in full view.
    void a_long_file_keeps_every_column_in_view() {
        ImportFixture f;
        // 45 rows are 15 more than fit at once, which forces the vertical scroll bar to appear.
        QVERIFY(!f.select_records("long.dat", numbered(45)).isEmpty());
        QCOMPARE(f.page()->model()->rowCount(), 45);
        Harness::flush();
        PreviewView* preview = f.page()->preview();
        QVERIFY(preview->verticalScrollBar()->isVisible());
        QVERIFY(!preview->horizontalScrollBar()->isVisible());
        // The vertical scroll bar takes its width from the viewport, so what is left beside it
        // must still hold the full length of the header.
        QVERIFY(preview->viewport()->width() >= preview->header()->length());
    }

    // Every row is one line high, whatever its values hold, so the preview shows 30 rows of any
    // file; a value of several lines shows what fits of it, never over the row below.
    void rows_of_any_file_are_one_line_high_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value"); // in every even record; odd records leave it empty
        QTest::newRow("position ending in a line break, as seeded") << "position"
                                                                    << "Clerk\nSenior\n";
        QTest::newRow("address of three lines") << "home_address"
                                                << "1 Road\nTown\nCounty";
        QTest::newRow("skills starting with a line break") << "skills"
                                                           << "\nTyping\nFiling";
    }
    void rows_of_any_file_are_one_line_high() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        ImportFixture f;
        RecordSet records;
        for (std::int64_t i = 0; i < 45; ++i) {
            EmployeeRecord record = employee(101 + i);
            record.set(field.toStdString(), i % 2 ? std::string() : value.toStdString());
            records.set(i, record);
        }
        QVERIFY(!f.select_records("tall.dat", records).isEmpty());
        Harness::flush();
        PreviewView* preview = f.page()->preview();
        // Row 1 has an empty value and so gives the plain height of a line; row 0, with its line
        // breaks, has to match it.
        const int row_height = preview->visualRect(f.page()->model()->index(1, 0)).height();
        QCOMPARE(preview->visualRect(f.page()->model()->index(0, 0)).height(), row_height);
        QCOMPARE(preview->viewport()->height() / row_height, 30);
        // This narrows the check above: with rows of 20 pixels, a point 2 pixels above the bottom
        // lies in row 29 only up to a height of 601, so just 600 and 601 pass both. A larger
        // remainder would show a strip of row 30.
        QCOMPARE(preview->indexAt(QPoint(5, preview->viewport()->height() - 2)).row(), 29);

        const auto& columns = f.page()->model()->columns();
        // The table names a field, and its place among the model's columns is looked up here. The
        // name must be one of them, or the result would be one past the last column and point at
        // no cell.
        const int column = static_cast<int>(
            std::find(columns.begin(), columns.end(), field.toStdString()) - columns.begin());
        // The viewport alone is grabbed because visualRect answers in viewport coordinates; the
        // rectangles then fit the image as long as one screen unit is one image pixel.
        const QImage image = preview->viewport()->grab().toImage();
        // This holds even for "\nTyping\nFiling", whose first line is empty: some of the text must
        // still be drawn within the one line of the cell.
        QVERIFY(!blank(image, preview->visualRect(f.page()->model()->index(0, column))));
        // The value in row 1 is empty, so anything drawn in this cell would have spilled over from
        // row 0.
        QVERIFY(blank(image, preview->visualRect(f.page()->model()->index(1, column))));
    }

    void a_second_choice_failing_leaves_the_page_data() {
        QTest::addColumn<bool>("earlier");             // a good file was previewed first
        QTest::addColumn<ChooserResult::Kind>("kind"); // the second chooser's answer
        QTest::addColumn<QByteArray>("bytes");         // the second file, when chosen
        QTest::addColumn<QList<qint64>>("rows");       // the preview's row identifiers after it
        QTest::addColumn<bool>("save_shown");
        QTest::addColumn<QString>("label");       // "good", or "" for a hidden label
        QTest::addColumn<QString>("file_name");   // "good", "second" or ""
        QTest::addColumn<QList<qint64>>("saved"); // stored by pressing Save, when shown
        QTest::addColumn<QString>("nothing");     // the line that says why Save saved nothing
        using K = ChooserResult::Kind;

        const auto stream = [](const RecordSet& r) {
            return QByteArray::fromStdString(record_file::encode(r));
        };
        // The field that is no column sits in the very first record, so the preview fails before
        // it has a row to show, and the good second record does not appear either.
        EmployeeRecord extra = employee(201);
        extra.set("nickname", std::string("Jo"));
        RecordSet not_a_column = by_keys({{0, extra}, {1, employee(202)}});
        // The number stands in the third of four records, which shows where the preview stops:
        // rows 0 and 1 stay, and the good record under key 3 is not reached.
        EmployeeRecord numeric = employee(203);
        numeric.set("skills", std::int64_t{7});
        RecordSet number_last =
            by_keys({{0, employee(201)}, {1, employee(202)}, {2, numeric}, {3, employee(204)}});
        EmployeeRecord none = employee(202);
        none.set("skills", Value{});
        RecordSet empty_last = by_keys({{0, employee(201)}, {1, none}, {2, employee(203)}});
        const QByteArray garbage("this is not a record file");

        // Cancelling empties the preview and forgets the file, yet the button and the label stay
        // as the first file left them. Pressing Save therefore finds no file and has to say so.
        QTest::newRow("cancelled after a preview")
            << true << K::Cancelled << QByteArray() << QList<qint64>{} << true << "good"
            << "" << QList<qint64>{} << "Nothing saved: no file is chosen.";
        // A chooser that fails differs from one that is cancelled: the earlier file, its rows and
        // its label all stay, and Save still stores 101 to 103.
        QTest::newRow("chooser failing after a preview")
            << true << K::Failed << QByteArray() << QList<qint64>{0, 1, 2} << true << "good"
            << "good" << QList<qint64>{101, 102, 103} << "";
        QTest::newRow("chooser failing first")
            << false << K::Failed << QByteArray() << QList<qint64>{} << false << ""
            << "" << QList<qint64>{} << "";
        // The label and the file name part ways here: the label still shows the earlier file,
        // while file_name already gives the one that could not be read.
        QTest::newRow("unreadable after a preview")
            << true << K::Chosen << garbage << QList<qint64>{} << true << "good"
            << "second" << QList<qint64>{} << "Nothing saved: the file chosen showed no rows.";
        QTest::newRow("unreadable first")
            << false << K::Chosen << garbage << QList<qint64>{} << false << ""
            << "second" << QList<qint64>{} << "";
        QTest::newRow("file without bytes")
            << true << K::Chosen << QByteArray() << QList<qint64>{} << true << "good"
            << "second" << QList<qint64>{} << "Nothing saved: the file chosen showed no rows.";
        QTest::newRow("field not a column first")
            << false << K::Chosen << stream(not_a_column) << QList<qint64>{} << false << ""
            << "second" << QList<qint64>{} << "";
        // Save stays shown under the earlier file's name, but the file it would now read was
        // never previewed: it adds nothing.
        QTest::newRow("field not a column after a preview")
            << true << K::Chosen << stream(not_a_column) << QList<qint64>{} << true << "good"
            << "second" << QList<qint64>{} << "Nothing saved: the file chosen showed no rows.";
        // Rows are shown without a Save button, so a preview that broke off part-way offers
        // nothing to press.
        QTest::newRow("number as last value first")
            << false << K::Chosen << stream(number_last) << QList<qint64>{0, 1} << false << ""
            << "second" << QList<qint64>{} << "";
        // An empty value, as the export writes a stored NULL, is shown as an empty cell.
        QTest::newRow("empty last value after a preview")
            << true << K::Chosen << stream(empty_last) << QList<qint64>{0, 1, 2} << true << "second"
            << "second" << QList<qint64>{201, 202, 203} << "";
        // An encoded set without records is read without failing, unlike a file of no bytes, and
        // the outcome differs: here Save is hidden, there it stays after an earlier preview. The
        // label keeps the earlier name in both.
        QTest::newRow("no records after a preview")
            << true << K::Chosen << stream(RecordSet{}) << QList<qint64>{} << false << "good"
            << "second" << QList<qint64>{} << "";
    }
    void a_second_choice_failing_leaves_the_page() {
        QFETCH(bool, earlier);
        QFETCH(ChooserResult::Kind, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(QList<qint64>, rows);
        QFETCH(bool, save_shown);
        QFETCH(QString, label);
        QFETCH(QString, file_name);
        QFETCH(QList<qint64>, saved);
        QFETCH(QString, nothing);

        ImportFixture f;
        ImportData* page = f.page();
        const QString good = f.path("good.dat");
        const QString second = f.path("second.dat");
        QVERIFY(test::write_record_file(good, numbered(3)));
        if (earlier) {
            f.select(ChooserResult::chosen(good));
            QCOMPARE(f.preview_keys().size(), 3);
        }
        QFile file(second);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing writes out what QFile still buffers; without it the page could read a file that
        // is cut short.
        file.close();

        // Captured from here on, so lines from previewing the first file are not mistaken for
        // those of the second choice.
        TraceCapture trace;
        f.select(kind == ChooserResult::Kind::Chosen   ? ChooserResult::chosen(second)
                 : kind == ChooserResult::Kind::Failed ? ChooserResult::failed()
                                                       : ChooserResult::cancelled());
        // The table is filled before the fixture and its folder exist, so it holds the words
        // "good" and "second", turned into paths here; any other word gives an empty string, which
        // stands for no file.
        const auto named = [&](const QString& which) {
            return which == "good" ? good : which == "second" ? second : QString();
        };
        QCOMPARE(f.preview_keys(), rows);
        QCOMPARE(page->save_button()->isVisible(), save_shown);
        QCOMPARE(page->save_button()->text(), QString("Save All"));
        QCOMPARE(page->path_label()->isVisible(), !label.isEmpty());
        QCOMPARE(page->path_label()->text(), named(label));
        QCOMPARE(page->file_name(), named(file_name));
        // The line has to be absent as well as present: an unreadable file or a cancelled chooser
        // must not write it.
        QCOMPARE(test::lines_of(trace).contains("Something went wrong retrieving file."),
                 kind == ChooserResult::Kind::Failed);

        trace.clear();
        // A hidden button cannot be pressed by a user, so those rows skip the press and expect the
        // store to hold nothing new.
        if (page->save_button()->isVisible())
            f.press_save();
        QCOMPARE(test::stored_ids(f.harness()), with_admin(saved));
        // Saves that succeed write other lines, which are filtered out; an empty `nothing` then
        // demands that no such reason was given.
        const QStringList why = test::lines_of(trace).filter(QRegularExpression("^Nothing saved"));
        QCOMPARE(why, nothing.isEmpty() ? QStringList() : QStringList{nothing});
    }

    void a_vanished_file_makes_clicks_and_saves_do_nothing() {
        ImportFixture f;
        ImportData* page = f.page();
        const QString file = f.select_records("gone.dat", numbered(3));
        f.click_row(0);
        QCOMPARE(page->save_button()->text(), QString("Save Highlighted Row"));
        QVERIFY(QFile::remove(file));

        TraceCapture trace;
        f.click_row(1, Qt::ControlModifier);
        f.click_row(2, Qt::ControlModifier);
        // With the file in place, three selected rows would give "Save Highlighted Rows (3)"; with
        // the file gone, the clicks leave the text as it was.
        QCOMPARE(page->save_button()->text(), QString("Save Highlighted Row"));
        f.press_save();
        f.double_click_row(2);
        QVERIFY(!page->dialog());
        QVERIFY(trace.lines().empty());
        // Saving the selection and saving all rows are separate scopes, so the press is repeated
        // once the selection is given up.
        page->unfocus_tree();
        f.press_save();
        QVERIFY(trace.lines().empty());
        // The preview keeps the rows it read earlier, and the store holds just the identifier 1
        // that it started with.
        QCOMPARE(f.preview_keys(), (QList<qint64>{0, 1, 2}));
        QCOMPARE(test::stored_ids(f.harness()), QList<qint64>{1});
    }

    void save_button_follows_the_selection() {
        ImportFixture f;
        ImportData* page = f.page();
        f.select_records("rows.dat", numbered(8));
        QPushButton* save = page->save_button();

        TraceCapture trace;
        f.click_row(0);
        QCOMPARE(save->text(), QString("Save Highlighted Row"));
        QCOMPARE(page->save_scope(), ImportData::SaveScope::Selection);
        QStringList lines = test::lines_of(trace);
        // A single click writes two lines, the key and the record; the line with the list of keys
        // comes when several rows are selected.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QString("SELECTED 0"));
        QCOMPARE(lines[1], "DICT " + QString::fromStdString(describe(numbered(1))));

        trace.clear();
        f.click_row(2, Qt::ControlModifier);
        f.click_row(4, Qt::ControlModifier);
        QCOMPARE(f.selected_rows(), (QList<int>{0, 2, 4}));
        QCOMPARE(save->text(), QString("Save Highlighted Rows (3)"));
        lines = test::lines_of(trace);
        // Two Control-clicks write three lines each, so 3 to 5 belong to the second click: the
        // keys of all selected rows, the row clicked last, and the records.
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines[3], QString("SELECTIONS [0,2,4]"));
        QCOMPARE(lines[4], QString("SELECTED 4"));
        // The records are listed under their keys, and identifiers start at 101, so keys 0, 2 and
        // 4 hold 101, 103 and 105.
        QVERIFY(lines[5].startsWith("DICT [[0,{\"employee_id\":101"));
        QVERIFY(lines[5].contains("}],[2,{\"employee_id\":103"));
        QVERIFY(lines[5].contains("}],[4,{\"employee_id\":105"));

        f.click_row(5);
        f.click_row(7, Qt::ShiftModifier);
        QCOMPARE(f.selected_rows(), (QList<int>{5, 6, 7}));
        QCOMPARE(save->text(), QString("Save Highlighted Rows (3)"));
        // A Control-click that takes the focus row out of a pair leaves one row selected: the
        // button then names the focus row alone.
        f.click_row(7, Qt::ControlModifier);
        // The selection shrinks from 5, 6, 7 to 5, 6 and then to 5, which was not the row clicked
        // last.
        f.click_row(6, Qt::ControlModifier);
        QCOMPARE(f.selected_rows(), QList<int>{5});
        QCOMPARE(save->text(), QString("Save Highlighted Row"));

        // The pointer leaving the file area clears the selection but keeps the focus row.
        f.click_row(1, Qt::ControlModifier);
        // Row 5 is still selected from the steps above, so adding row 1 makes two.
        QCOMPARE(save->text(), QString("Save Highlighted Rows (2)"));
        // The pointer has to be inside the preview first, or the move to the window's corner would
        // not count as leaving.
        QTest::mouseMove(page->preview()->viewport(), f.row_point(3));
        QTest::mouseMove(&f.harness().window(), QPoint(5, 5));
        QCOMPARE(save->text(), QString("Save All"));
        QCOMPARE(page->save_scope(), ImportData::SaveScope::All);
        QVERIFY(f.selected_rows().isEmpty());
        QCOMPARE(page->preview()->currentIndex().row(), 1);
        QVERIFY(!test::any_line_contains(trace, "pw-secret"));
    }

    void moving_inside_the_file_area_keeps_the_selection() {
        ImportFixture f;
        ImportData* page = f.page();
        f.select_records("rows.dat", numbered(4));
        f.click_row(0);
        f.click_row(1, Qt::ControlModifier);
        QTest::mouseMove(page->preview()->viewport(), f.row_point(3));
        // The two buttons belong to the file area as well: passing over them on the way to Save
        // must not drop the selection, as the window's corner does.
        QTest::mouseMove(page->select_file_button());
        QTest::mouseMove(page->back_button());
        QCOMPARE(page->save_button()->text(), QString("Save Highlighted Rows (2)"));
        QCOMPARE(f.selected_rows(), (QList<int>{0, 1}));
    }

    void double_click_opens_the_row_read_only() {
        ImportFixture f;
        ImportData* page = f.page();
        f.select_records("rows.dat", numbered(3));
        f.double_click_row(1);
        Query* dialog = page->dialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->mode(), Query::Mode::ReadOnly);
        // Row 1 is the second record, 102, and the dialog must hold the whole record, not the
        // masked and shortened text of the cells.
        QVERIFY(dialog->record() == employee(102));
        QCOMPARE(dialog->inputs().name->text(), QString("Employee 102"));
        QVERIFY(dialog->inputs().name->isReadOnly());
        QVERIFY(dialog->inputs().password->isReadOnly());
        dialog->close();
        // Closing may finish in queued events, so these are handled before the page is asked for
        // its dialog again.
        Harness::flush();
        QVERIFY(!page->dialog());
    }
};

// The class above uses Q_OBJECT inside a .cpp file, so the .moc file has to be included after it,
// or its meta-object would be undefined at link time.
QM_GUI_TEST_MAIN(TestImportPage)
#include "test_import_page.moc"
