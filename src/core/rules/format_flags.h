#pragma once

// FormatFlags: whether each of a form's SSN, e-mail and phone fields is well formed.

#include <string>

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

} // namespace qm
