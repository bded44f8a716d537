#pragma once

// Records as JSON: an array of [key, record] pairs in order, each record an object whose fields
// keep their order; an empty value is null, an integer a number, a text a string.

#include "core/rows/employee_record.h"
#include "core/rows/record_rows.h"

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
// written in large pieces as it is made. Compact, as nlohmann's dump() writes it, in the
// program's own notation (core/json_text.h).
class JsonWriter {
public:
    explicit JsonWriter(std::FILE* out) : m_out(out) { m_buffer.reserve(kBufferSize); }
    // Into a string instead, appended to as the buffer fills and by flush().
    explicit JsonWriter(std::string& sink) : m_sink(&sink) { m_buffer.reserve(kBufferSize); }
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
    static constexpr std::size_t kBufferSize = 1 << 16;

    // Drains the buffer once it holds a buffer's worth.
    void maybe_drain() {
        if (m_buffer.size() >= kBufferSize)
            drain();
    }
    void drain();
    // The text before each value of the field list: the opening brace or a comma, the escaped
    // name and a colon; made once per list.
    const std::vector<std::string>& name_prefixes(const RecordRows& rows, std::uint32_t list);

    std::FILE* m_out = nullptr;
    std::string* m_sink = nullptr;
    std::vector<std::vector<std::string>> m_prefixes;
    bool m_failed = false;
    std::string m_buffer;
};

} // namespace qm::tools
