#include "gui/widgets/form_flags.h"

#include "gui/dialogs/dialogs.h"

#include <QFocusEvent>
#include <QWidget>

namespace qm::gui {

FormatErrorText format_error_text(FieldKind kind) {
    switch (kind) {
    case FieldKind::Ssn:
        return {QStringLiteral("Invalid SSN Format"),
                QStringLiteral("The SSN You Entered is in an Invalid Format\n\nCORRECT FORMAT:\n"
                               "AA-AAA-AAAA\n\nPlease Try Again.")};
    case FieldKind::PhoneNumber:
        // The example is a number the check accepts: three digits in brackets, three, four.
        return {QStringLiteral("Invalid Phone Format"),
                QStringLiteral("The Phone Number You Entered is in an Invalid Format.\n\n"
                               "Correct Format:\n(123) 456-7890\n\nPlease Try Again.")};
    case FieldKind::Email:
        break;
    }
    return {QStringLiteral("Invalid Email"),
            QStringLiteral("The email you entered is invalid.\n\n Please Try Again.")};
}

bool leaves_field(const QWidget* field, const QFocusEvent* event) {
    return event->reason() != Qt::ActiveWindowFocusReason &&
           event->reason() != Qt::PopupFocusReason && field->isVisible();
}

FormFlags::FormFlags(Dialogs& dialogs, QObject* parent) : QObject(parent), m_dialogs(dialogs) {}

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
    if (!empty && !flag) {
        const FormatErrorText box = format_error_text(kind);
        m_dialogs.show_error(field->window(), box.title, box.text);
    }
    return flag;
}

} // namespace qm::gui
