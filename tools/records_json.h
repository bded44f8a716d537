#pragma once

// Records as JSON: an array of [key, record] pairs in order, each record an object whose fields
// keep their order; an empty value is null, an integer a number, a text a string.

#include "core/employee_record.h"
#include "core/record_rows.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::tools {

using Json = nlohmann::ordered_json;

// The RecordSet the JSON describes, or nullopt with what is wrong in error.
std::optional<RecordSet> records_from_json(const Json& json, std::string& error);

// Writes JSON text to a stream through one buffer of its own, so that a large output is
// written in large pieces as it is made. Compact, as nlohmann's dump() writes it: texts
// unescaped but for the quote, the backslash and the control characters.
class JsonWriter {
public:
    explicit JsonWriter(std::FILE* out) : m_out(out) {}
    // Into a string instead, appended to as the buffer fills and by flush().
    explicit JsonWriter(std::string& sink) : m_sink(&sink) {}
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    void raw(std::string_view text);
    void string(std::string_view text);
    void integer(std::int64_t value);
    // One row as [key,{"field":value,...}].
    void row(const RecordRows& rows, std::size_t row);
    // Writes out what is buffered; false once any write failed.
    bool flush();

private:
    void put(char c) {
        if (m_used == sizeof m_buffer)
            drain();
        m_buffer[m_used++] = c;
    }
    void drain();
    void escape(unsigned char c);
    // The text before each value of the field list: the opening brace or a comma, the escaped
    // name and a colon; made once per list.
    const std::vector<std::string>& name_prefixes(const RecordRows& rows, std::uint32_t list);

    std::FILE* m_out = nullptr;
    std::string* m_sink = nullptr;
    std::vector<std::vector<std::string>> m_prefixes;
    bool m_failed = false;
    std::size_t m_used = 0;
    char m_buffer[1 << 16];
};

} // namespace qm::tools
