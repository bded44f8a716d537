#pragma once

// The checked fields' kinds and the texts of their error boxes.

#include <QString>

namespace qm::gui {

// Which of the three checked fields a widget is.
enum class FieldKind { Ssn, PhoneNumber, Email };

// The error box texts, exactly as the fields show them.
struct FormatErrorText {
    QString title;
    QString text;
};
FormatErrorText format_error_text(FieldKind kind);

} // namespace qm::gui
