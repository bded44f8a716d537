/*
 * Declares a page that is fully built by its constructor and afterwards only hands out its three
 * buttons.
 */
#pragma once

// The home menu: the three working pages are reached from here.

#include "gui/window/page.h"

class QFrame;
class QPushButton;

namespace qm::gui {

class NavBar;

class Home : public Page {
    Q_OBJECT
public:
    Home(MainWindow& window, EmployeeRecord user_info);

    QPushButton* import_button() const { return m_import; }
    QPushButton* add_data_button() const { return m_add_data; }
    QPushButton* query_button() const { return m_query; }

private:
    void build_content_frame();
    void build_bars();
    void build_buttons();
    void place_frames();

    QFrame* m_content = nullptr;
    // Kept after construction starts because its log-out button comes last in the tab order, after
    // the three menu buttons.
    NavBar* m_nav = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_add_data = nullptr;
    QPushButton* m_query = nullptr;
};

} // namespace qm::gui
