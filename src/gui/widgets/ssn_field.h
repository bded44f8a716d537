#pragma once

// The SSN field of the Add Data form and the detail dialog.

#include "gui/widgets/masked_field.h"

namespace qm::gui {

// The SSN field: typing digits gives two digits, "-", three digits, "-", four digits; flag
// "ssn" holds for exactly 11 characters of which exactly two are "-".
class SsnField : public MaskedField {
    Q_OBJECT
public:
    SsnField(FormFlags& flags, QWidget* parent);

    // The SSN press rule once without a key: sets flag "ssn" and returns it; an editable field
    // may get a hyphen appended.
    bool ssn_format() { return format(); }
    // The focus-out check: the SSN error box when the content is not empty and flag
    // "ssn" is false; returns whether the flag holds.
    bool ssn_validation() { return validation_of_kind(); }

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

} // namespace qm::gui
