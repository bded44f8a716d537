#include "core/text/json_text.h"

#include "core/text/utf8.h"

#include <charconv>
#include <cstring>

namespace qm::json {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// Whether any of the 8 bytes is `byte`.
constexpr bool has_byte(std::uint64_t w, unsigned char byte) {
    const std::uint64_t v = w ^ (kOnes * byte);
    return ((v - kOnes) & ~v & kHighs) != 0;
}

// Whether any of the 8 bytes may begin something to escape: a byte below 0x20, a quote, a
// backslash, DEL, or the first byte of a hidden control's UTF-8 form (C2 for C1, D8 for
// U+061C, E2 for the marks and separators from U+200E on).
bool word_needs_look(std::uint64_t w) {
    const bool control = ((w - kOnes * 0x20) & ~w & kHighs) != 0;
    return control || has_byte(w, '"') || has_byte(w, '\\') || has_byte(w, 0x7f) ||
           has_byte(w, 0xc2) || has_byte(w, 0xd8) || has_byte(w, 0xe2);
}

void append_escape(std::string& out, unsigned char c) {
    switch (c) {
    case '"':
        out += "\\\"";
        break;
    case '\\':
        out += "\\\\";
        break;
    case '\b':
        out += "\\b";
        break;
    case '\t':
        out += "\\t";
        break;
    case '\n':
        out += "\\n";
        break;
    case '\f':
        out += "\\f";
        break;
    case '\r':
        out += "\\r";
        break;
    default:
        append_u_escape(out, c);
    }
}

} // namespace

void append_u_escape(std::string& out, std::int32_t code_point) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kHex[(code_point >> shift) & 0xF];
}

bool is_hidden_control(std::int32_t cp) {
    return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f) || cp == 0x061c || cp == 0x200e ||
           cp == 0x200f || (cp >= 0x2028 && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069);
}

void append_string(std::string& out, std::string_view text) {
    out += '"';
    std::size_t plain = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        // Long runs of plain text are passed over eight bytes at a time.
        if (text.size() - i >= 8) {
            std::uint64_t w;
            std::memcpy(&w, text.data() + i, 8);
            if (!word_needs_look(w)) {
                i += 8;
                continue;
            }
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == '"' || c == '\\' || c == 0x7f) {
                out.append(text.substr(plain, i - plain));
                append_escape(out, c);
                plain = i + 1;
            }
            ++i;
            continue;
        }
        // Bytes that are not well-formed UTF-8 are kept as they are.
        const Utf8Step step = utf8_step(text, i);
        if (step.code_point >= 0 && is_hidden_control(step.code_point)) {
            out.append(text.substr(plain, i - plain));
            append_u_escape(out, step.code_point);
            plain = i + step.length;
        }
        i += step.length;
    }
    out.append(text.substr(plain));
    out += '"';
}

void append_integer(std::string& out, std::int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

} // namespace qm::json
