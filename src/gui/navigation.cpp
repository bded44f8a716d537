/*
 * Switches pages by clearing the window, then building the next page in it; the other order would
 * clear the new page too.
 */
#include "gui/navigation.h"

#include "gui/add_data_page.h"
#include "gui/home_page.h"
#include "gui/import_data_page.h"
#include "gui/login_page.h"
#include "gui/main_window.h"
#include "gui/query_page.h"

namespace qm::gui {

bool show_login(MainWindow& window) {
    window.clear();
    try {
        new Login(window);
    } catch (const DatabaseError&) {
        // The old page was cleared before the attempt, so it does not come back.
        return false;
    }
    return true;
}

void show_home(MainWindow& window, const EmployeeRecord& user_info) {
    // Deletion is deferred, so a record owned by the outgoing page can still be read below.
    window.clear();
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
