/*
 * Parents the page to the window, which thereby owns it.
 */
#include "gui/window/page.h"

namespace qm::gui {

Page::Page(MainWindow& window, EmployeeRecord user_info)
    : QObject(&window), m_window(window), m_user_info(std::move(user_info)) {}

} // namespace qm::gui
