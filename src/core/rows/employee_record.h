#pragma once

// The shared value types: a field value, EmployeeRecord and RecordSet.

#include "core/rows/ordered_map.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qm {

// A field value: empty (a stored NULL), an integer, or a UTF-8 text.
using Value = std::variant<std::monostate, std::int64_t, std::string>;

inline bool is_empty(const Value& v) {
    return std::holds_alternative<std::monostate>(v);
}
inline bool is_integer(const Value& v) {
    return std::holds_alternative<std::int64_t>(v);
}
inline bool is_text(const Value& v) {
    return std::holds_alternative<std::string>(v);
}

// The value as a user sees it: an integer in decimal, a text as it is, an empty value as "".
std::string display_text(const Value& v);

// One employee: field name to value. From the store always the nine columns in column order;
// record files may carry other field names, so it is a map and not a struct.
using EmployeeRecord = OrderedMap<std::string, Value>;

// Integer key to EmployeeRecord, in insertion order.
using RecordSet = OrderedMap<std::int64_t, EmployeeRecord>;

// The nine columns of the employees table, in column order.
inline constexpr std::array<std::string_view, 9> kColumns = {
    "employee_id",  "employee_name", "password",     "position", "ssn",
    "home_address", "email",         "phone_number", "skills"};

// The eight fields a search may look at (every column but the password).
inline constexpr std::array<std::string_view, 8> kSearchableFields = {
    "employee_id",  "employee_name", "position",     "ssn",
    "home_address", "email",         "phone_number", "skills"};

inline constexpr std::string_view kPasswordField = "password";

// The field's value as display text, or nullopt when the record lacks the field.
std::optional<std::string> field_text(const EmployeeRecord& record, std::string_view field);

} // namespace qm
