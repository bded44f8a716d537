#pragma once

// Fixtures for the record list page and the detail dialog: stored rows, the page reached
// through the home menu, and clicks on table rows.

#include "core/rows/employee_record.h"
#include "support/core/trace_lines.h"
#include "support/gui_harness.h"

#include <QTreeView>

namespace qm::gui {
class QueryData;
}

namespace qm::test::list {

// An employee whose SSN, e-mail and phone are well formed.
EmployeeRecord well_formed(std::int64_t id, const std::string& name);

// Stores the record with its identifier in the harness's database, quietly.
void store(Harness& h, const EmployeeRecord& record);
// The stored record with that identifier, read with a fresh store object.
std::optional<EmployeeRecord> stored(Harness& h, std::int64_t id);
std::size_t stored_count(Harness& h);
// Runs one constant statement on the harness's database and commits it.
void run_sql(Harness& h, std::string_view sql);

// A store that already holds the administrator and the 501 sample employees, seeded once
// through the list page of a program of its own. The seeder commits each row on its own, and
// waiting for those commits to reach the disk is most of what a list-page test spends; a test
// works on a copy of this store instead, where the page's seeding finds every row there. Tests
// of the seeding itself open the page on an empty store.
class SeededStore {
public:
    // Seeds the store; false, with the failed step recorded, when the page did not fill it.
    bool seed();
    // Puts a copy in the place of the harness's database, before the harness starts.
    void copy_into(Harness& h) const;
    // The console lines of the program that seeded it, from its start to the page's opening.
    const QStringList& trace() const { return m_trace; }

private:
    TempStore m_store;
    QStringList m_trace;
};

// Starts the program on an empty store, signs in and presses "Query" on the home menu, which
// seeds the store.
gui::QueryData* open_page(Harness& h);
// The same on a copy of `seeded`.
gui::QueryData* open_page(Harness& h, const SeededStore& seeded);
// Signs in and opens the list page on a program already started.
gui::QueryData* sign_in_and_open_page(Harness& h);

// Presses and releases the left button on a row, as the user does.
void click_row(QTreeView* view, int row);
// A double click on a row (the first click of it included).
void double_click_row(QTreeView* view, int row);

// A click delivered as the platform delivers it, to the widget's window at the widget's centre,
// so a modal window can block it (a click sent to the widget itself would bypass that).
void click_through_window(QWidget* widget, QPoint at = {});

// The text a view shows in one cell.
QString cell(QTreeView* view, int row, int column);

// The identifier the list page's row shows, and the row that shows an identifier (-1 for none).
std::int64_t id_at(gui::QueryData* page, int row);
int row_of_id(gui::QueryData* page, std::int64_t id);

// The pointer goes from the table to the header bar, outside the content frame.
void move_pointer_out(Harness& h, gui::QueryData* page);
// Another window takes the activation, then the main window gets it back.
void reactivate(Harness& h);
// Empties the search entry, then types the text into it key by key.
void type_search(gui::QueryData* page, const QString& text);
void choose_field(gui::QueryData* page, const QString& field);
// One step of a user on the list page, as the tables of steps name it: "click" (row 3),
// "leave", "type:TEXT", "erase", "field:NAME", "delete", "reverse", "export", "activate".
void act(Harness& h, gui::QueryData* page, const QString& step);

using test::lines_of;

} // namespace qm::test::list
