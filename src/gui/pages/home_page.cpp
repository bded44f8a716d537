/*
 * Builds a menu of three stacked buttons, each passing the page's employee record on to the
 * function that opens another page. The constructor runs the steps in a fixed order: the content
 * frame must exist before buttons are made in it, and the buttons and header bar before the tab
 * order names them.
 */
#include "gui/pages/home_page.h"

#include "gui/shell/footer_bar.h"
#include "gui/shell/nav_bar.h"
#include "gui/shell/navigation.h"
#include "gui/shell/style.h"

#include <QPushButton>

namespace qm::gui {

namespace {

constexpr int kButtonInnerSpacing = 10;
constexpr int kContentInnerSpacing = 50;

} // namespace

Home::Home(MainWindow& window, EmployeeRecord user_info) : Page(window, std::move(user_info)) {
    build_content_frame();
    build_bars();
    build_buttons();
    place_frames();
    // The content frame was created before the header bar, so its buttons come first.
    set_tab_order({m_import, m_add_data, m_query, m_nav->log_out_button()});
    m_import->setFocus();
}

void Home::build_content_frame() {
    m_content = make_frame(window().surface());
    m_content->setObjectName(QStringLiteral("home_content"));
    QGridLayout* grid = grid_of(m_content);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(0, 1);
}

void Home::build_bars() {
    m_nav = new NavBar(window(), user_info());
    new Footer(window(), QStringLiteral("Please Select an Option."));
}

void Home::build_buttons() {
    MainWindow& window = this->window();
    const EmployeeRecord& who = user_info();
    auto add = [&](int row, const QString& text, auto action) {
        QPushButton* button = make_button(text, m_content);
        add_inner_spacing(button, 0, kButtonInnerSpacing);
        // No horizontal alignment: the button fills the column's width.
        grid_of(m_content)->addWidget(button, row, 0, Qt::AlignVCenter);
        // Capturing `who` by value copies the record into each handler, so a click doesn't depend
        // on this function's local reference; `window` is captured by reference and must outlive
        // the connection.
        connect(button, &QPushButton::clicked, &window,
                [&window, who, action] { action(window, who); });
        return button;
    };
    m_import = add(0, QStringLiteral("Import data"), show_import);
    m_add_data = add(1, QStringLiteral("Add Data"), show_add_data);
    m_query = add(2, QStringLiteral("Query"), show_query);
}

// Runs after build_buttons() because the size hint is measured from the buttons already in the
// grid: a hint 200 pixels wide gives a minimum width of 200 + 2 * 50 = 300.
void Home::place_frames() {
    add_highlight_border(m_content, 1);
    // The inner spacing on each side widens the frame; the buttons stretch across it.
    m_content->setMinimumWidth(m_content->sizeHint().width() + 2 * kContentInnerSpacing);
    window().grid()->addWidget(m_content, 1, 0, Qt::AlignCenter);
    m_content->show();
}

} // namespace qm::gui
