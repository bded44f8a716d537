#pragma once

// The SSN and phone fields shared by the Add Data form and the detail dialog.

#include "core/field_masks.h"
#include "gui/form_flags.h"
#include "gui/text_box.h"

#include <QPointer>

#include <string>

namespace qm::gui {

// The SSN or phone field: a box 1.45 lines high whose press rule runs before Qt applies the
// key and whose release rule runs after it, from the field's first key press on.
//
// The rules only look at and change the end of the content. A key pressed while the cursor is
// not at the end, or while text is selected, is applied by Qt where the cursor is; the press
// then only sets the flag from the content, and the release rule still tidies the end.
// A read-only field is never changed by the rules; its flag is the check of its content.
class MaskedField : public TextBox {
    Q_OBJECT
public:
    MaskedField(FieldKind kind, FormFlags& flags, QWidget* parent);

    FieldKind kind() const { return m_kind; }

    // The press rule once without a key (`ssn_format` / `phone_format`): sets the form's flag
    // and returns it; an editable field may get separators appended.
    bool format();
    // The focus-out check (`ssn_validation` / `phone_validation`): shows the error box when the
    // content is not empty and the flag is false; returns whether the flag holds.
    bool validate();

    // Whether a key press has attached the release rule yet.
    bool release_rule_attached() const { return m_release_attached; }

protected:
    // The press rule runs here, before Qt sees the key; the release rule after Qt handled it.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    double lines_high() const override { return 1.45; }
    // Content pasted, dropped or deleted without a key: the flag is the check of it, no rule.
    void on_change_without_key() override;

private:
    // `format_data`: attaches the release rule and runs the press rule for this key.
    void format_data(const QKeyEvent* event);
    bool run_press_rule(MaskKey key, bool at_end);
    void run_release_rule();
    void replace_content(const std::u32string& from, const std::u32string& to);

    FieldKind m_kind;
    QPointer<FormFlags> m_flags;
    bool m_release_attached = false;
};

} // namespace qm::gui
