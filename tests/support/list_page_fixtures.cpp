#include "support/list_page_fixtures.h"

#include "gui/pages/home_page.h"
#include "gui/pages/query_page.h"

#include <QPushButton>

namespace qm::test::list {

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
    db.commit();
}

gui::QueryData* open_page(Harness& h) {
    h.start();
    return sign_in_and_open_page(h);
}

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
    const QPoint local = at.isNull() ? widget->rect().center() : at;
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, local));
}

QString cell(QTreeView* view, int row, int column) {
    return view->model()->index(row, column).data().toString();
}

} // namespace qm::test::list
