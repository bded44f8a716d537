/*
 * Converts between JSON text and records in both directions. Reading walks a parsed array pair by
 * pair and gives up at the first element of the wrong shape, so a caller gets a whole RecordSet or
 * an error text, not a part. Writing appends small pieces to one buffer, which is emptied to the
 * stream or string whenever a piece brings it to 64 KiB. What remains goes out only with flush(),
 * so a caller must end with it and check its result.
 */
#include "records_json.h"

#include "core/text/json_text.h"

#include <limits>

namespace qm::tools {
namespace {

// An integer of the JSON that fits in 64 signed bits; 1.0 and true are not integers.
std::optional<std::int64_t> integer_of(const Json& j) {
    // is_number_integer() is true for unsigned values too, so these are left to the range check
    // below. The parser stores a non-negative literal as unsigned: 5 takes the second branch, -5
    // this one.
    if (j.is_number_integer() && !j.is_number_unsigned())
        return j.get<std::int64_t>();
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        // 9223372036854775807 passes; one more would turn negative in the cast, so it is refused.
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
        // Counted from zero, so the first pair is "element 0" in an error.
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

// A failure is remembered and stops later writes to the stream, but the buffer is still cleared,
// so it cannot grow without bound.
void JsonWriter::drain() {
    if (m_sink)
        m_sink->append(m_buffer);
    else if (!m_buffer.empty() && !m_failed &&
             std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_out) != m_buffer.size())
        m_failed = true;
    m_buffer.clear();
}

bool JsonWriter::flush() {
    drain();
    // A sink has no stream to flush; m_out is null then.
    if (m_out && std::fflush(m_out) != 0)
        m_failed = true;
    return !m_failed;
}

void JsonWriter::raw(std::string_view text) {
    m_buffer.append(text);
    maybe_drain();
}

void JsonWriter::string(std::string_view text) {
    json::append_string(m_buffer, text);
    maybe_drain();
}

void JsonWriter::integer(std::int64_t value) {
    json::append_integer(m_buffer, value);
    maybe_drain();
}

const std::vector<std::string>& JsonWriter::name_prefixes(const RecordRows& rows,
                                                          std::uint32_t list) {
    // The cache is keyed by the list's number alone, so one writer must serve a single RecordRows.
    // Growing it may move the entries, so a returned reference is good only until the next call.
    if (list >= m_prefixes.size())
        m_prefixes.resize(list + 1);
    std::vector<std::string>& prefixes = m_prefixes[list];
    if (prefixes.empty()) {
        // Each name's opening, written through the writer itself into a string of its own.
        for (const std::string& name : rows.field_list(list)) {
            std::string text(1, prefixes.empty() ? '{' : ',');
            json::append_string(text, name);
            text += ':';
            prefixes.push_back(std::move(text));
        }
    }
    return prefixes;
}

void JsonWriter::row(const RecordRows& rows, std::size_t row) {
    raw("[");
    integer(rows.key(row));
    raw(",");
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
    // The opening brace is part of the first field's prefix, as in [7,{"a":1,"b":null}]. A record
    // without fields has no prefix, so both braces are written here.
    raw(prefixes.empty() ? "{}]" : "}]");
}

} // namespace qm::tools
