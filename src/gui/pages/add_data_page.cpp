#include "gui/pages/add_data_page.h"

#include "core/trace/console.h"
#include "gui/dialogs/dialogs.h"
#include "gui/widgets/email_field.h"
#include "gui/widgets/form_flags.h"
#include "gui/widgets/line_entry.h"
#include "gui/widgets/phone_field.h"
#include "gui/widgets/ssn_field.h"
#include "gui/widgets/style.h"
#include "gui/widgets/text_box.h"
#include "gui/widgets/window_bindings.h"
#include "gui/window/footer_bar.h"
#include "gui/window/nav_bar.h"
#include "gui/window/navigation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace qm::gui {

namespace {

constexpr int kInputSpacing = 5;
constexpr int kButtonInnerSpacing = 15;
constexpr int kButtonOuterSpacing = 5;
constexpr int kContentSpacingBelow = 30;

// A bare holder that keeps `margins` of empty space around `inner`, for spacing outside a
// widget that the grid itself cannot give one cell.
QWidget* spaced(QWidget* parent, QWidget* inner, QMargins margins) {
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    inner->setParent(holder);
    layout->addWidget(inner);
    return holder;
}

// Vertical spacing above and below the input, which sits centred in its row: the row is that
// much taller than the input, at the input's natural height and, in a window too small for
// that, at the least height the input takes (only the skills box gives up height). An empty
// item beside the row asks for the natural height; the row's minimum is the least one.
void keep_spacing_around(QGridLayout* grid, int row, QWidget* input) {
    grid->addItem(new QSpacerItem(0, input->sizeHint().height() + 2 * kInputSpacing,
                                  QSizePolicy::Fixed, QSizePolicy::Preferred),
                  row, 2);
    const int least = std::min(input->sizeHint().height(), input->minimumSizeHint().height());
    grid->setRowMinimumHeight(row, least + 2 * kInputSpacing);
}

} // namespace

AddData::AddData(MainWindow& window, EmployeeRecord user_info)
    : Page(window, std::move(user_info)) {
    build_frames();
    build_flags();
    m_nav = new NavBar(window, this->user_info());
    build_title();
    build_form_rows();
    build_buttons();
    bind_form_check();
    place_frames();
    set_traversal_order();
}

void AddData::build_frames() {
    m_header = make_frame(window().surface());
    m_content = make_frame(window().surface());
    m_content->setObjectName(QStringLiteral("add_data_content"));
    new Footer(window(),
               QStringLiteral("Please Enter ALL Fields CORRECTLY in Order to Save Data."));
}

void AddData::build_flags() {
    m_flags = new FormFlags(error_boxes(*context().dialogs), this);
    m_flags->set_report([](const FormatFlags& flags) { trace({flags_line(flags)}); });
}

void AddData::build_title() {
    auto* title = new QLabel(QStringLiteral("Add Data"), m_header);
    title->setFont(times_font(35, true));
    // Row 0 of the header frame stays empty.
    grid_of(m_header)->addWidget(title, 1, 0);
}

void AddData::build_form_rows() {
    QGridLayout* grid = grid_of(m_content);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(8, 1);
    grid->setColumnStretch(0, 1);

    int row = 0;
    auto add_row = [&](const QString& label_text, auto make_input) {
        // The label is made first, so that a screen reader comes to it before the input it names.
        QLabel* label = make_field_label(label_text, m_content);
        auto* input = make_input();
        label->setBuddy(input);
        grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        // No horizontal alignment: every input takes the width of column 1, which the text
        // boxes set.
        grid->addWidget(input, row, 1, Qt::AlignVCenter);
        keep_spacing_around(grid, row, input);
        ++row;
        return input;
    };
    FormFlags& flags = *m_flags;
    QWidget* parent = m_content;
    m_inputs.name = add_row(QStringLiteral("Employee Name"), [&] { return new LineEntry(parent); });
    m_inputs.password = add_row(QStringLiteral("Password"), [&] { return new LineEntry(parent); });
    show_as_stars(m_inputs.password);
    m_inputs.position = add_row(QStringLiteral("Position"), [&] { return new LineEntry(parent); });
    m_inputs.ssn = add_row(QStringLiteral("SSN"), [&] { return new SsnField(flags, parent); });
    m_inputs.home_address =
        add_row(QStringLiteral("Home Address"), [&] { return new LineEntry(parent); });
    m_inputs.email =
        add_row(QStringLiteral("Email"), [&] { return new EmailField(flags, parent); });
    m_inputs.phone =
        add_row(QStringLiteral("Phone Number"), [&] { return new PhoneField(flags, parent); });
    m_inputs.skills = add_row(QStringLiteral("Skills"), [&] { return new TextBox(parent); });
    // A paste from the context menu or a drop changes an input without any key or focus event.
    m_inputs.on_change_without_key(this, [this] { form_validation(); });
}

