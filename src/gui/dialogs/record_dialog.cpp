#include "gui/dialogs/record_dialog.h"

#include "gui/shell/main_window.h"
#include "gui/shell/style.h"
#include "gui/shell/window_bindings.h"
#include "gui/widgets/email_field.h"
#include "gui/widgets/form_flags.h"
#include "gui/widgets/line_entry.h"
#include "gui/widgets/phone_field.h"
#include "gui/widgets/ssn_field.h"
#include "gui/widgets/text_box.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace qm::gui {

namespace {

QString text_of(const EmployeeRecord& record, std::string_view field) {
    return QString::fromStdString(field_text(record, field).value_or(std::string()));
}

// A read-only input takes no typing and looks closed for editing in the style's own way: its
// background is the base colour the style gives disabled inputs, while its text keeps the
// normal colour, so it stays readable and selectable.
template <typename Input> void set_read_only(Input* input, bool read_only) {
    input->setReadOnly(read_only);
    if (!read_only)
        return;
    QPalette palette = input->palette();
    const QBrush closed = palette.brush(QPalette::Disabled, QPalette::Base);
    palette.setBrush(QPalette::Active, QPalette::Base, closed);
    palette.setBrush(QPalette::Inactive, QPalette::Base, closed);
    input->setPalette(palette);
}

} // namespace

Query::Query(MainWindow& window, RecordSet records, Mode mode)
    : QDialog(&window), m_window(window), m_records(std::move(records)), m_mode(mode) {
    set_up_window();
    build_frames();
    bind_change_check();
    build_value_rows();
    apply_mode();
    build_update_button();
    fit_into_window();
    set_flags_from_shown_values();
    // A paste from the context menu or a drop is checked as a key release is.
    m_inputs.on_change_without_key(this, [this] { update_data(); });
}

Query::~Query() = default;

void Query::set_up_window() {
    setWindowTitle(QStringLiteral("View Query"));
    setFixedSize(705, 650);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackground);
    setPalette(palette);
    setAutoFillBackground(true);
    setWindowModality(Qt::ApplicationModal);
}

void Query::build_frames() {
    auto* dialog_grid = new QGridLayout(this);
    dialog_grid->setContentsMargins(0, 0, 0, 0);
    dialog_grid->setSpacing(0);
    // No stretching row or column: the frame keeps its natural size in the top-left corner.
    // With no spare room inside it, weights on its rows and columns would change nothing; Qt
    // would instead split the natural size between them, so none are set.
    m_frame = make_frame(this);
    dialog_grid->addWidget(m_frame, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    m_content = make_frame(m_frame);
    grid_of(m_frame)->addWidget(m_content, 1, 1);
}

void Query::bind_change_check() {
    WindowBindings::of(this).bind(QEvent::KeyRelease, [this](QEvent*) { update_data(); });
}

void Query::build_value_rows() {
    m_flags = new FormFlags(*m_window.context().dialogs, this);
    QGridLayout* grid = grid_of(m_content);
    const EmployeeRecord& shown = record();
    int row = 1;
    // The label is made first, so that a screen reader comes to it before the value it names.
    auto add_row = [&](std::string_view field, auto make_value, Qt::Alignment align) {
        QLabel* label = make_field_label(
            QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size())), m_content);
        auto* value = make_value();
        label->setBuddy(value);
        grid->addWidget(label, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(value, row, 2, align);
        ++row;
        return value;
    };
    // No horizontal alignment: an input fills the width of column 2.
    const Qt::Alignment fill_width = Qt::AlignVCenter;
    auto line = [&](std::string_view field) {
        return add_row(
            field,
            [&] {
                auto* entry = new LineEntry(m_content);
                entry->setText(text_of(shown, field));
                return entry;
            },
            fill_width);
    };
    auto box = [&](std::string_view field, auto make_box) {
        return add_row(
            field,
            [&] {
                auto* made = make_box();
                made->set_content(text_of(shown, field));
                return made;
            },
            fill_width);
    };

    m_id = add_row(
        "employee_id", [&] { return make_label(text_of(shown, "employee_id"), m_content); },
        Qt::AlignLeft | Qt::AlignVCenter);
    m_inputs.name = line("employee_name");
    m_inputs.password = line("password");
    show_as_stars(m_inputs.password);
    m_inputs.position = line("position");
    m_inputs.ssn = box("ssn", [&] { return new SsnField(*m_flags, m_content); });
    m_inputs.home_address = line("home_address");
    m_inputs.email = box("email", [&] { return new EmailField(*m_flags, m_content); });
    m_inputs.phone = box("phone_number", [&] { return new PhoneField(*m_flags, m_content); });
    m_inputs.skills = box("skills", [&] { return new TextBox(m_content); });
}

