/*
 * Finds records whose text contains a search text, in one named field or across the searchable
 * ones. SearchMatcher prepares the search text once, then tests row after row: each field is
 * fetched as a text view, lowered into a reused buffer and scanned for the lowered needle. The
 * employee identifier, when named, is compared as plain decimal text instead. Records and compact
 * row views go through the same template, which relies on the overloads of field_text_of() to read
 * either form.
 */
#include "core/search.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <charconv>

namespace qm {

namespace {

using Digits = std::array<char, 24>;

// A value's text as the search sees it; an integer is written into `digits`.
std::string_view text_of(const Value& value, Digits& digits) {
    // The view points into the value or into digits, so it holds until either changes. The 24
    // characters are enough for a 64-bit integer, which needs at most 20 with its sign. A value of
    // another kind reads as empty text.
    if (const auto* s = std::get_if<std::string>(&value))
        return *s;
    if (const auto* n = std::get_if<std::int64_t>(&value)) {
        auto end = std::to_chars(digits.data(), digits.data() + digits.size(), *n).ptr;
        return {digits.data(), static_cast<std::size_t>(end - digits.data())};
    }
    return {};
}

std::string_view text_of(const ValueView& value, Digits& digits) {
    if (const auto* s = std::get_if<std::string_view>(&value))
        return *s;
    if (const auto* n = std::get_if<std::int64_t>(&value)) {
        auto end = std::to_chars(digits.data(), digits.data() + digits.size(), *n).ptr;
        return {digits.data(), static_cast<std::size_t>(end - digits.data())};
    }
    return {};
}

// A field's text, looked for first where the store puts it; nullopt when the row lacks it.
std::optional<std::string_view> field_text_of(const EmployeeRecord& record, std::size_t column,
                                              std::string_view name, Digits& digits) {
    // The column is a hint: the name there is checked, and a row laid out otherwise falls back to
    // a look-up by name.
    if (column < record.size()) {
        const auto& entry = record.at_index(column);
        if (entry.first == name)
            return text_of(entry.second, digits);
    }
    const Value* v = record.find(std::string(name));
    if (!v)
        return std::nullopt;
    return text_of(*v, digits);
}

std::optional<std::string_view> field_text_of(const RowView& row, std::size_t column,
                                              std::string_view name, Digits& digits) {
    if (column < row.size() && row.name(column) == name)
        return text_of(row.view(column), digits);
    for (std::size_t i = 0; i < row.size(); ++i)
        if (row.name(i) == name)
            return text_of(row.view(i), digits);
    return std::nullopt;
}

constexpr std::size_t column_of(std::string_view field) {
    for (std::size_t i = 0; i < kColumns.size(); ++i)
        if (kColumns[i] == field)
            return i;
    // An unknown field gets an index past the last column, and the name check in field_text_of()
    // still guards it.
    return kColumns.size();
}

// Where the store puts each searchable field.
constexpr auto kSearchableColumns = [] {
    std::array<std::size_t, kSearchableFields.size()> columns{};
    for (std::size_t i = 0; i < columns.size(); ++i)
        columns[i] = column_of(kSearchableFields[i]);
    return columns;
}();

} // namespace

void append_lower(std::string_view text, std::string& out) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::uint8_t b = bytes[i];
        // ASCII is lowered directly, without decoding.
        if (b < 0x80) {
            out.push_back(static_cast<char>(b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b));
            ++i;
            continue;
        }
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        // Malformed bytes are copied unchanged, so they can still match the same bytes in the
        // needle.
        if (c < 0) {
            out.append(text.substr(start, i - start));
            continue;
        }
        // This maps one code point to one code point, but the byte length may change, so offsets
        // in the lowered text need not fit the original.
        const UChar32 lower = u_tolower(c);
        char encoded[U8_MAX_LENGTH];
        std::int32_t n = 0;
        U8_APPEND_UNSAFE(encoded, n, lower);
        out.append(encoded, static_cast<std::size_t>(n));
    }
}

std::string to_lower(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_lower(text, out);
    return out;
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
    : m_text(text), m_needle(to_lower(text)) {
    // Counts characters, not bytes: "é" takes two bytes in UTF-8 yet is one character, too short
    // for a search outside the identifier.
    const bool long_enough = character_count(text) >= 2;
    if (field) {
        m_field = std::string(*field);
        m_column = column_of(*field);
        m_by_id = *field == kColumns[0];
        // One character is enough for the identifier, so "7" finds 17 and 70; an empty text would
        // be contained in every value and is refused.
        m_can_match = m_by_id ? !text.empty() : long_enough;
    } else {
        m_can_match = long_enough;
    }
}

bool SearchMatcher::contains_lowered(std::string_view text) {
    // The buffer is a member so that its storage can serve the next field; one matcher must
    // therefore not run on two threads at once.
    m_lowered.clear();
    append_lower(text, m_lowered);
    return m_lowered.find(m_needle) != std::string::npos;
}

template <typename Row> bool SearchMatcher::matches_row(const Row& row) {
    if (!m_can_match)
        return false;
    Digits digits{};
    if (m_field) {
        const auto text = field_text_of(row, m_column, *m_field, digits);
        if (!text)
            return false;
        // Decimal digits have no case, so the text is compared as given.
        if (m_by_id)
            return text->find(m_text) != std::string_view::npos;
        return contains_lowered(*text);
    }
    // Stops at the first field that matches. Each text is used up before the next integer
    // overwrites digits.
    for (std::size_t i = 0; i < kSearchableFields.size(); ++i) {
        const auto text = field_text_of(row, kSearchableColumns[i], kSearchableFields[i], digits);
        if (text && contains_lowered(*text))
            return true;
    }
    return false;
}

bool SearchMatcher::matches(const EmployeeRecord& record) {
    return matches_row(record);
}

bool SearchMatcher::matches(const RowView& row) {
    return matches_row(row);
}

std::vector<std::int64_t> search(const RecordSet& records, std::optional<std::string_view> field,
                                 std::string_view text) {
    SearchMatcher matcher(field, text);
    std::vector<std::int64_t> found;
    // A text that can match nothing returns before any record is read.
    if (!matcher.can_match())
        return found;
    // Keys come out in the record set's own order.
    for (const auto& [key, record] : records)
        if (matcher.matches(record))
            found.push_back(key);
    return found;
}

} // namespace qm
