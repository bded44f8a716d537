#pragma once

// Search over the rows of the record list: which positions hold the typed text.

#include "core/employee_record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// The keys of the records that contain `text`, in the RecordSet's order.
// With a field: for `employee_id` any non-empty text is looked for as typed in the decimal
// identifier; for the other fields a text of two or more characters is looked for in lower
// case. Without a field: a text of two or more characters, in lower case, in any of the eight
// searchable fields. The password is never looked at.
std::vector<std::int64_t> search(const RecordSet& records, std::optional<std::string_view> field,
                                 std::string_view text);

// UTF-8 text lower-cased code point by code point with the Unicode simple case mapping, the
// same in every locale. Bytes that are not valid UTF-8 are kept as they are.
std::string to_lower(std::string_view text);
void append_lower(std::string_view text, std::string& out);

// The number of Unicode characters in UTF-8 text (an invalid byte counts as one).
std::size_t character_count(std::string_view text);

} // namespace qm
