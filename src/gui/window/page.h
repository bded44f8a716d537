#pragma once

// What every page is made from: the main window and the sign-in record.

#include "core/rows/employee_record.h"
#include "gui/window/app_context.h"
#include "gui/window/main_window.h"

#include <QObject>

namespace qm::gui {

// A page: built from the main window and the sign-in record, it lives until the window is cleared.
class Page : public QObject {
    Q_OBJECT
public:
    Page(MainWindow& window, EmployeeRecord user_info);

    MainWindow& window() const { return m_window; }
    const EmployeeRecord& user_info() const { return m_user_info; }
    AppContext& context() const { return m_window.context(); }

private:
    MainWindow& m_window;
    EmployeeRecord m_user_info;
};

} // namespace qm::gui
