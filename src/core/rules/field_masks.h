#pragma once

// The rules behind the SSN, phone and e-mail fields: pure functions from a field's content
// (and, for the press rules, whether the key is Backspace) to its new content and flag.
// Contents are sequences of Unicode code points.

#include "core/rules/format_flags.h"
#include "core/rules/mask_result.h"

#include <string>
#include <string_view>

namespace qm {

// Exactly 11 characters, exactly two of them "-", wherever they stand.
bool ssn_well_formed(std::u32string_view content);
// Exactly 14 characters holding each of "(", ")", " " and "-" at least once.
bool phone_well_formed(std::u32string_view content);
// The whole content matches \b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Z|a-z]{2,}\b.
bool email_well_formed(std::u32string_view content);

// The SSN press rule on the content before the key: appends a hyphen once the content holds
// two and six characters; on Backspace, prepares the content so that the key's own deletion
// at the end removes exactly the last character it had before the press.
MaskResult ssn_press_rule(std::u32string content, MaskKey key);
// The phone press rule: "(" in front at one character, ")" and " " at four, "-" at nine.
MaskResult phone_press_rule(std::u32string content, MaskKey key);

// The SSN release rule on the content after the key: drops a 12th character, or a last
// character that is neither a digit nor "-"; the flag is whether the result is well formed.
MaskResult ssn_char_limit(std::u32string content);
// The phone release rule: drops a 15th character, or a last character that is neither a digit
// nor one of "(", ")", " ", "-".
MaskResult phone_char_limit(std::u32string content);

} // namespace qm
