#include "gui/pages/login_page.h"

#include "core/store/database.h"
#include "core/trace/console.h"
#include "gui/widgets/line_entry.h"
#include "gui/widgets/style.h"
#include "gui/window/footer_bar.h"
#include "gui/window/navigation.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qm::gui {

namespace {

constexpr int kBandHeight = 150;
constexpr int kSidePanelWidth = 400;
constexpr int kEntryCharacters = 20;

// An empty panel of the background colour that asks for `hint` (0: no size of its own in that
// direction) and gives up what a smaller window has no room for, so that the login panel
// between the side panels and the bands keeps the room its own widgets need.
QFrame* background_panel(QWidget* parent, QSize hint) {
    QFrame* panel = make_frame(parent, Fill::Background);
    grid_of(panel)->addItem(new QSpacerItem(hint.width(), hint.height(), QSizePolicy::Preferred,
                                            QSizePolicy::Preferred),
                            0, 0);
    panel->setMaximumSize(hint.width() > 0 ? hint.width() : QWIDGETSIZE_MAX,
                          hint.height() > 0 ? hint.height() : QWIDGETSIZE_MAX);
    return panel;
}

// An empty band across the main window's row.
QFrame* band(MainWindow& window, int row) {
    QFrame* frame = background_panel(window.surface(), QSize(0, kBandHeight));
    // No horizontal alignment: the band fills the window's width.
    window.grid()->addWidget(frame, row, 0, Qt::AlignVCenter);
    return frame;
}

QFrame* side_panel(QWidget* parent) {
    return background_panel(parent, QSize(kSidePanelWidth, 0));
}

QLineEdit* entry(QWidget* parent) {
    auto* line = new LineEntry(parent);
    line->setMinimumWidth(QFontMetrics(line->font()).horizontalAdvance(QLatin1Char('0')) *
                          kEntryCharacters);
    return line;
}

QLabel* entry_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(times_font(20));
    return label;
}

// The label, made before its entry so that a screen reader comes to it first, names the entry.
QLineEdit* labelled_entry(QLabel* label, QWidget* parent) {
    QLineEdit* line = entry(parent);
    label->setBuddy(line);
    return line;
}

} // namespace

Login::Login(MainWindow& window, bool at_start) : Page(window, {}) {
    // Before any widget of the page exists, so that a store that cannot be opened leaves
    // the main window empty.
    prepare_store(at_start);
    build_bands();
    new Footer(window, QStringLiteral("Welcome to Quillmere; Please Enter Credentials."));
    build_panels();
    build_login_panel();
    show_frames();
    set_tab_order({m_user_name, m_password, m_login});
    m_user_name->setFocus();
}

void Login::prepare_store(bool at_start) {
    AppContext& ctx = context();
    ctx.installation.prepare_location();
    Database store(ctx.installation.db_location().toStdString());
    store.create(ctx.installation.admin_source(*ctx.dialogs, at_start));
}

void Login::build_bands() {
    m_top = band(window(), 0);
    m_login_frame = make_frame(window().surface());
    window().grid()->addWidget(m_login_frame, 1, 0);
    m_bottom = band(window(), 2);
}

void Login::build_panels() {
    QGridLayout* grid = grid_of(m_login_frame);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // No vertical alignment: the side panels fill the row's height.
    grid->addWidget(side_panel(m_login_frame), 0, 0, Qt::AlignHCenter);
    m_centre = make_frame(m_login_frame);
    m_centre->setObjectName(QStringLiteral("login_centre"));
    // The panel asks for no width of its own (a requested 50 pixels is less than its widgets
    // need): it never gets less than they need, even in a window too small for the side panels.
    add_highlight_border(m_centre, 1);
    grid->addWidget(m_centre, 0, 1);
    grid->addWidget(side_panel(m_login_frame), 0, 2, Qt::AlignHCenter);
}

void Login::build_login_panel() {
    QGridLayout* grid = grid_of(m_centre);
    // The title row and the button row share the extra height; the empty columns either side
    // keep the content centred.
    grid->setRowStretch(0, 1);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(3, 1);

    // Widgets with no horizontal alignment fill the column's width.
    auto* title = new QLabel(QStringLiteral("Quillmere"), m_centre);
    title->setFont(times_font(35, true));
    title->setAlignment(Qt::AlignCenter);
    grid->addWidget(title, 0, 1, Qt::AlignVCenter);
    QLabel* user_label = entry_label(QStringLiteral("Username"), m_centre);
    grid->addWidget(user_label, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
    m_user_name = labelled_entry(user_label, m_centre);
    m_user_name->setText(QStringLiteral("admin"));
    grid->addWidget(m_user_name, 2, 1, Qt::AlignVCenter);
    QLabel* password_label = entry_label(QStringLiteral("Password"), m_centre);
    grid->addWidget(password_label, 3, 1, Qt::AlignLeft | Qt::AlignVCenter);
    m_password = labelled_entry(password_label, m_centre);
    show_as_stars(m_password);
    grid->addWidget(m_password, 4, 1, Qt::AlignVCenter);
    m_login = make_button(QStringLiteral("Login"), m_centre);
    add_inner_spacing(m_login, 30, 10);
    grid->addWidget(m_login, 5, 1, Qt::AlignCenter);
    connect(m_login, &QPushButton::clicked, this, &Login::log_user_in);
    // Return or Enter in either entry presses "Login", as in any sign-in form.
    for (QLineEdit* line : {m_user_name, m_password})
        connect(line, &QLineEdit::returnPressed, m_login, &QPushButton::click);
}

void Login::show_frames() {
    for (QWidget* frame : {m_top, m_login_frame, m_bottom})
        frame->show();
}

void Login::log_user_in() {
    const std::string name = m_user_name->text().toStdString();
    trace({name});
    std::optional<EmployeeRecord> record;
    {
        auto store = open_store(context());
        if (!store)
            return;
        record = store->validate_login(name, m_password->text().toStdString());
    }
    trace({describe(record)});
    if (record)
        show_home(window(), *record);
}

} // namespace qm::gui
