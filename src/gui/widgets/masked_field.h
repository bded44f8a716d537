#pragma once

// What the SSN and phone fields of the Add Data form and the detail dialog share.

#include "gui/widgets/form_flags.h"
#include "gui/widgets/mask_rules.h"
#include "gui/widgets/text_box.h"

#include <QPointer>

#include <string>
#include <string_view>

namespace qm::gui {

// The machinery of the SSN and phone fields: a box 1.45 lines high whose press rule runs
// before Qt applies the key and whose release rule runs after it, from the field's first key
// press on; changes without a key set the flag from the content.
//
// The rules only look at and change the end of the content. A key pressed while the cursor is
// not at the end, or while text is selected, is applied by Qt where the cursor is; the press
// then only sets the flag from the content, and the release rule still tidies the end.
// A read-only field is never changed by the rules; its flag is the check of its content.
class MaskedField : public TextBox {
    Q_OBJECT
public:
    // Whether a key press has attached the release rule yet.
    bool release_rule_attached() const { return m_release_attached; }

protected:
    // `rules` must outlive the field.
    MaskedField(const MaskRules& rules, FormFlags& flags, QWidget* parent);

    // The press rule once without a key, which each kind of field offers under its own name:
    // sets the field's flag and returns it; an editable field may get separators appended.
    bool format();
    // The release rule on the content as it is: sets the field's flag, and reports the flags
    // when the kind's rule does.
    void char_limit();
    // The focus-out check, which each kind of field runs under its own name when the focus
    // leaves it: shows the field's error box when the content is not empty and the flag is
    // false; returns whether the flag holds.
    bool validation_of_kind();

    // The press rule runs here, before Qt sees the key; the release rule after Qt handled it.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    double lines_high() const override { return 1.45; }
    // Content pasted, dropped or deleted without a key: the flag is the check of it, no rule.
    void on_change_without_key() override;

private:
    // The key-press handler: attaches the release rule and runs the press rule for this key.
    void format_data(const QKeyEvent* event);
    bool run_press_rule(MaskKey key, bool at_end);
    void set_flag(bool value);
    void replace_content(const std::u32string& from, const std::u32string& to);

    const MaskRules& m_rules;
    QPointer<FormFlags> m_flags;
    bool m_release_attached = false;
};

} // namespace qm::gui
