#pragma once

#include "gui/main_window.h"

namespace qm::gui {

class AddData : public Page {
    Q_OBJECT
public:
    AddData(MainWindow& window, EmployeeRecord user_info);
};

} // namespace qm::gui
