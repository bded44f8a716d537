/*
 * Turns records into one-line text and sends trace lines to a replaceable sink, at first standard
 * output. The describe overloads for records and record sets share append_record, which leaves out
 * the password field. trace joins its parts with spaces and hands the line to the sink that
 * set_trace_sink last installed; TraceCapture installs its own and puts the former one back when
 * it is destroyed.
 */
#include "core/console.h"

#include <cstdio>
#include <string>

namespace qm {

namespace {

void write_stdout(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// A local static, so it is built on first use; the reference lets set_trace_sink exchange it in
// place.
TraceSink& sink() {
    static TraceSink current = write_stdout;
    return current;
}

// Quoted so that a text with line breaks or quotes stays on one line and reads unambiguously.
void append_quoted(std::string& out, std::string_view text) {
    out += '\'';
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\'':
            out += "\\'";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    out += '\'';
}

void append_value(std::string& out, const Value& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v))
        out += std::to_string(*i);
    else if (const auto* s = std::get_if<std::string>(&v))
        append_quoted(out, *s);
    else
        out += "None";
}

void append_record(std::string& out, const EmployeeRecord& record) {
    out += '{';
    bool first = true;
    for (const auto& [name, value] : record) {
        // Skipped before first changes, so a leading password field leaves no stray comma.
        if (name == kPasswordField)
            continue;
        if (!first)
            out += ", ";
        first = false;
        append_quoted(out, name);
        out += ": ";
        append_value(out, value);
    }
    out += '}';
}

} // namespace

void trace(std::initializer_list<std::string_view> parts) {
    std::string line;
    bool first = true;
    for (auto part : parts) {
        if (!first)
            line += ' ';
        first = false;
        line += part;
    }
    // An empty sink drops the line.
    if (sink())
        sink()(line);
}

TraceSink set_trace_sink(TraceSink s) {
    return std::exchange(sink(), std::move(s));
}

std::string describe(const EmployeeRecord& record) {
    std::string out;
    append_record(out, record);
    return out;
}

std::string describe(const std::optional<EmployeeRecord>& record) {
    return record ? describe(*record) : std::string("{}");
}

std::string describe(const RecordSet& records) {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, record] : records) {
        if (!first)
            out += ", ";
        first = false;
        out += std::to_string(key);
        out += ": ";
        append_record(out, record);
    }
    out += '}';
    return out;
}

// The sink holds this object's address and copies each line, because the view ends with trace's
// local string. Nested captures must end in reverse order, or a finished one's sink is put back.
TraceCapture::TraceCapture()
    : m_previous(set_trace_sink([this](std::string_view line) { m_lines.emplace_back(line); })) {}

TraceCapture::~TraceCapture() {
    set_trace_sink(std::move(m_previous));
}

} // namespace qm
