/*
 * Builds the bar in the top row of the window's grid: title left, signed-in name centred, log-out
 * button right. The frame must come first, since the later steps parent their widgets to it and
 * place them in its grid.
 */
#include "gui/shell/nav_bar.h"

#include "gui/shell/main_window.h"
#include "gui/shell/navigation.h"
#include "gui/shell/style.h"

#include <QLabel>
#include <QPushButton>

namespace qm::gui {

NavBar::NavBar(MainWindow& window, const EmployeeRecord& user_info) : QObject(&window) {
    build_frame(window);
    build_title();
    build_signed_in_label(user_info);
    build_log_out(window);
    m_frame->show();
}

void NavBar::build_frame(MainWindow& window) {
    m_frame = make_frame(window.surface());
    // No horizontal alignment: the bar fills the width of the three columns it spans.
    window.grid()->addWidget(m_frame, 0, 0, 1, 3, Qt::AlignVCenter);
    QGridLayout* grid = grid_of(m_frame);
    // Equal stretch gives the spare width to the outer columns; the name's column gets none.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
}

void NavBar::build_title() {
    auto* title = new QLabel(QStringLiteral("Quillmere"), m_frame);
    title->setFont(times_font(20));
    grid_of(m_frame)->addWidget(title, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
}

void NavBar::build_signed_in_label(const EmployeeRecord& user_info) {
    // A record without this field yields an empty name, leaving just the label's fixed words.
    const QString name =
        QString::fromStdString(field_text(user_info, "employee_name").value_or(""));
    auto* who = make_label(QStringLiteral("Logged in as %1").arg(name), m_frame);
    who->setFont(times_font(20));
    grid_of(m_frame)->addWidget(who, 0, 1, Qt::AlignCenter);
}

void NavBar::build_log_out(MainWindow& window) {
    m_log_out = make_button(QStringLiteral("Log Out"), m_frame);
    grid_of(m_frame)->addWidget(m_log_out, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    // With the window as context, the connection ends when the window does, so the captured
    // reference cannot outlive it.
    connect(m_log_out, &QPushButton::clicked, &window, [&window] { show_login(window); });
}

} // namespace qm::gui
