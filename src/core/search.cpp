#include "core/search.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <charconv>

namespace qm {

namespace {

// The value's text as the search sees it; an integer is written into `digits`.
std::string_view value_text(const Value& value, std::array<char, 24>& digits) {
    if (const auto* s = std::get_if<std::string>(&value))
        return *s;
    if (const auto* n = std::get_if<std::int64_t>(&value)) {
        auto end = std::to_chars(digits.data(), digits.data() + digits.size(), *n).ptr;
        return {digits.data(), static_cast<std::size_t>(end - digits.data())};
    }
    return {};
}

// Finds the field by name, looking first where the store puts it.
const Value* field_value(const EmployeeRecord& record, std::size_t column, std::string_view name) {
    if (column < record.size()) {
        const auto& entry = record.at_index(column);
        if (entry.first == name)
            return &entry.second;
    }
    return record.find(std::string(name));
}

std::size_t column_of(std::string_view field) {
    for (std::size_t i = 0; i < kColumns.size(); ++i)
        if (kColumns[i] == field)
            return i;
    return kColumns.size();
}

} // namespace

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

std::vector<std::int64_t> search(const RecordSet& records, std::optional<std::string_view> field,
                                 std::string_view text) {
    std::vector<std::int64_t> found;
    if (text.empty())
        return found;
    const bool long_enough = character_count(text) >= 2;
    const std::string needle = to_lower(text);
    std::array<char, 24> digits{};
    std::string lowered;
    auto contains_lowered = [&](const Value& v) {
        lowered.clear();
        append_lower(value_text(v, digits), lowered);
        return lowered.find(needle) != std::string::npos;
    };

    if (field) {
        const std::size_t column = column_of(*field);
        const bool by_id = *field == kColumns[0];
        if (!by_id && !long_enough)
            return found;
        for (const auto& [key, record] : records) {
            const Value* v = field_value(record, column, *field);
            if (!v)
                continue;
            if (by_id) {
                if (value_text(*v, digits).find(text) != std::string_view::npos)
                    found.push_back(key);
            } else if (contains_lowered(*v)) {
                found.push_back(key);
            }
        }
        return found;
    }

    if (!long_enough)
        return found;
    std::array<std::size_t, kSearchableFields.size()> columns{};
    for (std::size_t i = 0; i < columns.size(); ++i)
        columns[i] = column_of(kSearchableFields[i]);
    for (const auto& [key, record] : records) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const Value* v = field_value(record, columns[i], kSearchableFields[i]);
            if (v && contains_lowered(*v)) {
                found.push_back(key);
                break;
            }
        }
    }
    return found;
}

} // namespace qm
