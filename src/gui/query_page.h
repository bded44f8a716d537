/*
 * Declares a page constructed from the main window and an employee record.
 */
#pragma once

#include "gui/main_window.h"

namespace qm::gui {

class QueryData : public Page {
    Q_OBJECT
public:
    QueryData(MainWindow& window, EmployeeRecord user_info);
};

} // namespace qm::gui
