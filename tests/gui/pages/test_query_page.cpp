// The record list page on a real database: the table, Reverse, Delete and the
// Export and Delete button states, driven by real mouse, key and activation events.

#include "support/gui_harness.h"
#include "support/list_page_fixtures.h"

#include "core/search/search.h"
#include "gui/files/installation.h"
#include "gui/pages/home_page.h"
#include "gui/pages/query_page.h"
#include "gui/pages/record_dialog.h"
#include "gui/widgets/employee_list_view.h"
#include "gui/widgets/highlight_selection.h"
#include "gui/widgets/record_table_model.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>

using namespace qm;
using namespace qm::gui;
using namespace qm::test::list;
using qm::test::Harness;

namespace {

// The first pixel line inside `cell` (its outer pixels left out, where a focus frame may lie)
// that is not one colour across; -1 when none. A selection may shade from top to bottom.
int first_text_line(const QImage& image, const QRect& cell) {
    // For a 125 by 30 cell at the origin this leaves x from 3 to 121 and y from 2 to 27. Each line
    // is compared only with its own rightmost pixel, so a background that changes from line to
    // line is not taken for text.
    const QRect inner = cell.adjusted(3, 2, -3, -2);
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x < inner.right(); ++x)
            if (image.pixel(x, y) != image.pixel(inner.right(), y))
                return y;
    // The caller's lower bound is never negative, so a cell with nothing drawn in it fails there
    // instead of passing as well placed.
    return -1;
}

} // namespace

// Each test builds its own Harness and works on that, while the seeded store is filled once and
// shared. Tests that open the page from it count on 502 rows with identifiers 1 to 502, whatever
// an earlier test deleted, so a test must not change m_seeded itself.
class TestQueryPage : public QObject {
    Q_OBJECT
    SeededStore m_seeded;

private slots:
    // A failure here makes Qt Test skip the test functions, so none of them runs against a
    // half-filled store.
    void initTestCase() { QVERIFY(m_seeded.seed()); }

