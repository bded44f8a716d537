/*
 * Drives the list page as a user would, and reads or changes its database from the side.
 * SeededStore lets one page fill a store and keeps a copy of the file, from which other harnesses
 * can start. The page is reached by signing in and clicking through the home page. act() maps the
 * step names of a test to the clicks and keys defined here. Each direct access to the database
 * uses a connection of its own that closes before the call returns.
 */
#include "support/list_page_fixtures.h"

#include "core/rules/sample_records.h"
#include "gui/pages/home_page.h"
#include "gui/pages/query_page.h"
#include "gui/widgets/employee_list_view.h"
#include "gui/widgets/record_table_model.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>

namespace qm::test::list {

// The password follows from the identifier: 7 gives "pw7". The line ends in position and skills
// are part of the values.
EmployeeRecord well_formed(std::int64_t id, const std::string& name) {
    return {{"employee_id", id},
            {"employee_name", name},
            {"password", "pw" + std::to_string(id)},
            {"position", "Clerk\n"},
            {"ssn", "12-345-6789"},
            {"home_address", "1 Road"},
            {"email", "someone@example.com"},
            {"phone_number", "(123) 456-7890"},
            {"skills", "typing\n"}};
}

void store(Harness& h, const EmployeeRecord& record) {
    // While this lives it takes the trace, so these lines reach neither standard output nor a
    // capture the test holds.
    TraceCapture quiet;
    Database(h.store().path()).insert(record);
}

std::optional<EmployeeRecord> stored(Harness& h, std::int64_t id) {
    TraceCapture quiet;
    return Database(h.store().path()).select(id);
}

std::size_t stored_count(Harness& h) {
    TraceCapture quiet;
    return Database(h.store().path()).select_all()->size();
}

void run_sql(Harness& h, std::string_view sql) {
    Database db(h.store().path());
    db.execute(sql);
    // Committed before the connection closes, so that connections opened later see the change.
    db.commit();
}

namespace {
// Copies a database file that no connection holds open; the copy keeps the owner-only mode.
void copy_store(const TempStore& from, const TempStore& to) {
    // The target may exist already, and copy_file would then throw without overwrite_existing.
    std::filesystem::copy_file(from.path(), to.path(),
                               std::filesystem::copy_options::overwrite_existing);
}
} // namespace

bool SeededStore::seed() {
    TraceCapture trace;
    Harness h;
    auto* page = open_page(h);
    // Taken before the check, so the trace is kept even when seeding fails.
    m_trace = lines_of(trace);
    // The last sample identifier serves as the expected number of rows.
    if (!page || page->model()->rowCount() != int(kLastSampleId)) {
        qWarning("the list page did not seed the shared store");
        return false;
    }
    // The page opens a connection for each step and closes it again, so none is open here.
    copy_store(h.store(), m_store);
    return true;
}

void SeededStore::copy_into(Harness& h) const {
    copy_store(m_store, h.store());
}

gui::QueryData* open_page(Harness& h) {
    h.start();
    return sign_in_and_open_page(h);
}

gui::QueryData* open_page(Harness& h, const SeededStore& seeded) {
    // The file has to be in place before start(), so that the program finds the records when it
    // first opens the store.
    seeded.copy_into(h);
    return open_page(h);
}

// Needs a started harness. Gives nullptr when the sign-in does not reach the home page or the
// click opens another page.
gui::QueryData* sign_in_and_open_page(Harness& h) {
    h.sign_in_as_admin();
    auto* home = h.page<gui::Home>();
    if (!home)
        return nullptr;
    QTest::mouseClick(home->query_button(), Qt::LeftButton);
    return h.page<gui::QueryData>();
}

namespace {
QPoint row_centre(QTreeView* view, int row) {
    const QModelIndex index = view->model()->index(row, 0);
    // Without this, a row below the visible part would have its centre outside the viewport, and
    // the click would miss it.
    view->scrollTo(index);
    return view->visualRect(index).center();
}
} // namespace

void click_row(QTreeView* view, int row) {
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row_centre(view, row));
}

void double_click_row(QTreeView* view, int row) {
    const QPoint at = row_centre(view, row);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

void click_through_window(QWidget* widget, QPoint at) {
    QWidget* window = widget->window();
    // A null point means the centre, so (0, 0) itself cannot be clicked. For a widget of 100 by 40
    // the centre is (49, 19).
    const QPoint local = at.isNull() ? widget->rect().center() : at;
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, local));
}

QString cell(QTreeView* view, int row, int column) {
    return view->model()->index(row, column).data().toString();
}

std::int64_t id_at(gui::QueryData* page, int row) {
    // Column 0 shows the identifier; text that is no number gives 0.
    return cell(page->tree(), row, 0).toLongLong();
}

int row_of_id(gui::QueryData* page, std::int64_t id) {
    for (int row = 0; row < page->model()->rowCount(); ++row)
        if (id_at(page, row) == id)
            return row;
    return -1;
}

void move_pointer_out(Harness& h, gui::QueryData* page) {
    // The pointer goes onto the list first, so that the second move really leaves it.
    QTest::mouseMove(page->tree()->viewport(), QPoint(10, 10));
    QTest::mouseMove(&h.window(), QPoint(5, 5));
    h.flush();
}

// A second window takes the activation and gives it back, so the main window goes through a
// deactivation and an activation.
void reactivate(Harness& h) {
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    h.window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&h.window()));
}

void type_search(gui::QueryData* page, const QString& text) {
    // Typing "ab" takes the entry through "", "a" and "ab", and the page can react to each.
    page->search_entry()->clear();
    QTest::keyClicks(page->search_entry(), text);
}

void choose_field(gui::QueryData* page, const QString& field) {
    // An unknown name gives index -1, which leaves the menu with nothing chosen.
    page->search_field_menu()->setCurrentIndex(page->search_field_menu()->findText(field));
}

void act(Harness& h, gui::QueryData* page, const QString& step) {
    if (step == "click") {
        // Row 3 is the fourth, so the list needs at least four rows.
        click_row(page->tree(), 3);
    } else if (step == "leave") {
        move_pointer_out(h, page);
    } else if (step.startsWith("type:")) {
        type_search(page, step.mid(5));
    } else if (step == "erase") {
        // Backspace removes what is before the cursor, so the cursor must be at the end for this
        // to finish.
        while (!page->search_entry()->text().isEmpty())
            QTest::keyClick(page->search_entry(), Qt::Key_Backspace);
    } else if (step.startsWith("field:")) {
        choose_field(page, step.mid(6));
    } else if (step == "delete") {
        QTest::mouseClick(page->delete_button(), Qt::LeftButton);
    } else if (step == "reverse") {
        QTest::mouseClick(page->reverse_button(), Qt::LeftButton);
    } else if (step == "export") {
        QTest::mouseClick(page->export_button(), Qt::LeftButton);
    } else if (step == "activate") {
        reactivate(h);
    } else {
        QFAIL(qPrintable("unknown step " + step));
    }
    h.flush();
}

} // namespace qm::test::list
