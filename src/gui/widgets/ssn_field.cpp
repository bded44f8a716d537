/*
 * Gives the masked field its SSN rules and, once the base has handled a focus loss, validates only
 * if leaves_field agrees.
 */
#include "gui/widgets/ssn_field.h"

namespace qm::gui {

namespace {

constexpr MaskRules kSsnRules{FieldKind::Ssn, ssn_well_formed, ssn_press_rule, ssn_char_limit,
                              true};

} // namespace

SsnField::SsnField(FormFlags& flags, QWidget* parent) : MaskedField(kSsnRules, flags, parent) {}

void SsnField::focusOutEvent(QFocusEvent* event) {
    MaskedField::focusOutEvent(event);
    if (leaves_field(this, event))
        ssn_validation();
}

} // namespace qm::gui
