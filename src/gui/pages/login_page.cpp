#include "gui/pages/login_page.h"

#include "core/console.h"
#include "core/database.h"
#include "gui/shell/footer_bar.h"
#include "gui/shell/navigation.h"
#include "gui/shell/style.h"
#include "gui/widgets/line_entry.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qm::gui {

namespace {

constexpr int kBandHeight = 150;
constexpr int kSidePanelWidth = 400;
constexpr int kCentreWidth = 50;
constexpr int kEntryCharacters = 20;

// An empty band of the background colour across the main window's row.
QFrame* band(MainWindow& window, int row) {
    QFrame* frame = make_frame(&window, Fill::Background);
    frame->setFixedHeight(kBandHeight);
    // No horizontal alignment: the band fills the window's width.
    window.grid()->addWidget(frame, row, 0, Qt::AlignVCenter);
    return frame;
}

QFrame* side_panel(QWidget* parent) {
    QFrame* panel = make_frame(parent, Fill::Background);
    panel->setFixedWidth(kSidePanelWidth);
    return panel;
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
}

void Login::prepare_store(bool at_start) {
    AppContext& ctx = context();
    ctx.installation.prepare_location();
    Database store(ctx.installation.db_location().toStdString());
    store.create(ctx.installation.admin_source(*ctx.dialogs, at_start));
}

void Login::build_bands() {
    m_top = band(window(), 0);
    m_login_frame = make_frame(&window());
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
    m_centre->setMinimumWidth(kCentreWidth);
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
    grid->addWidget(entry_label(QStringLiteral("Username"), m_centre), 1, 1,
                    Qt::AlignLeft | Qt::AlignVCenter);
    m_user_name = entry(m_centre);
    m_user_name->setText(QStringLiteral("admin"));
    grid->addWidget(m_user_name, 2, 1, Qt::AlignVCenter);
    grid->addWidget(entry_label(QStringLiteral("Password"), m_centre), 3, 1,
                    Qt::AlignLeft | Qt::AlignVCenter);
    m_password = entry(m_centre);
    show_as_stars(m_password);
    grid->addWidget(m_password, 4, 1, Qt::AlignVCenter);
    m_login = make_button(QStringLiteral("Login"), m_centre);
    add_inner_spacing(m_login, 30, 10);
    grid->addWidget(m_login, 5, 1, Qt::AlignCenter);
    connect(m_login, &QPushButton::clicked, this, &Login::log_user_in);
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