    // The shared store is the list page's seeding of an empty store: the program's console names
    // the page's source and 501 inserts. The page then shows every row.
    void page_shows_every_stored_row() {
        const QStringList& lines = m_seeded.trace();
        const qsizetype start = lines.indexOf(QRegularExpression("^querydata .*"));
        QVERIFY(start >= 0);
        QVERIFY(lines[start].startsWith("querydata /"));
        QVERIFY(lines[start].endsWith("/src/gui/pages/query_page.cpp"));
        // The table below holds 502 rows, one more than the inserts counted here.
        QCOMPARE(lines.count("Inserted into employee database successfully"), 501);

        Harness h;
        auto* page = open_page(h, m_seeded);
        QVERIFY(page);
        EmployeeListView* tree = page->tree();
        QCOMPARE(page->model()->rowCount(), 502);
        // The first two rows and the last one pin the rule that other tests build on: unreversed,
        // row r shows identifier r + 1, so row 3 is identifier 4.
        for (int row : {0, 1, 501})
            QCOMPARE(id_at(page, row), row + 1);
        QCOMPARE(page->model()->columnCount(), 9);
        for (int c = 0; c < 9; ++c) {
            QCOMPARE(page->model()->headerData(c, Qt::Horizontal).toString().toStdString(),
                     std::string(kColumns[c]));
            QCOMPARE(tree->header()->sectionSize(c), 125);
        }
        QCOMPARE(tree->frameShape(), QFrame::NoFrame);
        QVERIFY(tree->uniformRowHeights());
        QCOMPARE(tree->visualRect(page->model()->index(0, 0)).height(), 30);
        // Twenty rows of 30 pixels fit below the headings, 600 in all, and nine columns of 125
        // make a width of 1125. With 502 rows the rest has to be scrolled to.
        QCOMPARE(tree->height(), tree->header()->height() + 20 * 30);
        QCOMPARE(tree->width(), 9 * 125);
        // No row is current before the first click, which goes with the hidden Delete button
        // checked further down.
        QVERIFY(!tree->currentIndex().isValid());

        // The search row: the entry right of its label, the menu at the far end of that row.
        QLabel* label = nullptr;
        for (auto* l : page->content_frame()->findChildren<QLabel*>())
            if (l->text() == "Search")
                label = l;
        QVERIFY(label);
        QCOMPARE(label->font().pointSize(), 35);
        const QRect entry = page->search_entry()->geometry();
        // The two geometries can be compared only because both widgets have the same parent, and
        // so the same coordinates.
        QCOMPARE(page->search_entry()->parentWidget(), label->parentWidget());
        QVERIFY(entry.left() >= label->geometry().right());
        // The menu's position is mapped into the label's parent before the comparison, so it need
        // not be a direct child of it. mapTo does require that parent to be an ancestor of the
        // menu.
        const QRect menu(page->search_field_menu()->mapTo(label->parentWidget(), QPoint(0, 0)),
                         page->search_field_menu()->size());
        QVERIFY(menu.left() > entry.right());
        QCOMPARE(page->search_field_menu()->count(), 8);
        // Qt uses -1 for no choice: until a field is picked, a search goes over all the searchable
        // fields.
        QCOMPARE(page->search_field_menu()->currentIndex(), -1);
        QCOMPARE(page->search_entry()->font().pointSize(), 25);
        QVERIFY(page->export_button()->isVisible());
        QCOMPARE(page->export_button()->text(), QString("Export All"));
        QVERIFY(!page->delete_button()->isVisible());
        QVERIFY(page->back_button()->isVisible() && page->reverse_button()->isVisible());

        // The page's own scroll bar and the table move together.
        QScrollBar* bar = page->scroll_bar();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->maximum(), tree->verticalScrollBar()->maximum());
        QVERIFY(bar->maximum() > 0);
        // The link is tried in both directions: first the bar moves the table, then the table
        // moves the bar. QScrollBar clamps setValue to its range, so the value 100 also needs a
        // maximum of at least 100.
        bar->setValue(100);
        QCOMPARE(tree->verticalScrollBar()->value(), 100);
        tree->scrollToTop();
        QCOMPARE(bar->value(), 0);
    }

    // Each row's text sits in the upper part of its row but clear of the row's top edge, so the
    // first row does not touch the headings; a selected row keeps its text there too.
    void rows_draw_their_text_clear_of_the_headings() {
        Harness h;
        auto* page = open_page(h, m_seeded);
        QVERIFY(page);
        EmployeeListView* tree = page->tree();
        QCOMPARE(tree->viewport()->geometry().top(), tree->header()->geometry().bottom() + 1);
        QCOMPARE(tree->visualRect(page->model()->index(0, 0)).top(), 0);
        // Row 1 is selected and row 0 left plain, so the one image taken next holds both kinds of
        // row.
        click_row(tree, 1);
        QVERIFY(tree->selectionModel()->isRowSelected(1, {}));
        const QImage image = tree->viewport()->grab().toImage();
        for (int row : {0, 1}) {
            const QRect cell = tree->visualRect(page->model()->index(row, 0));
            const int first = first_text_line(image, cell);
            // With rows 30 pixels high, the first line of text must lie 4 to 14 pixels below the
            // top of its row: 4 to 14 for row 0, 34 to 44 for row 1. The message gives the
            // measured offset.
            QVERIFY2(first >= cell.top() + 4, qPrintable(QString::number(first - cell.top())));
            QVERIFY(first < cell.top() + cell.height() / 2);
        }
    }

    void masking_and_shortening_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("ssn");
        QTest::addColumn<QString>("skills");
        QTest::addColumn<QString>("shown_password");
        QTest::addColumn<QString>("shown_ssn");
        QTest::addColumn<QString>("shown_skills");
        // The masks keep the length of the value, 3 stars for "abc" and 11 for the SSN, dashes
        // included. Skills are cut at the line break, which " ..." replaces.
        QTest::newRow("three-letter password, eleven-character SSN, skills with a break")
            << "abc"
            << "12-345-6789"
            << "Manager\n"
            << "***"
            << "***********"
            << "Manager ...";
        // The password has 8 characters but 10 bytes in UTF-8, so 8 stars show that characters are
        // counted. A break at position 0 has nothing before it to keep, so the skills are not cut.
        QTest::newRow("skills starting with a line break stay whole") << "pässwörd"
                                                                      << "1-2"
                                                                      << "\nManager"
                                                                      << "********"
                                                                      << "***"
                                                                      << "\nManager";
        // An empty value gets an empty mask, not a fixed number of stars. Of "Lead\nTeam\n" only
        // the part before the first break remains.
        QTest::newRow("cut before the first of several breaks") << ""
                                                                << ""
                                                                << "Lead\nTeam\n"
                                                                << ""
                                                                << ""
                                                                << "Lead ...";
        QTest::newRow("skills without a break") << "x"
                                                << "12-345-6789"
                                                << "no break"
                                                << "*"
                                                << "***********"
                                                << "no break";
    }
    void masking_and_shortening() {
        QFETCH(QString, password);
        QFETCH(QString, ssn);
        QFETCH(QString, skills);
        Harness h;
        m_seeded.copy_into(h);
        h.start();
        // Identifier 600 lies outside the seeded 1 to 502, so the record cannot collide with a
        // seeded one.
        EmployeeRecord record = well_formed(600, "Masked Person");
        record.set("password", password.toStdString());
        record.set("ssn", ssn.toStdString());
        record.set("skills", skills.toStdString());
        // The record goes in before the page is opened, because the page reads the store while it
        // is being built.
        store(h, record);
        auto* page = sign_in_and_open_page(h);
        QVERIFY(page);
        const int row = row_of_id(page, 600);
        QVERIFY(row >= 0);
        QTEST(cell(page->tree(), row, 2), "shown_password");
        QTEST(cell(page->tree(), row, 4), "shown_ssn");
        QTEST(cell(page->tree(), row, 8), "shown_skills");
        QCOMPARE(cell(page->tree(), row, 1), QString("Masked Person"));
        // The position keeps its trailing line break, so the cut with " ..." is particular to the
        // skills column.
        QCOMPARE(cell(page->tree(), row, 3), QString("Clerk\n"));
    }

    // A table made by hand with its columns named in capitals, as SQLite allows: the list still
    // masks the password and the SSN, under the program's names for the columns.
    void columns_named_in_capitals_are_masked() {
        Harness h;
        QProcess shell;
        // The table is made before the harness starts. CREATE TABLE without IF NOT EXISTS fails
        // when the table is already there, and the exit code check below would then stop the test.
        shell.start("sqlite3",
                    {"-batch", h.store().db_path(),
                     "CREATE TABLE employees ([EMPLOYEE_ID] INTEGER PRIMARY KEY AUTOINCREMENT, "
                     "[Employee_Name] TEXT, [Password] TEXT, [Position] TEXT, [SSN] TEXT, "
                     "[Home_Address] TEXT, [Email] TEXT, [Phone_Number] TEXT, [Skills] TEXT);"});
        // This also returns false when the shell could not be started, so the test needs sqlite3
        // on the search path.
        QVERIFY2(shell.waitForFinished(30000), "the sqlite3 shell did not finish");
        QCOMPARE(shell.exitCode(), 0);
        h.start();
        EmployeeRecord record = well_formed(600, "Capital Person");
        record.set("password", std::string("Sekr1t-pw"));
        store(h, record);
        // Capturing begins after the record is stored, so the trace lines searched at the end come
        // from signing in and opening the page.
        TraceCapture trace;
        auto* page = sign_in_and_open_page(h);
        QVERIFY(page);
        const int row = row_of_id(page, 600);
        QVERIFY(row >= 0);
        // Nine stars stand for the nine characters of "Sekr1t-pw". The masks must come out
        // although the stored column names differ in case from the program's.
        QCOMPARE(cell(page->tree(), row, 2), QString("*********"));
        QCOMPARE(cell(page->tree(), row, 4), QString("***********"));
        QCOMPARE(page->model()->headerData(2, Qt::Horizontal).toString(), QString("password"));
        for (const QString& line : lines_of(trace))
            QVERIFY2(!line.contains("Sekr1t-pw"), qPrintable(line));
    }

    void reverse_survives_leaving_the_page() {
        Harness h;
        auto* page = open_page(h, m_seeded);
        QVERIFY(page);
        // Each press flips the order: 502 comes first, then 1, then 502 again. The odd number of
        // presses leaves the list reversed when the page is left.
        QTest::mouseClick(page->reverse_button(), Qt::LeftButton);
        QCOMPARE(id_at(page, 0), 502);
        QCOMPARE(id_at(page, 501), 1);
        QTest::mouseClick(page->reverse_button(), Qt::LeftButton);
        QCOMPARE(id_at(page, 0), 1);
        QTest::mouseClick(page->reverse_button(), Qt::LeftButton);

        QTest::mouseClick(page->back_button(), Qt::LeftButton);
        auto* home = h.page<Home>();
        QVERIFY(home);
        QTest::mouseClick(home->query_button(), Qt::LeftButton);
        // The page is looked up again after the way through Home; the pointer from before Back is
        // not used any more.
        page = h.page<QueryData>();
        QVERIFY(page);
        QCOMPARE(id_at(page, 0), 502);

        // Selection, export and Delete act on the clicked row of the reversed list.
        click_row(page->tree(), 3);
        QCOMPARE(page->export_records()->size(), std::size_t{1});
        // The export is keyed by the position in the list, not by the identifier. Reversed, row r
        // shows identifier 502 - r, so position 3 holds 499.
        QCOMPARE(page->export_records()->front().first, 3);
        QCOMPARE(*field_text(page->export_records()->front().second, "employee_id"),
                 std::string("499"));
        QTest::mouseClick(page->delete_button(), Qt::LeftButton);
        QVERIFY(!stored(h, 499));
        QCOMPARE(stored_count(h), std::size_t{501});
        // The rows below the deleted one move up by one, and the list is still reversed after the
        // refill.
        QCOMPARE(id_at(page, 3), 498);
    }

    void delete_removes_only_the_focus_row() {
        Harness h;
        auto* page = open_page(h, m_seeded);
        QVERIFY(page);
        // The record is copied while it still exists, because after Delete the store can no longer
        // supply it for the comparison with the export.
        const EmployeeRecord before = *stored(h, 4);
        click_row(page->tree(), 3);
        QVERIFY(page->delete_button()->isVisible());
        TraceCapture trace;
        QTest::mouseClick(page->delete_button(), Qt::LeftButton);
        QCOMPARE(lines_of(trace).count("Successfully removed entry"), 1);
        QVERIFY(!stored(h, 4));
        QCOMPARE(stored_count(h), std::size_t{501});
        QCOMPARE(page->model()->rowCount(), 501);
        // Row 3 showed identifier 4; with that gone, identifier 5 moves up into its place.
        QCOMPARE(id_at(page, 3), 5);

        // "Export Selected" still holds the deleted row as it was clicked.
        QCOMPARE(page->export_button()->text(), QString("Export Selected"));
        QVERIFY(page->export_records()->front().second == before);

        // The refill left no focus row: pressing again deletes nothing.
        QVERIFY(page->delete_button()->isVisible());
        // Without clearing, the success line of the first Delete would be counted for the second
        // press.
        trace.clear();
        QTest::mouseClick(page->delete_button(), Qt::LeftButton);
        QCOMPARE(lines_of(trace).count("Successfully removed entry"), 0);
        QCOMPARE(stored_count(h), std::size_t{501});
    }

    // Another program deletes identifier 5 while the page shows it, so the store's tenth row is
    // now identifier 11. A click on the row that shows identifier 10 refills the table and
    // selects nothing: Delete, Export Selected and the dialog act on nobody else.
    void a_store_changed_elsewhere_is_never_acted_on_by_position_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("click, then Delete") << "delete";
        QTest::newRow("double click") << "double click";
    }
    void a_store_changed_elsewhere_is_never_acted_on_by_position() {
        QFETCH(QString, action);
        Harness h;
        auto* page = open_page(h, m_seeded);
        QVERIFY(page);
        const int row_of_10 = row_of_id(page, 10);
        QCOMPARE(row_of_10, 9);
        // The change goes to the store behind the page's back, so the table still shows 502 rows
        // when the click comes.
        run_sql(h, "DELETE FROM employees WHERE employee_id = 5;");
        TraceCapture trace;
        if (action == "delete") {
            click_row(page->tree(), row_of_10);
            QTest::mouseClick(page->delete_button(), Qt::LeftButton);
        } else {
            double_click_row(page->tree(), row_of_10);
            h.flush();
        }
        QVERIFY(!page->dialog());
        QVERIFY(!lines_of(trace).contains("Successfully removed entry"));
        QVERIFY(stored(h, 10) && stored(h, 11));
        // This text shows that the click left no row chosen for export; a click that takes effect
        // gives "Export Selected".
        QCOMPARE(page->export_button()->text(), QString("Export All"));
        // The table shows the store as it is now.
        QCOMPARE(page->model()->rowCount(), 501);
        // Both positions from 4 on have shifted by one: row 4 went from identifier 5 to 6, and row
        // 9 from 10 to 11.
        QCOMPARE(id_at(page, 4), 6);
        QCOMPARE(id_at(page, 9), 11);

        // The next click, on the row that now shows identifier 10, acts on identifier 10.
        click_row(page->tree(), row_of_id(page, 10));
        QCOMPARE(page->export_button()->text(), QString("Export Selected"));
        QCOMPARE(page->export_records()->front().second, *stored(h, 10));
        // Identifier 10 now sits in row 8, where table and store agree, so this time the click
        // selects it and Delete has a focus row to act on.
        QTest::mouseClick(page->delete_button(), Qt::LeftButton);
        QVERIFY(!stored(h, 10));
        QVERIFY(stored(h, 11));
    }

    // Another program renames an employee the table shows: a search and a click read the store
    // again, so Export takes that row as the store holds it now, beside the unchanged rows the
    // table shows, while the table still shows what it read last.
    void a_row_changed_elsewhere_is_exported_as_stored() {
        Harness h;
        auto* page = open_page(h, m_seeded);
        QVERIFY(page);
        run_sql(h, "UPDATE employees SET employee_name = 'Zanzibar One' WHERE employee_id = 3;");
        // Two presses of Reverse restore the order and refill the table on the way, which brings
        // the first rename on screen. The second rename gets no such refill.
        QTest::mouseClick(page->reverse_button(), Qt::LeftButton);
        QTest::mouseClick(page->reverse_button(), Qt::LeftButton);
        QCOMPARE(cell(page->tree(), 2, 1), QString("Zanzibar One"));
        // The name is kept before the second rename, to prove later that the table did not pick it
        // up.
        const QString shown_name = cell(page->tree(), 9, 1);
        run_sql(h, "UPDATE employees SET employee_name = 'Zanzibar Two' WHERE employee_id = 10;");

        type_search(page, "zanzibar");
        // The search results are positions in the list. Position 9 is found although the table
        // still shows the old name there, so the search did not go by the displayed rows.
        QCOMPARE(page->search_results(), (std::vector<std::size_t>{2, 9}));
        QCOMPARE(page->export_button()->text(), QString("Export All 2 Highlighted"));
        // The table's own rows hold the old name of identifier 10, so the export has to refer to
        // another set of rows.
        QVERIFY(page->export_rows()->table != page->model()->rows());
        QCOMPARE(*page->export_records(), (RecordSet{{2, *stored(h, 3)}, {9, *stored(h, 10)}}));
        QCOMPARE(cell(page->tree(), 9, 1), shown_name);

        // Unlike after a deletion, position 9 still belongs to identifier 10, so the click selects
        // the row and only its content is taken afresh.
        click_row(page->tree(), 9);
        QCOMPARE(page->export_button()->text(), QString("Export Selected"));
        QCOMPARE(*page->export_records(), (RecordSet{{9, *stored(h, 10)}}));
        // An unchanged row is the table's own.
        click_row(page->tree(), 2);
        QCOMPARE(page->export_rows()->table, page->model()->rows());
        QCOMPARE(*page->export_records(), (RecordSet{{2, *stored(h, 3)}}));
    }

    // Each row gives the steps to perform and then the Export text, whether Export is visible and
    // whether Delete is visible. Text and visibility are separate: a hidden button still has a
    // text, which matters once it is shown again.
    void button_states_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("export_text");
        QTest::addColumn<bool>("export_shown");
        QTest::addColumn<bool>("delete_shown");
        QTest::newRow("page built") << QStringList{} << "Export All" << true << false;
        QTest::newRow("row clicked") << QStringList{"click"} << "Export Selected" << true << true;
        // Reverse refills the table and leaves no focus row, while Delete stays visible. Pressing
        // it then changes neither button.
        QTest::newRow("Delete without a focus row")
            << QStringList{"click", "reverse", "delete"} << "Export Selected" << true << true;
        // Among 1 to 502, the digits 50 occur in 50, 150, 250, 350, 450, 500, 501 and 502, which
        // makes eight.
        QTest::newRow("search highlights several") << QStringList{"field:employee_id", "type:50"}
                                                   << "Export All 8 Highlighted" << true << true;
        // Only one identifier contains 502, and a single match drops the word "All" from the text.
        QTest::newRow("search highlights one") << QStringList{"field:employee_id", "type:502"}
                                               << "Export 1 Highlighted" << true << true;
        QTest::newRow("one letter highlights nothing")
            << QStringList{"type:J"} << "Export All" << false << false;
        // A search without a match hides Export but leaves the text and the Delete button that the
        // click brought.
        QTest::newRow("no match after a click")
            << QStringList{"click", "type:#%#"} << "Export Selected" << false << true;
        // Erasing '50' passes '5', which highlights the 98 identifiers holding that digit.
        QTest::newRow("emptied search box") << QStringList{"field:employee_id", "type:50", "erase"}
                                            << "Export All 98 Highlighted" << false << true;
        QTest::newRow("pointer leaves")
            << QStringList{"click", "leave"} << "Export All" << true << false;
        // The pointer leaving resets the text and hides Delete, but it does not bring back an
        // Export button that a search has hidden.
        QTest::newRow("pointer leaves with Export hidden")
            << QStringList{"click", "type:#%#", "leave"} << "Export All" << false << false;
        QTest::newRow("export cancelled")
            << QStringList{"click", "export"} << "Export Selected" << true << true;
        QTest::newRow("Delete with a focus row")
            << QStringList{"click", "delete"} << "Export Selected" << true << true;
        QTest::newRow("Reverse") << QStringList{"click", "reverse"} << "Export Selected" << true
                                 << true;
        // Activating the window hides Delete but keeps the selection's export, which sets it apart
        // from Reverse, where Delete stays.
        QTest::newRow("window activated")
            << QStringList{"click", "activate"} << "Export Selected" << true << false;
        QTest::newRow("click after a search")
            << QStringList{"field:employee_id", "type:50", "click"} << "Export Selected" << true
            << true;
    }
    void button_states() {
        QFETCH(QStringList, steps);
        Harness h;
        auto* page = open_page(h, m_seeded);
        QVERIFY(page);
        for (const QString& step : steps) {
            act(h, page, step);
            // A failed check inside act returns only from act, so the loop has to stop by itself;
            // otherwise the later steps would run on a page in the wrong state.
            if (QTest::currentTestFailed())
                return;
        }
        QTEST(page->export_button()->text(), "export_text");
        QTEST(page->export_button()->isVisible(), "export_shown");
        QTEST(page->delete_button()->isVisible(), "delete_shown");
    }

    void closing_the_dialog_refills_the_list() {
        Harness h;
        auto* page = open_page(h, m_seeded);
        QVERIFY(page);
        double_click_row(page->tree(), 3);
        // QPointer turns null when the object is destroyed, so the check after closing can tell a
        // deleted dialog from one that is merely hidden.
        QPointer<Query> dialog = page->dialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->id_label()->text(), QString("4"));
        QVERIFY(page->delete_button()->isVisible());

        EmployeeRecord changed = *stored(h, 4);
        changed.set("employee_name", std::string("Changed Name"));
        {
            TraceCapture quiet;
            // The record is changed directly in the store while the dialog is open, so the new
            // name can reach the table only by a new read.
            Database(h.store().path()).update(changed);
        }
        dialog->close();
        // Closing the dialog hands the activation back to the main window. The buttons then end up
        // as in the "window activated" case: Delete hidden, "Export Selected" kept.
        QVERIFY(QTest::qWaitForWindowActive(&h.window()));
        h.flush();
        QVERIFY(!dialog);
        QCOMPARE(cell(page->tree(), 3, 1), QString("Changed Name"));
        QVERIFY(!page->tree()->currentIndex().isValid());
        QVERIFY(!page->delete_button()->isVisible());
        QCOMPARE(page->export_button()->text(), QString("Export Selected"));
    }

    void empty_store_data() {
        QTest::addColumn<bool>("word_lists");
        QTest::addColumn<int>("rows");
        QTest::newRow("seeded") << true << 501;
        QTest::newRow("without word lists") << false << 0;
    }
    void empty_store() {
        QFETCH(bool, word_lists);
        Harness h;
        QTemporaryDir empty_folder;
        h.start();
        h.sign_in_as_admin();
        // The rows are deleted after signing in and before the page opens, so it is the page that
        // finds an empty store and fills it.
        run_sql(h, "DELETE FROM employees;");
        if (!word_lists)
            h.context().resource_folder = empty_folder.path();
        TraceCapture trace;
        QTest::mouseClick(h.page<Home>()->query_button(), Qt::LeftButton);
        auto* page = h.page<QueryData>();
        QVERIFY(page);
        // With an empty resource folder exactly one report is expected, and no row is inserted;
        // with the lists in place there is none.
        QCOMPARE(lines_of(trace).filter("Cannot open word list").size(), word_lists ? 0 : 1);
        QCOMPARE(page->model()->columnCount(), 9);
        for (int c = 0; c < 9; ++c)
            QCOMPARE(page->model()->headerData(c, Qt::Horizontal).toString().toStdString(),
                     std::string(kColumns[c]));
        QTEST(page->model()->rowCount(), "rows");
        if (word_lists)
            QCOMPARE(id_at(page, 0), 2);
        QVERIFY(page->export_button()->isVisible());
        QVERIFY(page->back_button()->isVisible());

        // Once every row is gone, a refill leaves the columns as they were.
        run_sql(h, "DELETE FROM employees;");
        // The refill by Reverse does not seed the store again: the table stays at 0 rows, whereas
        // opening the page on an empty store gave 501.
        QTest::mouseClick(page->reverse_button(), Qt::LeftButton);
        QCOMPARE(page->model()->rowCount(), 0);
        QCOMPARE(page->model()->columnCount(), 9);
    }

    // A store the page cannot read at its first read leaves it its bars alone: no table, no
    // buttons, and nothing the user does on it reads the store again.
    void unreadable_store_leaves_the_page_bare_data() {
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("report");
        // The folder "missing" does not exist, and SQLite creates a database file but not its
        // folder, so opening already fails.
        QTest::newRow("cannot be opened") << "missing/database.db"
                                          << "Something went wrong connecting to database. ";
        // SQLite looks at a file's content only when it first reads from it, so a text file passes
        // the opening and fails at the query. That is why the two cases expect different reports.
        QTest::newRow("not a database")
            << "text.db"
            << "Something went wrong getting all employees from database ";
    }
    void unreadable_store_leaves_the_page_bare() {
        QFETCH(QString, store);
        QFETCH(QString, report);
        Harness h;
        h.start();
        h.sign_in_as_admin();
        const QString path = h.store().dir() + "/" + store;
        if (store == "text.db") {
            QFile text(path);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write(QByteArray(200, 'x'));
        }
        // The store is swapped only after signing in, which uses the working one, and before the
        // list page is opened, so the page's first read is the one that fails.
        h.context().installation = Installation::fixed(path, qm::test::kAdmin);
        TraceCapture trace;
        QTest::mouseClick(h.page<Home>()->query_button(), Qt::LeftButton);
        auto* page = h.page<QueryData>();
        QVERIFY(page);
        // The single report of the failed read is kept as the baseline for the comparison at the
        // end.
        const QStringList built = lines_of(trace);
        QCOMPARE(built.size(), 1);
        QVERIFY2(built.first().startsWith(report), qPrintable(built.first()));

        QVERIFY(!page->has_table());
        QVERIFY(!page->tree() && !page->model());
        QVERIFY(!page->content_frame()->isVisible());
        for (const char* text : {"Back", "Reverse", "Delete", "Export All"})
            QVERIFY2(!h.button(text), text);
        // Log Out is still found, so the missing buttons above are not due to the lookup by text
        // failing altogether.
        QVERIFY(h.button("Log Out"));

        // Keys in the search entry and the window's activation, which search and refill a
        // page with its table, reach nothing here.
        QTest::keyClicks(page->search_entry(), "manager");
        reactivate(h);
        h.flush();
        // Another attempt to read this store would add another report, so an unchanged trace shows
        // that neither the keys nor the activation caused one.
        QCOMPARE(lines_of(trace), built);
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the moc output has to be included here; without
// it the class's meta-object code would be missing at link time.
QM_GUI_TEST_MAIN(TestQueryPage)
#include "test_query_page.moc"
