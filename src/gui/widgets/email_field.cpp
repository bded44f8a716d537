/*
 * Keeps the form's e-mail flag in step with the typed text and runs the error check when the focus
 * leaves the field.
 */
#include "gui/widgets/email_field.h"

#include <QFocusEvent>

namespace qm::gui {

EmailField::EmailField(FormFlags& flags, QWidget* parent) : LineEntry(parent), m_flags(&flags) {}

bool EmailField::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        m_release_attached = true;
        // The key is not applied yet: typing b after a checks "a" here, and "ab" only at the
        // release.
        email_format();
        if (m_flags)
            m_flags->report();
    }
    const bool handled = LineEntry::event(event);
    if (event->type() == QEvent::KeyRelease && m_release_attached)
        email_format();
    return handled;
}

void EmailField::focusOutEvent(QFocusEvent* event) {
    LineEntry::focusOutEvent(event);
    if (leaves_field(this, event))
        email_validation();
}

bool EmailField::email_format() {
    const bool flag = email_well_formed(content().toStdU32String());
    if (m_flags)
        m_flags->set(FieldKind::Email, flag);
    return flag;
}

bool EmailField::email_validation() {
    // Once the flags object is gone, the result is false and no check runs.
    return m_flags && m_flags->validation(FieldKind::Email, this, content().isEmpty());
}

} // namespace qm::gui
