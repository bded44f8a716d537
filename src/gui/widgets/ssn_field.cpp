#include "gui/widgets/ssn_field.h"

namespace qm::gui {

namespace {

constexpr MaskRules kSsnRules{FieldKind::Ssn, ssn_well_formed, ssn_press_rule, ssn_char_limit,
                              true};

} // namespace

SsnField::SsnField(FormFlags& flags, QWidget* parent) : MaskedField(kSsnRules, flags, parent) {}

} // namespace qm::gui
