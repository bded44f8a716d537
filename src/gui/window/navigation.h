#pragma once

// Page switching: each clears the main window, then asks it for the named page, which the
// program's shell builds (MainWindow::set_page_builder), so that no page includes another.

#include "core/rows/employee_record.h"

namespace qm::gui {

class MainWindow;

// The pages of the program.
enum class PageName { Login, Home, AddData, Query, Import };

// The login page, without a sign-in record. Returns false when its store could not be opened
// (the failure abandons the page and leaves the window empty).
bool show_login(MainWindow& window);
void show_home(MainWindow& window, const EmployeeRecord& user_info);
void show_add_data(MainWindow& window, const EmployeeRecord& user_info);
void show_query(MainWindow& window, const EmployeeRecord& user_info);
void show_import(MainWindow& window, const EmployeeRecord& user_info);

} // namespace qm::gui