void Query::apply_mode() {
    const bool read_only = m_mode == Mode::ReadOnly;
    for (QLineEdit* entry : {m_inputs.name, m_inputs.password, m_inputs.position,
                             m_inputs.home_address, static_cast<LineEntry*>(m_inputs.email)})
        set_read_only(entry, read_only);
    for (TextBox* box : {static_cast<TextBox*>(m_inputs.ssn), static_cast<TextBox*>(m_inputs.phone),
                         m_inputs.skills})
        set_read_only(box, read_only);
}

void Query::build_update_button() {
    m_update = make_button(QStringLiteral("Update"), m_frame);
    // Centred below the content frame, shown by the change check.
    grid_of(m_frame)->addWidget(m_update, 3, 1, Qt::AlignCenter);
    m_update->hide();
    connect(m_update, &QPushButton::clicked, this, &Query::press_update);
}

void Query::fit_into_window() {
    // The text boxes ask for 80 columns and the skills box for 24 lines as well, more than the
    // fixed window holds; Qt would squeeze them only as far as it must, and the skills box
    // again whenever "Update" appears. So they give up what does not fit once, here, and the
    // rows below the skills box keep room for "Update".
    m_frame->ensurePolished();
    const QSize natural = m_frame->sizeHint();
    const int too_wide = natural.width() - width();
    if (too_wide > 0)
        for (TextBox* box : {static_cast<TextBox*>(m_inputs.ssn),
                             static_cast<TextBox*>(m_inputs.phone), m_inputs.skills})
            box->setMaximumWidth(box->sizeHint().width() - too_wide);
    const int too_high = natural.height() + m_update->sizeHint().height() - height();
    if (too_high > 0)
        m_inputs.skills->setMaximumHeight(
            std::max(m_inputs.skills->minimumSizeHint().height(),
                     m_inputs.skills->sizeHint().height() - too_high));
}

void Query::set_flags_from_shown_values() {
    // In editable mode the press rules may append separators to the shown SSN or phone value.
    m_inputs.ssn->ssn_format();
    m_inputs.email->email_format();
    m_inputs.phone->phone_format();
}

Query* Query::open(MainWindow& window, RecordSet records, Mode mode) {
    auto* dialog = new Query(window, std::move(records), mode);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return dialog;
}

void Query::keyPressEvent(QKeyEvent* event) {
    if (const std::optional<bool> next = control_tab_direction(event)) {
        focusNextPrevChild(*next);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Query::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
    if (event->isAccepted())
        m_window.activateWindow();
}

EmployeeRecord Query::get_current_entry_data() const {
    EmployeeRecord current;
    current.reserve(kColumns.size());
    const Value* id = record().find(std::string(kColumns[0]));
    current.set(std::string(kColumns[0]), id ? *id : Value{});
    m_inputs.collect_into(current);
    return current;
}

void Query::update_data() {
    auto store = open_store(m_window.context());
    if (!store)
        return;
    const Value* id = record().find(std::string(kColumns[0]));
    std::optional<EmployeeRecord> stored;
    if (id && is_integer(*id))
        stored = store->select(std::get<std::int64_t>(*id));
    EmployeeRecord current = get_current_entry_data();
    if (stored && !(current == *stored) && m_flags->all()) {
        m_update_store = std::move(store);
        m_update_record = std::move(current);
        m_update->show();
    } else {
        m_update_store.reset();
        m_update_record = {};
        m_update->hide();
    }
}

void Query::press_update() {
    // The connection is closed after the first press; another press before the next key
    // release reports the closed connection, as the store does for any second change.
    if (m_update_store)
        m_update_store->update(m_update_record);
}

} // namespace qm::gui
