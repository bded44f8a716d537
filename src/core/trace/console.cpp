#include "core/trace/console.h"

#include "core/text/json_text.h"
#include "core/text/utf8.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include <unistd.h>

namespace qm {

namespace {

// One write per line, straight to the descriptor: a line that cannot be written (standard
// output closed, its reader gone) is dropped, and the program goes on.
void write_stdout(std::string_view line) {
    std::string out;
    out.reserve(line.size() + 1);
    out += line;
    out += '\n';
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

TraceSink& sink() {
    static TraceSink current = write_stdout;
    return current;
}

void append_hex(std::string& out, unsigned value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[(value >> 4) & 0xf];
    out += kDigits[value & 0xf];
}

// Line breaks, tabs and every other control character (C0, DEL, C1) become escapes, and so do
// the line and paragraph separators and the marks that reorder text (\u2028, \u202e), and each
// byte that is not part of well-formed UTF-8: what is left cannot end a line, disguise one or
// drive a terminal. Everything else stays as it is. Records are written in JSON, which escapes
// all of these but stray bytes: those are escaped here.
void append_escaped(std::string& out, std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const Utf8Step step = utf8_step(text, i);
            if (step.code_point < 0)
                for (std::size_t k = 0; k < step.length; ++k)
                    append_hex(out, static_cast<unsigned char>(text[i + k]));
            else if (step.code_point < 0xa0)
                append_hex(out, static_cast<unsigned>(step.code_point)); // a C1 control
            else if (json::is_hidden_control(step.code_point))
                json::append_u_escape(out, step.code_point);
            else
                out.append(text.substr(i, step.length));
            i += step.length;
            continue;
        }
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7f)
            append_hex(out, c);
        else
            out += static_cast<char>(c);
        ++i;
    }
}

void append_value(std::string& out, const Value& v) {
    if (const auto* i = std::get_if<std::int64_t>(&v))
        json::append_integer(out, *i);
    else if (const auto* s = std::get_if<std::string>(&v))
        json::append_string(out, *s);
    else
        out += "null";
}

// A field the store would take as its password column: SQLite compares column names in ASCII
// case, so a record file's "Password" is the password too.
bool is_password_field(std::string_view name) {
    return std::equal(
        name.begin(), name.end(), kPasswordField.begin(), kPasswordField.end(),
        [](char a, char b) { return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b; });
}

void append_record(std::string& out, const EmployeeRecord& record) {
    out += '{';
    bool first = true;
    for (const auto& [name, value] : record) {
        if (is_password_field(name))
            continue;
        if (!first)
            out += ',';
        first = false;
        json::append_string(out, name);
        out += ':';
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
        append_escaped(line, part);
    }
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
    std::string out = "[";
    bool first = true;
    for (const auto& [key, record] : records) {
        if (!first)
            out += ',';
        first = false;
        out += '[';
        json::append_integer(out, key);
        out += ',';
        append_record(out, record);
        out += ']';
    }
    out += ']';
    return out;
}

std::string describe(std::span<const std::int64_t> keys) {
    std::string out = "[";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i)
            out += ',';
        json::append_integer(out, keys[i]);
    }
    out += ']';
    return out;
}

} // namespace qm
