#include "core/search/search.h"

#include "core/text/utf8.h"

#include <unicode/uchar.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace qm {

namespace {

using Digits = std::array<char, 24>;

// A value's text as the search sees it; an integer is written into `digits`.
std::string_view text_of(const ValueView& value, Digits& digits) {
    if (const auto* s = std::get_if<std::string_view>(&value))
        return *s;
    if (const auto* n = std::get_if<std::int64_t>(&value)) {
        auto end = std::to_chars(digits.data(), digits.data() + digits.size(), *n).ptr;
        return {digits.data(), static_cast<std::size_t>(end - digits.data())};
    }
    return {};
}

unsigned char ascii_lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Whether ASCII text, lower-cased, contains the lower-case ASCII needle; nothing is copied.
bool ascii_contains(std::string_view haystack, std::string_view needle) {
    if (needle.empty())
        return true;
    if (needle.size() > haystack.size())
        return false;
    const auto first = static_cast<unsigned char>(needle[0]);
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

// ASCII text lowered, eight bytes at a time: a byte from 'A' to 'Z' gains 0x20.
void append_ascii_lowered(std::string_view ascii, std::string& out) {
    const std::size_t at = out.size();
    out.append(ascii);
    char* p = out.data() + at;
    std::size_t i = 0;
    for (; ascii.size() - i >= 8; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        const std::uint64_t upper = (word + 0x3F3F3F3F3F3F3F3FULL) &
                                    ~(word + 0x2525252525252525ULL) & 0x8080808080808080ULL;
        word |= upper >> 2;
        std::memcpy(p + i, &word, 8);
    }
    for (; i < ascii.size(); ++i)
        p[i] = static_cast<char>(ascii_lower(static_cast<unsigned char>(p[i])));
}

} // namespace

std::size_t column_of(std::string_view field) {
    for (std::size_t i = 0; i < kColumns.size(); ++i)
        if (kColumns[i] == field)
            return i;
    return kColumns.size();
}

std::size_t position_of(std::string_view field, const std::vector<std::string>& names) {
    const std::size_t expected = column_of(field);
    if (expected < names.size() && names[expected] == field)
        return expected;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == field)
            return i;
    return kNoIndex;
}

void SearchFolder::fold_into(std::int32_t code_point, std::string& out) {
    UChar lower[U16_MAX_LENGTH];
    std::int32_t length = 0;
    U16_APPEND_UNSAFE(lower, length, u_tolower(code_point));
    // Full case folding gives at most three characters for one.
    UChar folded[3 * U16_MAX_LENGTH];
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t units =
        u_strFoldCase(folded, 3 * U16_MAX_LENGTH, lower, length, U_FOLD_CASE_DEFAULT, &status);
    const UChar* from = U_SUCCESS(status) ? folded : lower;
    const std::int32_t count = U_SUCCESS(status) ? units : length;
    for (std::int32_t i = 0; i < count;) {
        UChar32 c = 0;
        U16_NEXT_UNSAFE(from, i, c);
        char encoded[U8_MAX_LENGTH];
        std::int32_t n = 0;
        U8_APPEND_UNSAFE(encoded, n, c);
        out.append(encoded, static_cast<std::size_t>(n));
    }
}

void SearchFolder::append_known(std::int32_t code_point, std::string& out) {
    if (m_known.empty())
        m_known.resize(0x10000);
    Folded& known = m_known[static_cast<std::size_t>(code_point)];
    if (known.size == kUnknown) {
        std::string folded;
        fold_into(code_point, folded);
        known.size = static_cast<std::uint8_t>(folded.size());
        std::memcpy(known.bytes, folded.data(), folded.size());
    }
    out.append(known.bytes, known.size);
}

bool SearchFolder::append(std::string_view text, std::string& out) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t length = text.size();
    bool kept_broken = false;
    std::size_t i = 0;
    while (i < length) {
        if (bytes[i] < 0x80) {
            std::size_t end = i + 1;
            while (end < length && bytes[end] < 0x80)
                ++end;
            append_ascii_lowered(text.substr(i, end - i), out);
            i = end;
            continue;
        }
        // Two bytes hold most letters outside ASCII; the rest are decoded as ICU reads them.
        Utf8Step step;
        if (bytes[i] >= 0xC2 && bytes[i] <= 0xDF && i + 1 < length && (bytes[i + 1] & 0xC0) == 0x80)
            step = {((bytes[i] & 0x1F) << 6) | (bytes[i + 1] & 0x3F), 2};
        else
            step = utf8_step(text, i);
        if (step.code_point < 0) {
            out.append(text.substr(i, step.length));
            kept_broken = true;
        } else if (step.code_point > 0xFFFF) {
            fold_into(step.code_point, out);
        } else {
            append_known(step.code_point, out);
        }
        i += step.length;
    }
    return kept_broken;
}

std::string fold_for_search(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    SearchFolder().append(text, out);
    return out;
}

std::bitset<128> ascii_folded_from_others() {
    std::bitset<128> bytes;
    // A character that no case mapping changes folds to itself. (The properties of lower-casing
    // and of folding alone look at a character's decomposition, which "ǰ" keeps as it is.)
    SearchFolder folder;
    std::string folded;
    for (const UProperty changes : {UCHAR_CHANGES_WHEN_CASEMAPPED, UCHAR_CHANGES_WHEN_LOWERCASED,
                                    UCHAR_CHANGES_WHEN_CASEFOLDED}) {
        UErrorCode status = U_ZERO_ERROR;
        const USet* set = u_getBinaryPropertySet(changes, &status);
        if (U_FAILURE(status))
            return bytes.set();
        for (std::int32_t item = 0; item < uset_getItemCount(set); ++item) {
            UChar32 first = 0;
            UChar32 last = 0;
            status = U_ZERO_ERROR;
            if (uset_getItem(set, item, &first, &last, nullptr, 0, &status) != 0)
                continue;
            for (UChar32 c = std::max<UChar32>(first, 0x80); c <= last; ++c) {
                char encoded[U8_MAX_LENGTH];
                std::int32_t n = 0;
                U8_APPEND_UNSAFE(encoded, n, c);
                folded.clear();
                folder.append(std::string_view(encoded, static_cast<std::size_t>(n)), folded);
                if (folded.empty())
                    return bytes.set();
                for (char b : folded)
                    if (static_cast<unsigned char>(b) < 0x80)
                        bytes.set(static_cast<unsigned char>(b));
            }
        }
    }
    return bytes;
}

void append_lower(std::string_view text, std::string& out) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::uint8_t b = bytes[i];
        if (b < 0x80) {
            out.push_back(static_cast<char>(b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b));
            ++i;
            continue;
        }
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            out.append(text.substr(start, i - start));
            continue;
        }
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

SearchMatcher::SearchMatcher(std::optional<std::string_view> field, std::string_view text)
    : m_text(text), m_needle(fold_for_search(text)), m_needle_ascii(is_ascii(m_needle)) {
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
    for (std::size_t column : columns)
        if (column != kNoIndex && contains_folded(text_at(column)))
            return true;
    return false;
}

bool SearchMatcher::matches(const RecordRows& rows, std::size_t row,
                            const std::vector<std::size_t>& columns) {
    Digits digits{};
    return matches_texts([&](std::size_t i) { return text_of(rows.value(row, i), digits); },
                         columns);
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
