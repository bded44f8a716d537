#include "records_json.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace qm::tools {
namespace {

// An integer of the JSON that fits in 64 signed bits; 1.0 and true are not integers.
std::optional<std::int64_t> integer_of(const Json& j) {
    if (j.is_number_integer() && !j.is_number_unsigned())
        return j.get<std::int64_t>();
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(u);
    }
    return std::nullopt;
}

} // namespace

std::optional<RecordSet> records_from_json(const Json& json, std::string& error) {
    if (!json.is_array()) {
        error = "the JSON is not an array of [key, record] pairs";
        return std::nullopt;
    }
    RecordSet records;
    records.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        const Json& pair = json[i];
        const std::string where = "element " + std::to_string(i);
        if (!pair.is_array() || pair.size() != 2) {
            error = where + " is not a [key, record] pair";
            return std::nullopt;
        }
        const auto key = integer_of(pair[0]);
        if (!key) {
            error = "the key of " + where + " is not an integer of at most 64 bits";
            return std::nullopt;
        }
        if (!pair[1].is_object()) {
            error = "the record of " + where + " is not a JSON object";
            return std::nullopt;
        }
        EmployeeRecord record;
        for (const auto& [name, value] : pair[1].items()) {
            if (value.is_null()) {
                record.set(name, Value{});
            } else if (value.is_string()) {
                record.set(name, value.get<std::string>());
            } else if (auto number = integer_of(value)) {
                record.set(name, *number);
            } else {
                error = "the field \"" + name + "\" of " + where +
                        " is not null, an integer of at most 64 bits or a text";
                return std::nullopt;
            }
        }
        records.set(*key, std::move(record));
    }
    return records;
}

void JsonWriter::drain() {
    if (m_sink)
        m_sink->append(m_buffer, m_used);
    else if (m_used > 0 && !m_failed && std::fwrite(m_buffer, 1, m_used, m_out) != m_used)
        m_failed = true;
    m_used = 0;
}

bool JsonWriter::flush() {
    drain();
    if (m_out && std::fflush(m_out) != 0)
        m_failed = true;
    return !m_failed;
}

void JsonWriter::raw(std::string_view text) {
    while (!text.empty()) {
        if (m_used == sizeof m_buffer)
            drain();
        const std::size_t n = std::min(text.size(), sizeof m_buffer - m_used);
        std::memcpy(m_buffer + m_used, text.data(), n);
        m_used += n;
        text.remove_prefix(n);
    }
}

namespace {

// Whether any of the 8 bytes is a control character, a quote or a backslash.
bool word_needs_escape(std::uint64_t w) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    auto zero_byte = [&](std::uint64_t v) { return (v - ones) & ~v & highs; };
    const std::uint64_t control = (w - ones * 0x20) & ~w & highs;
    return (control | zero_byte(w ^ (ones * '"')) | zero_byte(w ^ (ones * '\\'))) != 0;
}

bool byte_needs_escape(unsigned char c) {
    return c < 0x20 || c == '"' || c == '\\';
}

} // namespace

void JsonWriter::string(std::string_view text) {
    put('"');
    std::size_t plain = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.size() - i >= 8) {
            std::uint64_t w;
            std::memcpy(&w, text.data() + i, 8);
            if (!word_needs_escape(w)) {
                i += 8;
                continue;
            }
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (byte_needs_escape(c)) {
            raw(text.substr(plain, i - plain));
            plain = i + 1;
            escape(c);
        }
        ++i;
    }
    raw(text.substr(plain));
    put('"');
}

void JsonWriter::escape(unsigned char c) {
    static constexpr char kHex[] = "0123456789abcdef";
    put('\\');
    switch (c) {
    case '"':
    case '\\':
        put(static_cast<char>(c));
        break;
    case '\b':
        put('b');
        break;
    case '\t':
        put('t');
        break;
    case '\n':
        put('n');
        break;
    case '\f':
        put('f');
        break;
    case '\r':
        put('r');
        break;
    default:
        raw("u00");
        put(kHex[c >> 4]);
        put(kHex[c & 0xF]);
    }
}

void JsonWriter::integer(std::int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    raw(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

const std::vector<std::string>& JsonWriter::name_prefixes(const RecordRows& rows,
                                                          std::uint32_t list) {
    if (list >= m_prefixes.size())
        m_prefixes.resize(list + 1);
    std::vector<std::string>& prefixes = m_prefixes[list];
    if (prefixes.empty()) {
        // Each name's opening, written through the writer itself into a string of its own.
        for (const std::string& name : rows.field_list(list)) {
            std::string text;
            JsonWriter piece(text);
            piece.put(prefixes.empty() ? '{' : ',');
            piece.string(name);
            piece.put(':');
            piece.flush();
            prefixes.push_back(std::move(text));
        }
    }
    return prefixes;
}

void JsonWriter::row(const RecordRows& rows, std::size_t row) {
    put('[');
    integer(rows.key(row));
    put(',');
    const auto& prefixes = name_prefixes(rows, rows.field_list_of(row));
    for (std::size_t f = 0; f < prefixes.size(); ++f) {
        raw(prefixes[f]);
        const ValueView value = rows.value(row, f);
        if (const auto* n = std::get_if<std::int64_t>(&value))
            integer(*n);
        else if (const auto* s = std::get_if<std::string_view>(&value))
            string(*s);
        else
            raw("null");
    }
    raw(prefixes.empty() ? "{}]" : "}]");
}

} // namespace qm::tools
