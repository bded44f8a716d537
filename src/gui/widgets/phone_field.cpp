#include "gui/widgets/phone_field.h"

namespace qm::gui {

namespace {

// Unlike the SSN's, the phone release rule reports nothing.
constexpr MaskRules kPhoneRules{FieldKind::PhoneNumber, phone_well_formed, phone_press_rule,
                                phone_char_limit, false};

} // namespace

PhoneField::PhoneField(FormFlags& flags, QWidget* parent)
    : MaskedField(kPhoneRules, flags, parent) {}

void PhoneField::focusOutEvent(QFocusEvent* event) {
    MaskedField::focusOutEvent(event);
    if (leaves_field(this, event))
        phone_validation();
}

} // namespace qm::gui
