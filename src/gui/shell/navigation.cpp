/*
 * Swaps the main window's page by emptying the window, then constructing the new page on it; no
 * pointer to that page is kept here.
 */
#include "gui/shell/navigation.h"

#include "gui/pages/add_data_page.h"
#include "gui/pages/home_page.h"
#include "gui/pages/import_data_page.h"
#include "gui/pages/login_page.h"
#include "gui/pages/query_page.h"
#include "gui/shell/main_window.h"

namespace qm::gui {

bool show_login(MainWindow& window) {
    window.clear();
    try {
        // A DatabaseError alone becomes false; other exceptions pass to the caller.
        new Login(window);
    } catch (const DatabaseError&) {
        return false;
    }
    return true;
}

void show_home(MainWindow& window, const EmployeeRecord& user_info) {
    window.clear();
    // user_info is read after the clear, so it must not live in anything the clear destroys.
    new Home(window, user_info);
}

void show_add_data(MainWindow& window, const EmployeeRecord& user_info) {
    window.clear();
    new AddData(window, user_info);
}

void show_query(MainWindow& window, const EmployeeRecord& user_info) {
    window.clear();
    new QueryData(window, user_info);
}

void show_import(MainWindow& window, const EmployeeRecord& user_info) {
    window.clear();
    new ImportData(window, user_info);
}

} // namespace qm::gui
