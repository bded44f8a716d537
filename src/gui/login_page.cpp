/*
 * Prepares the database, lays out the login form and checks what the user enters. The constructor
 * first makes the location ready and creates the store, then fills the window's grid: bands in
 * rows 0 and 2, the form between them and the footer in row 3. Pressing the button runs
 * log_user_in(), which opens a store of its own, validates the two entries and, on a match, goes
 * on to the home page.
 */
#include "gui/login_page.h"

#include "core/console.h"
#include "core/database.h"
#include "gui/footer_bar.h"
#include "gui/line_entry.h"
#include "gui/navigation.h"
#include "gui/style.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qm::gui {

namespace {

QFrame* band(MainWindow& window, int row) {
    QFrame* frame = make_frame(&window, Fill::Background);
    frame->setFixedHeight(150);
    window.grid()->addWidget(frame, row, 0, sticky("ew"));
    return frame;
}

QFrame* side_panel(QWidget* parent) {
    QFrame* panel = make_frame(parent, Fill::Background);
    panel->setFixedWidth(400);
    return panel;
}

QLineEdit* entry(QWidget* parent) {
    auto* line = new LineEntry(parent);
    // Wide enough for twenty zeros in the entry's font: at 9 pixels a digit, 180 pixels.
    line->setMinimumWidth(QFontMetrics(line->font()).horizontalAdvance(QLatin1Char('0')) * 20);
    return line;
}

} // namespace

Login::Login(MainWindow& window, bool at_start) : Page(window, {}) {
    AppContext& ctx = context();
    // The default folder must exist before the database file can be created in it.
    ctx.installation.prepare_location();
    {
        // The inner block ends this store's life before any widget is built.
        Database store(ctx.installation.db_location().toStdString());
        store.create(ctx.installation.admin_source(*ctx.dialogs, at_start));
    }

    QFrame* top = band(window, 0);
    QFrame* login = make_frame(&window);
    window.grid()->addWidget(login, 1, 0);
    QFrame* bottom = band(window, 2);
    new Footer(window, QStringLiteral("Welcome to Quillmere; Please Enter Credentials."));

    QGridLayout* login_grid = grid_of(login);
    // The side panels keep 400 pixels each and only column 1 stretches, so a form 1200 pixels wide
    // leaves the centre at most 400.
    login_grid->setRowStretch(0, 1);
    login_grid->setColumnStretch(1, 1);
    login_grid->addWidget(side_panel(login), 0, 0, sticky("ns"));
    QFrame* centre = make_frame(login);
    centre->setObjectName(QStringLiteral("login_centre"));
    centre->setMinimumWidth(50);
    add_highlight_border(centre, 1);
    login_grid->addWidget(centre, 0, 1);
    login_grid->addWidget(side_panel(login), 0, 2, sticky("ns"));

    QGridLayout* grid = grid_of(centre);
    // Rows 0 and 5 share the spare height, and the empty columns 0 and 3 the spare width, which
    // keeps the entries together in the middle.
    grid->setRowStretch(0, 1);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(3, 1);

    auto* title = new QLabel(QStringLiteral("Quillmere"), centre);
    title->setFont(times_font(35, true));
    title->setAlignment(Qt::AlignCenter);
    grid->addWidget(title, 0, 1, sticky("ew"));
    auto* user_label = new QLabel(QStringLiteral("Username"), centre);
    user_label->setFont(times_font(20));
    grid->addWidget(user_label, 1, 1, sticky("w"));
    m_user_name = entry(centre);
    m_user_name->setText(QStringLiteral("admin"));
    grid->addWidget(m_user_name, 2, 1, sticky("ew"));
    auto* password_label = new QLabel(QStringLiteral("Password"), centre);
    password_label->setFont(times_font(20));
    grid->addWidget(password_label, 3, 1, sticky("w"));
    m_password = entry(centre);
    show_as_stars(m_password);
    grid->addWidget(m_password, 4, 1, sticky("ew"));
    m_login = make_button(QStringLiteral("Login"), centre);
    add_inner_spacing(m_login, 30, 10);
    grid->addWidget(m_login, 5, 1, sticky(""));
    connect(m_login, &QPushButton::clicked, this, &Login::log_user_in);

    for (QWidget* w :
         {static_cast<QWidget*>(top), static_cast<QWidget*>(login), static_cast<QWidget*>(bottom)})
        w->show();
    set_tab_order({m_user_name, m_password, m_login});
}

void Login::log_user_in() {
    const std::string name = m_user_name->text().toStdString();
    trace({name});
    std::optional<EmployeeRecord> record;
    {
        // The record outlives this block, so the store is gone before the home page opens.
        auto store = open_store(context());
        if (!store)
            return;
        record = store->validate_login(name, m_password->text().toStdString());
    }
    trace({describe(record)});
    // Without a match the user stays on this page and can try again.
    if (record)
        show_home(window(), *record);
}

} // namespace qm::gui
