/*
 * Declares the page that asks the user for a valid file.
 */
#pragma once

#include "gui/main_window.h"

namespace qm::gui {

class ImportData : public Page {
    Q_OBJECT
public:
    ImportData(MainWindow& window, EmployeeRecord user_info);
};

} // namespace qm::gui
