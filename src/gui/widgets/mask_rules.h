#pragma once

// MaskRules: the rules of one kind of masked field.

#include "core/rules/field_masks.h"
#include "gui/widgets/format_error_text.h"

#include <string>
#include <string_view>

namespace qm::gui {

// What sets one kind of masked field apart: the flag it keeps and the rules it runs.
struct MaskRules {
    FieldKind kind;
    bool (*well_formed)(std::u32string_view content);
    MaskResult (*press_rule)(std::u32string content, MaskKey key);
    MaskResult (*release_rule)(std::u32string content);
    // Whether the release rule reports the form's flags, as the SSN's does.
    bool release_reports;
};

} // namespace qm::gui
