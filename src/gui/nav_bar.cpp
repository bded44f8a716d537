/*
 * Builds a page's header bar in the window's top grid row, with the title at the left, the
 * signed-in name in the middle and the log-out button at the right.
 */
#include "gui/nav_bar.h"

#include "gui/main_window.h"
#include "gui/navigation.h"
#include "gui/style.h"

#include <QLabel>
#include <QPushButton>

namespace qm::gui {

NavBar::NavBar(MainWindow& window, const EmployeeRecord& user_info) : QObject(&window) {
    m_frame = make_frame(&window);
    window.grid()->addWidget(m_frame, 0, 0, 1, 3, sticky("ew"));
    QGridLayout* grid = grid_of(m_frame);
    // Equal stretch on the outer columns shares out the spare width, so the name keeps its natural
    // width between them.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);

    auto* title = new QLabel(QStringLiteral("Quillmere"), m_frame);
    title->setFont(times_font(20));
    grid->addWidget(title, 0, 0, sticky("w"));

    // A record without this field gives an empty name, not an error.
    const QString name =
        QString::fromStdString(field_text(user_info, "employee_name").value_or(""));
    auto* who = make_label(QStringLiteral("Logged in as %1").arg(name), m_frame);
    who->setFont(times_font(20));
    grid->addWidget(who, 0, 1, sticky(""));

    m_log_out = make_button(QStringLiteral("Log Out"), m_frame);
    grid->addWidget(m_log_out, 0, 2, sticky("e"));
    connect(m_log_out, &QPushButton::clicked, &window, [&window] { show_login(window); });
    m_frame->show();
}

} // namespace qm::gui
