#pragma once

// The phone field of the Add Data form and the detail dialog.

#include "gui/widgets/masked_field.h"

namespace qm::gui {

// The phone field: typing digits gives "(", three digits, ")", " ", three digits, "-", four
// digits; flag "phone_number" holds for exactly 14 characters holding each of "(", ")", " " and
// "-".
class PhoneField : public MaskedField {
    Q_OBJECT
public:
    PhoneField(FormFlags& flags, QWidget* parent);

    // The phone press rule once without a key: sets flag "phone_number" and returns it; an
    // editable field may get separators added.
    bool phone_format() { return format(); }
    // The focus-out check: the phone error box when the content is not empty and flag
    // "phone_number" is false; returns whether the flag holds.
    bool phone_validation() { return validation_of_kind(); }

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

} // namespace qm::gui
