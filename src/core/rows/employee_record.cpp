/*
 * Turns field values into display text, looking a field up by name when given a whole record.
 */
#include "core/rows/employee_record.h"

#include <cstdint>
#include <string>

namespace qm {

std::string display_text(const Value& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return std::to_string(*i);
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    // An empty value matches neither type and gives an empty string.
    return {};
}

std::optional<std::string> field_text(const EmployeeRecord& record, std::string_view field) {
    const Value* v = record.find(std::string(field));
    if (!v)
        return std::nullopt;
    return display_text(*v);
}

} // namespace qm
