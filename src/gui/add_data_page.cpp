/*
 * Builds the page's navigation bar and footer.
 */
#include "gui/add_data_page.h"

#include "gui/footer_bar.h"
#include "gui/nav_bar.h"

namespace qm::gui {

AddData::AddData(MainWindow& window, EmployeeRecord user_info) : Page(window, std::move(user_info)) {
    // The parameter was moved into Page, so the accessor is read.
    new NavBar(window, this->user_info());
    new Footer(window, QStringLiteral("Please Enter ALL Fields CORRECTLY in Order to Save Data."));
}

} // namespace qm::gui
