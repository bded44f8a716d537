#pragma once

// The rules behind the SSN, phone and e-mail fields: pure functions from a field's content
// (and, for the press rules, whether the key is Backspace) to its new content and flag.
// Contents are sequences of Unicode code points.

#include <string>
#include <string_view>

namespace qm {

// The three format flags of one form; each false until a rule sets it.
struct FormatFlags {
    bool ssn = false;
    bool email = false;
    bool phone_number = false;

    bool all() const { return ssn && email && phone_number; }
    friend bool operator==(const FormatFlags&, const FormatFlags&) = default;
};

// The flags as one console line, in the order ssn, email, phone_number:
// {"ssn":false,"email":true,"phone_number":false}
std::string flags_line(const FormatFlags& flags);

// What a press rule needs to know of the key: only Backspace is treated apart. Other also
// stands for running a rule without any key.
enum class MaskKey { Other, Backspace };

// What a rule leaves: the new content and the flag it computed.
struct MaskResult {
    std::u32string content;
    bool flag = false;
    friend bool operator==(const MaskResult&, const MaskResult&) = default;
};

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
