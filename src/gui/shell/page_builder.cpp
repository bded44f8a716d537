/*
 * Turns a page name into a newly constructed page on the window, which the caller must have
 * cleared, since nothing here empties it.
 */
#include "gui/shell/page_builder.h"

#include "gui/pages/add_data_page.h"
#include "gui/pages/home_page.h"
#include "gui/pages/import_data_page.h"
#include "gui/pages/login_page.h"
#include "gui/pages/query_page.h"
#include "gui/window/main_window.h"

namespace qm::gui {

bool build_page(MainWindow& window, PageName page, const EmployeeRecord& user_info) {
    switch (page) {
    case PageName::Login:
        try {
            // Login takes no record, so user_info is ignored for this page.
            new Login(window);
        } catch (const DatabaseError&) {
            return false;
        }
        return true;
    case PageName::Home:
        new Home(window, user_info);
        return true;
    case PageName::AddData:
        new AddData(window, user_info);
        return true;
    case PageName::Query:
        new QueryData(window, user_info);
        return true;
    case PageName::Import:
        new ImportData(window, user_info);
        return true;
    }
    // Reached only when page holds a value outside the five cases, so nothing was built.
    return false;
}

} // namespace qm::gui
