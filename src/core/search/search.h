#pragma once

// Search over the rows of the record list: which positions hold the typed text.

#include "core/rows/record_rows.h"
#include "core/search/search_folder.h"
#include "core/search/search_matcher.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Where the store puts a searchable field, or past the last column.
std::size_t column_of(std::string_view field);
// The index of the named field among `names`, looked for first where the store puts it;
// kNoIndex when it is not there.
std::size_t position_of(std::string_view field, const std::vector<std::string>& names);

// The rows that contain `text`, in order; each field list's columns are mapped once.
std::vector<std::size_t> search(const RecordRows& rows, std::optional<std::string_view> field,
                                std::string_view text);

// Appends UTF-8 text lower-cased code point by code point with the Unicode simple case
// mapping, the same in every locale. Bytes that are not valid UTF-8 are kept as they are.
void append_lower(std::string_view text, std::string& out);

// The number of Unicode characters in UTF-8 text (an invalid byte counts as one).
std::size_t character_count(std::string_view text);

} // namespace qm