void AddData::build_buttons() {
    QGridLayout* grid = grid_of(m_content);
    const QMargins button_spacing(kButtonOuterSpacing, 0, kButtonOuterSpacing, 0);
    m_cancel = make_button(QStringLiteral("Cancel"), m_content);
    add_inner_spacing(m_cancel, 0, kButtonInnerSpacing);
    grid->addWidget(spaced(m_content, m_cancel, button_spacing), 8, 0, Qt::AlignVCenter);
    MainWindow& window = this->window();
    const EmployeeRecord& who = user_info();
    connect(m_cancel, &QPushButton::clicked, &window, [&window, who] { show_home(window, who); });

    // Hidden until the form check finds the form valid.
    m_add_data = make_button(QStringLiteral("Add Data"), m_content);
    add_inner_spacing(m_add_data, 0, kButtonInnerSpacing);
    m_add_data_cell = spaced(m_content, m_add_data, button_spacing);
    grid->addWidget(m_add_data_cell, 8, 1, Qt::AlignVCenter);
    m_add_data_cell->hide();
    connect(m_add_data, &QPushButton::clicked, this, &AddData::add_data);
}

void AddData::bind_form_check() {
    auto& bindings = WindowBindings::of(&window());
    for (auto type : {QEvent::KeyRelease, QEvent::KeyPress, QEvent::FocusOut, QEvent::FocusIn})
        bindings.bind(type, [this](QEvent*) { form_validation(); });
}

void AddData::place_frames() {
    // Neither frame fills its row: both keep their natural size, centred.
    window().grid()->addWidget(m_header, 1, 0, Qt::AlignCenter);
    // Half a pixel of border rounds to one.
    add_highlight_border(m_content, 1);
    QWidget* placed =
        spaced(window().surface(), m_content, QMargins(0, 0, 0, kContentSpacingBelow));
    window().grid()->addWidget(placed, 2, 0, Qt::AlignCenter);
    m_header->show();
    placed->show();
}

void AddData::set_traversal_order() {
    // The header bar was created before the form, but the form's inputs and buttons come first.
    set_tab_order({m_inputs.name, m_inputs.password, m_inputs.position, m_inputs.ssn,
                   m_inputs.home_address, m_inputs.email, m_inputs.phone, m_inputs.skills, m_cancel,
                   m_add_data, m_nav->log_out_button()});
    // The first input has the keyboard focus, as on every page.
    m_inputs.name->setFocus();
}

const FormatFlags& AddData::format_bool() const {
    return m_flags->format_bool();
}

bool AddData::form_is_valid() const {
    const QString skills = m_inputs.skills->content();
    return !m_inputs.name->text().isEmpty() && !m_inputs.password->text().isEmpty() &&
           !m_inputs.position->text().isEmpty() && !m_inputs.home_address->text().isEmpty() &&
           !skills.isEmpty() && skills != QStringLiteral("\n") && m_flags->all();
}

void AddData::form_validation() {
    m_add_data_cell->setVisible(form_is_valid());
}

void AddData::add_data() {
    auto store = open_store(context());
    if (!store)
        return;
    EmployeeRecord named;
    m_inputs.collect_into(named);
    store->insert({}, named);
}

} // namespace qm::gui
