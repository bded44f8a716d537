#pragma once

// SearchMatcher: whether a row holds the typed text, by the rules of the list page's search.

#include "core/rows/record_rows.h"
#include "core/search/search_folder.h"

#include <cstddef>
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
// Both sides are compared as fold_for_search gives them: ASCII text in place, without a copy,
// other text folded first. The searched fields are found among a field list's names once, for
// every row that shares the list.
class SearchMatcher {
public:
    SearchMatcher(std::optional<std::string_view> field, std::string_view text);
    // False for every record when the text is too short for the rule that applies.
    bool can_match() const { return m_can_match; }
    // Whether the text is looked for as typed in the decimal identifier.
    bool by_id() const { return m_by_id; }
    // The chosen field, or none for all searchable fields.
    const std::optional<std::string>& field() const { return m_field; }
    // The text as typed, and folded.
    const std::string& text() const { return m_text; }
    const std::string& needle() const { return m_needle; }
    // For a row of compact rows, whose field list's columns `map_columns` gave.
    bool matches(const RecordRows& rows, std::size_t row, const std::vector<std::size_t>& columns);

    // Where each searched field stands among `names`, in the order the search looks at them;
    // kNoIndex for a field that is not there.
    std::vector<std::size_t> map_columns(const std::vector<std::string>& names) const;

private:
    template <typename Text>
    bool matches_texts(Text text_at, const std::vector<std::size_t>& columns);
    bool contains_folded(std::string_view text);

    std::optional<std::string> m_field;
    bool m_by_id = false;
    bool m_can_match = false;
    std::string m_text;
    std::string m_needle;
    bool m_needle_ascii = true;
    SearchFolder m_folder;
    std::string m_folded;
};

} // namespace qm
