#pragma once

// The login page: makes sure the store is ready, and signs an employee in.

#include "gui/window/page.h"

class QFrame;
class QLineEdit;
class QPushButton;

namespace qm::gui {

class Login : public Page {
    Q_OBJECT
public:
    // Throws DatabaseError when the store cannot be opened. At start-up (`at_start`), a
    // cancelled first-start dialog throws StartRefused.
    explicit Login(MainWindow& window, bool at_start = false);

    void log_user_in();

    QLineEdit* user_name_entry() const { return m_user_name; }
    QLineEdit* password_entry() const { return m_password; }
    QPushButton* login_button() const { return m_login; }

private:
    void prepare_store(bool at_start);
    void build_bands();
    void build_panels();
    void build_login_panel();
    void show_frames();

    QFrame* m_top = nullptr;
    QFrame* m_login_frame = nullptr;
    QFrame* m_bottom = nullptr;
    QFrame* m_centre = nullptr;
    QLineEdit* m_user_name = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_login = nullptr;
};

} // namespace qm::gui
