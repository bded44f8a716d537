#pragma once

// Page switching: each clears the main window, then builds the named page on it.

#include "core/employee_record.h"

namespace qm::gui {

class MainWindow;

// The login page, without a sign-in record. Returns false when its store could not be opened
// (the failure abandons the page and leaves the window empty).
bool show_login(MainWindow& window);
void show_home(MainWindow& window, const EmployeeRecord& user_info);
void show_add_data(MainWindow& window, const EmployeeRecord& user_info);
void show_query(MainWindow& window, const EmployeeRecord& user_info);
void show_import(MainWindow& window, const EmployeeRecord& user_info);

} // namespace qm::gui
