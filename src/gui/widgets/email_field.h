#pragma once

// The e-mail field shared by the Add Data form and the detail dialog.

#include "gui/widgets/form_flags.h"
#include "gui/widgets/line_entry.h"

#include <QPointer>

namespace qm::gui {

// The e-mail field: a single-line entry whose flag follows the e-mail check.
class EmailField : public LineEntry {
    Q_OBJECT
public:
    EmailField(FormFlags& flags, QWidget* parent);

    QString content() const { return text(); }
    void set_content(const QString& value) { setText(value); }

    // The e-mail check, run at every key press and, once one has been seen, at every key
    // release: sets flag "email" from the check of the content and returns it.
    bool email_format();
    // The focus-out check: the e-mail error box when the content is not empty and flag "email"
    // is false; returns whether the flag holds.
    bool email_validation();

    bool release_rule_attached() const { return m_release_attached; }

protected:
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void on_change_without_key() override { email_format(); }

private:
    QPointer<FormFlags> m_flags;
    bool m_release_attached = false;
};

} // namespace qm::gui
