/*
 * Each show function goes through switch_to(), which empties the window before the new page is
 * built on it. Only show_login() passes on whether the build succeeded; the others drop the
 * result.
 */
#include "gui/window/navigation.h"

#include "gui/window/main_window.h"

namespace qm::gui {

namespace {

bool switch_to(MainWindow& window, PageName page, const EmployeeRecord& user_info) {
    window.clear();
    return window.build_page(page, user_info);
}

} // namespace

bool show_login(MainWindow& window) {
    // The braces make a default record that lasts until the call returns.
    return switch_to(window, PageName::Login, {});
}

void show_home(MainWindow& window, const EmployeeRecord& user_info) {
    switch_to(window, PageName::Home, user_info);
}

void show_add_data(MainWindow& window, const EmployeeRecord& user_info) {
    switch_to(window, PageName::AddData, user_info);
}

void show_query(MainWindow& window, const EmployeeRecord& user_info) {
    switch_to(window, PageName::Query, user_info);
}

void show_import(MainWindow& window, const EmployeeRecord& user_info) {
    switch_to(window, PageName::Import, user_info);
}

} // namespace qm::gui
