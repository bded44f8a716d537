#pragma once

// The header bar of every page after sign-in: the program's name, who is signed in, "Log Out".

#include "core/rows/employee_record.h"

#include <QObject>

class QFrame;
class QPushButton;

namespace qm::gui {

class MainWindow;

class NavBar : public QObject {
    Q_OBJECT
public:
    NavBar(MainWindow& window, const EmployeeRecord& user_info);

    QPushButton* log_out_button() const { return m_log_out; }

private:
    void build_frame(MainWindow& window);
    void build_title();
    void build_signed_in_label(const EmployeeRecord& user_info);
    void build_log_out(MainWindow& window);

    QFrame* m_frame = nullptr;
    QPushButton* m_log_out = nullptr;
};

} // namespace qm::gui
