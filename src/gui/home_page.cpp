#include "gui/home_page.h"

#include "gui/footer_bar.h"
#include "gui/nav_bar.h"
#include "gui/navigation.h"
#include "gui/style.h"

#include <QPushButton>

namespace qm::gui {

Home::Home(MainWindow& window, EmployeeRecord user_info) : Page(window, std::move(user_info)) {
    QFrame* content = make_frame(&window);
    content->setObjectName(QStringLiteral("home_content"));
    QGridLayout* grid = grid_of(content);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(0, 1);

    auto* nav = new NavBar(window, this->user_info());
    new Footer(window, QStringLiteral("Please Select an Option."));

    const EmployeeRecord& who = this->user_info();
    auto add = [&](int row, const QString& text, auto action) {
        QPushButton* button = make_button(text, content);
        add_inner_spacing(button, 0, 10);
        grid->addWidget(button, row, 0, sticky("ew"));
        connect(button, &QPushButton::clicked, &window,
                [&window, who, action] { action(window, who); });
        return button;
    };
    m_import = add(0, QStringLiteral("Import data"), show_import);
    m_add_data = add(1, QStringLiteral("Add Data"), show_add_data);
    m_query = add(2, QStringLiteral("Query"), show_query);

    add_highlight_border(content, 1);
    // 50 pixels of inner spacing on each side widen the frame; the buttons stretch across it.
    content->setMinimumWidth(content->sizeHint().width() + 2 * 50);
    window.grid()->addWidget(content, 1, 0, sticky(""));
    content->show();
    // The content frame was created before the header bar, so its buttons come first.
    set_tab_order({m_import, m_add_data, m_query, nav->log_out_button()});
}

} // namespace qm::gui
