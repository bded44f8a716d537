#pragma once

// Search over the rows of the record list: which positions hold the typed text.

#include "core/employee_record.h"
#include "core/record_rows.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Whether one row contains the search text.
// With a field: for `employee_id` any non-empty text is looked for as typed in the decimal
// identifier; for the other fields a text of two or more characters is looked for in lower
// case. Without a field: a text of two or more characters, in lower case, in any of the eight
// searchable fields. The password is never looked at.
//
// Texts are compared in place: ASCII text without a lowered copy, other text lowered with the
// Unicode simple case mapping first. The searched fields are found among a field list's names
// once, for every row that shares the list.
class SearchMatcher {
public:
    SearchMatcher(std::optional<std::string_view> field, std::string_view text);
    // False for every record when the text is too short for the rule that applies.
    bool can_match() const { return m_can_match; }
    // For a row of compact rows, whose field list's columns `map_columns` gave.
    bool matches(const RecordRows& rows, std::size_t row, const std::vector<std::size_t>& columns);

    // Where each searched field stands among `names`, in the order the search looks at them;
    // RecordRows::npos for a field that is not there.
    std::vector<std::size_t> map_columns(const std::vector<std::string>& names) const;

private:
    template <typename Text>
    bool matches_texts(Text text_at, const std::vector<std::size_t>& columns);
    bool contains_lowered(std::string_view text);

    std::optional<std::string> m_field;
    bool m_by_id = false;
    bool m_can_match = false;
    std::string m_text;
    std::string m_needle;
    bool m_needle_ascii = true;
    std::string m_lowered;
};

// The rows that contain `text`, in order; each field list's columns are mapped once.
std::vector<std::size_t> search(const RecordRows& rows, std::optional<std::string_view> field,
                                std::string_view text);

// UTF-8 text lower-cased code point by code point with the Unicode simple case mapping, the
// same in every locale. Bytes that are not valid UTF-8 are kept as they are.
std::string to_lower(std::string_view text);
void append_lower(std::string_view text, std::string& out);

// The number of Unicode characters in UTF-8 text (an invalid byte counts as one).
std::size_t character_count(std::string_view text);

} // namespace qm
