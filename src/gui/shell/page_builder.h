#pragma once

// What answers the pages' requests for another page: the one place that knows every page.

#include "core/rows/employee_record.h"
#include "gui/window/navigation.h"

namespace qm::gui {

class MainWindow;

// Builds `page` on the cleared window. False when the login page's store could not be opened
// (the failure abandons the page and leaves the window empty).
bool build_page(MainWindow& window, PageName page, const EmployeeRecord& user_info);

} // namespace qm::gui
