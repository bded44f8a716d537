/*
 * Builds a page of just a header bar and a footer that asks for a valid file.
 */
#include "gui/import_data_page.h"

#include "gui/footer_bar.h"
#include "gui/nav_bar.h"

namespace qm::gui {

ImportData::ImportData(MainWindow& window, EmployeeRecord user_info) : Page(window, std::move(user_info)) {
    new NavBar(window, this->user_info());
    new Footer(window, QStringLiteral("Please Select a Valid File."));
}

} // namespace qm::gui
