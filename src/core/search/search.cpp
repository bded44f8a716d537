/*
 * Goes over the rows in order and asks one SearchMatcher whether each holds the text. The matcher
 * is given positions in a field list, so search maps a list when its first row comes up and reuses
 * the result for the later rows of that list. position_of finds a field by name, trying first the
 * place column_of gives. append_lower and character_count work on UTF-8 text alone.
 */
#include "core/search/search.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace qm {

std::size_t column_of(std::string_view field) {
    for (std::size_t i = 0; i < kColumns.size(); ++i)
        if (kColumns[i] == field)
            return i;
    return kColumns.size();
}

std::size_t position_of(std::string_view field, const std::vector<std::string>& names) {
    const std::size_t expected = column_of(field);
    // The place is checked by name, so a list in another order, or too short to reach it, falls
    // through to the scan.
    if (expected < names.size() && names[expected] == field)
        return expected;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == field)
            return i;
    return kNoIndex;
}

void append_lower(std::string_view text, std::string& out) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::uint8_t b = bytes[i];
        if (b < 0x80) {
            out.push_back(static_cast<char>(ascii_lower(b)));
            ++i;
            continue;
        }
        const std::int32_t start = i;
        UChar32 c = 0;
        // Moves i past the whole sequence; a negative c marks one that is not valid, whose bytes
        // from start to i are copied unchanged.
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            out.append(text.substr(start, i - start));
            continue;
        }
        // "É", bytes C3 89, decodes to U+00C9, becomes U+00E9 and is written as C3 A9.
        const UChar32 lower = u_tolower(c);
        char encoded[U8_MAX_LENGTH];
        std::int32_t n = 0;
        U8_APPEND_UNSAFE(encoded, n, lower);
        out.append(encoded, static_cast<std::size_t>(n));
    }
}

std::size_t character_count(std::string_view text) {
    std::size_t count = 0;
    for (char c : text)
        // Every byte but a UTF-8 continuation byte begins a character.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

std::vector<std::size_t> search(const RecordRows& rows, std::optional<std::string_view> field,
                                std::string_view text) {
    SearchMatcher matcher(field, text);
    std::vector<std::size_t> found;
    if (!matcher.can_match())
        return found;
    std::vector<std::vector<std::size_t>> columns(rows.field_list_count());
    std::vector<bool> mapped(rows.field_list_count(), false);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const std::uint32_t list = rows.field_list_of(row);
        if (!mapped[list]) {
            columns[list] = matcher.map_columns(rows.field_list(list));
            mapped[list] = true;
        }
        if (matcher.matches(rows, row, columns[list]))
            found.push_back(row);
    }
    return found;
}

} // namespace qm
