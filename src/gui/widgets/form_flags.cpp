/*
 * Keeps a form's three format flags and decides whether a field losing focus puts up its error
 * box. Results go in through set() and validation() reads them back later, so it judges the last
 * stored flag and never looks at the content itself.
 */
#include "gui/widgets/form_flags.h"

#include <QFocusEvent>
#include <QWidget>

namespace qm::gui {

bool leaves_field(const QWidget* field, const QFocusEvent* event) {
    return event->reason() != Qt::ActiveWindowFocusReason &&
           event->reason() != Qt::PopupFocusReason && field->isVisible();
}

FormFlags::FormFlags(ShowError show_error, QObject* parent)
    : QObject(parent), m_show_error(std::move(show_error)) {}

bool FormFlags::value(FieldKind kind) const {
    switch (kind) {
    case FieldKind::Ssn:
        return m_flags.ssn;
    case FieldKind::PhoneNumber:
        return m_flags.phone_number;
    case FieldKind::Email:
        break;
    }
    return m_flags.email;
}

void FormFlags::set(FieldKind kind, bool value) {
    switch (kind) {
    case FieldKind::Ssn:
        m_flags.ssn = value;
        return;
    case FieldKind::PhoneNumber:
        m_flags.phone_number = value;
        return;
    case FieldKind::Email:
        m_flags.email = value;
        return;
    }
}

void FormFlags::report() const {
    if (m_report)
        m_report(m_flags);
}

bool FormFlags::validation(FieldKind kind, QWidget* field, bool empty) const {
    const bool flag = value(kind);
    // An empty field raises no box, yet its flag is still returned: empty with a false flag gives
    // false silently.
    if (!empty && !flag) {
        const FormatErrorText box = format_error_text(kind);
        m_show_error(field->window(), box.title, box.text);
    }
    return flag;
}

} // namespace qm::gui
