#pragma once

// Search over the rows of the record list: which positions hold the typed text.

#include "core/rows/employee_record.h"
#include "core/rows/record_rows.h"

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Folds text as the search compares it: each character is lower-cased with the Unicode simple
// case mapping and then fully case-folded, the same in every locale. So "ΟΔΟΣ" and "οδος" fold
// alike (a final sigma, lower-cased alone, would stay apart from the other one), "ß" folds
// like "ss", and texts that are equal in lower case still fold alike. Bytes that are not valid
// UTF-8 are kept as they are. What each character folds to is remembered, so that a long text
// costs a look-up per character.
class SearchFolder {
public:
    // True when the text held bytes that are not UTF-8, kept as they are.
    bool append(std::string_view text, std::string& out);

private:
    // The folded form of one character of the Basic Multilingual Plane: at most three
    // characters of up to three bytes each.
    struct Folded {
        std::uint8_t size = kUnknown;
        char bytes[11];
    };
    static constexpr std::uint8_t kUnknown = 0xFF;
    static void fold_into(std::int32_t code_point, std::string& out);
    void append_known(std::int32_t code_point, std::string& out);

    std::vector<Folded> m_known;
};

// The text folded as the search compares it.
std::string fold_for_search(std::string_view text);

// The ASCII bytes that characters outside ASCII fold to ("ß" folds to "ss", the Kelvin sign to
// "k"); every byte when some character would fold to nothing. A needle of ASCII holding none
// of them is found in folded text only where the text holds it in ASCII, in any case.
std::bitset<128> ascii_folded_from_others();

// Where the store puts a searchable field, or past the last column.
std::size_t column_of(std::string_view field);
// The index of the named field among `names`, looked for first where the store puts it;
// kNoIndex when it is not there.
std::size_t position_of(std::string_view field, const std::vector<std::string>& names);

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

// The rows that contain `text`, in order; each field list's columns are mapped once.
std::vector<std::size_t> search(const RecordRows& rows, std::optional<std::string_view> field,
                                std::string_view text);

// Appends UTF-8 text lower-cased code point by code point with the Unicode simple case
// mapping, the same in every locale. Bytes that are not valid UTF-8 are kept as they are.
void append_lower(std::string_view text, std::string& out);

// The number of Unicode characters in UTF-8 text (an invalid byte counts as one).
std::size_t character_count(std::string_view text);

} // namespace qm
