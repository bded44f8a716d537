/*
 * Tells, one row at a time, whether the typed text occurs in the row's searched fields. The
 * constructor folds the text once and settles whether it is long enough to look for; map_columns
 * then turns the searched fields into positions in a field list, and matches reads those cells and
 * compares them. The folded copy of a cell goes into a member buffer, so matching changes the
 * object and two threads cannot share one.
 */
#include "core/search/search_matcher.h"

#include "core/search/search.h"
#include "core/text/utf8.h"

#include <array>
#include <charconv>

namespace qm {

namespace {

using Digits = std::array<char, 24>;

// A value's text as the search sees it; an integer is written into `digits`.
std::string_view text_of(const ValueView& value, Digits& digits) {
    // The view given for an integer points into `digits` and holds only until the next integer is
    // written there. The longest, -9223372036854775808, takes 20 of the 24 characters.
    if (const auto* s = std::get_if<std::string_view>(&value))
        return *s;
    if (const auto* n = std::get_if<std::int64_t>(&value)) {
        auto end = std::to_chars(digits.data(), digits.data() + digits.size(), *n).ptr;
        return {digits.data(), static_cast<std::size_t>(end - digits.data())};
    }
    return {};
}

// Whether ASCII text, lower-cased, contains the lower-case ASCII needle; nothing is copied.
bool ascii_contains(std::string_view haystack, std::string_view needle) {
    if (needle.empty())
        return true;
    // Without this test the unsigned subtraction below would wrap, and the loop would read past
    // the end.
    if (needle.size() > haystack.size())
        return false;
    const auto first = static_cast<unsigned char>(needle[0]);
    // The needle is lower case already, so only its first letter needs an upper-case twin: 'k'
    // (107) gives 'K' (75), while '7' stands for itself.
    const unsigned char first_upper =
        first >= 'a' && first <= 'z' ? static_cast<unsigned char>(first - ('a' - 'A')) : first;
    const std::size_t last = haystack.size() - needle.size();
    for (std::size_t i = 0; i <= last; ++i) {
        const auto c = static_cast<unsigned char>(haystack[i]);
        if (c != first && c != first_upper)
            continue;
        std::size_t k = 1;
        while (k < needle.size() && ascii_lower(static_cast<unsigned char>(haystack[i + k])) ==
                                        static_cast<unsigned char>(needle[k]))
            ++k;
        if (k == needle.size())
            return true;
    }
    return false;
}

} // namespace

SearchMatcher::SearchMatcher(std::optional<std::string_view> field, std::string_view text)
    : m_text(text), m_needle(fold_for_search(text)), m_needle_ascii(is_ascii(m_needle)) {
    // Characters are counted, not bytes, and in the text as typed, so a single two-byte letter is
    // still too short.
    const bool long_enough = character_count(text) >= 2;
    if (field) {
        m_field = std::string(*field);
        m_by_id = *field == kColumns[0];
        m_can_match = m_by_id ? !text.empty() : long_enough;
    } else {
        m_can_match = long_enough;
    }
}

bool SearchMatcher::contains_folded(std::string_view text) {
    // Folding maps ASCII to ASCII, so ASCII text holds no needle with other bytes.
    if (is_ascii(text))
        return m_needle_ascii && ascii_contains(text, m_needle);
    m_folded.clear();
    m_folder.append(text, m_folded);
    return m_folded.find(m_needle) != std::string::npos;
}

std::vector<std::size_t> SearchMatcher::map_columns(const std::vector<std::string>& names) const {
    if (m_field)
        return {position_of(*m_field, names)};
    std::vector<std::size_t> columns;
    columns.reserve(kSearchableFields.size());
    for (std::string_view field : kSearchableFields)
        columns.push_back(position_of(field, names));
    return columns;
}

template <typename Text>
bool SearchMatcher::matches_texts(Text text_at, const std::vector<std::size_t>& columns) {
    if (!m_can_match)
        return false;
    if (m_field) {
        if (columns[0] == kNoIndex)
            return false;
        const std::string_view text = text_at(columns[0]);
        if (m_by_id)
            return text.find(m_text) != std::string_view::npos;
        return contains_folded(text);
    }
    // A field missing from the list is passed over, and the first field that holds the needle ends
    // the search.
    for (std::size_t column : columns)
        if (column != kNoIndex && contains_folded(text_at(column)))
            return true;
    return false;
}

bool SearchMatcher::matches(const RecordRows& rows, std::size_t row,
                            const std::vector<std::size_t>& columns) {
    // One buffer serves the whole row, because each text is searched before the next is written.
    Digits digits{};
    return matches_texts([&](std::size_t i) { return text_of(rows.value(row, i), digits); },
                         columns);
}

} // namespace qm
