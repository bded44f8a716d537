/*
 * Writes three flags as a JSON object without spaces.
 */
#include "core/rules/format_flags.h"

namespace qm {

namespace {

const char* flag_text(bool value) {
    return value ? "true" : "false";
}

} // namespace

std::string flags_line(const FormatFlags& flags) {
    // The leading std::string makes each + join strings rather than add pointers.
    return std::string("{\"ssn\":") + flag_text(flags.ssn) +
           ",\"email\":" + flag_text(flags.email) +
           ",\"phone_number\":" + flag_text(flags.phone_number) + "}";
}

} // namespace qm
