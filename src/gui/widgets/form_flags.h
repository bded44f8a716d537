#pragma once

// FormFlags: the format flags of a form, and the focus-out checks of its SSN, phone and e-mail
// fields.

#include "core/rules/field_masks.h"
#include "gui/widgets/format_error_text.h"

#include <QObject>
#include <QString>

#include <functional>

class QFocusEvent;
class QWidget;

namespace qm::gui {

// Whether a field's focus-out asks for its check. Leaving the window (for another program, or
// for the error box itself) is not leaving the field; only a focus move inside the window is,
// while the field is still shown: a page being cleared away takes its fields with it.
bool leaves_field(const QWidget* field, const QFocusEvent* event);

// The format flags of one form ("ssn", "email", "phone_number"), shared by its three fields.
class FormFlags : public QObject {
    Q_OBJECT
public:
    // Shows an error box with `title` and `text` over `window` and waits for it to close.
    using ShowError =
        std::function<void(QWidget* window, const QString& title, const QString& text)>;

    // Error boxes of the form's fields are shown through `show_error`.
    FormFlags(ShowError show_error, QObject* parent);

    const FormatFlags& format_bool() const { return m_flags; }
    bool value(FieldKind kind) const;
    void set(FieldKind kind, bool value);
    bool all() const { return m_flags.all(); }

    // Called after the press handling of every key press in one of the fields and after the
    // SSN release rule; the Add Data page prints the flags line from it, the dialog sets none.
    using Report = std::function<void(const FormatFlags&)>;
    void set_report(Report report) { m_report = std::move(report); }
    void report() const;

    // The focus-out check of the form's field of `kind`: shows that field's error box over
    // `field` when its content is not empty and its flag is false; returns whether the flag
    // holds.
    bool validation(FieldKind kind, QWidget* field, bool empty) const;

private:
    ShowError m_show_error;
    FormatFlags m_flags;
    Report m_report;
};

} // namespace qm::gui
