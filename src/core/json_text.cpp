/*
 * Appends JSON strings and integers to the caller's buffer, keeping what it already holds.
 * append_string tests eight bytes at once, goes byte by byte where one needs escaping or fewer
 * remain, and copies the stretches between escapes whole.
 */
#include "core/json_text.h"

#include <charconv>
#include <cstring>

namespace qm::json {

namespace {

// Whether any of the 8 bytes is a control character, a quote or a backslash.
bool word_needs_escape(std::uint64_t w) {
    // Subtracting sets the top bit of a byte below the limit, and ~w rules out bytes from 0x80 up.
    // A quote, 0x22, becomes 0 after the xor and 0xff after subtracting 1. A borrow starts only at
    // a real match, so it cannot make a plain word test true.
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    auto zero_byte = [&](std::uint64_t v) { return (v - ones) & ~v & highs; };
    const std::uint64_t control = (w - ones * 0x20) & ~w & highs;
    return (control | zero_byte(w ^ (ones * '"')) | zero_byte(w ^ (ones * '\\'))) != 0;
}

bool byte_needs_escape(unsigned char c) {
    return c < 0x20 || c == '"' || c == '\\';
}

void append_escape(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '\\';
    switch (c) {
    case '"':
    case '\\':
        out += static_cast<char>(c);
        break;
    case '\b':
        out += 'b';
        break;
    case '\t':
        out += 't';
        break;
    case '\n':
        out += 'n';
        break;
    case '\f':
        out += 'f';
        break;
    case '\r':
        out += 'r';
        break;
    default:
        // Only control characters below 0x20 get here, so two digits vary: 0x1f ends in 001f.
        out += "u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
}

} // namespace

void append_string(std::string& out, std::string_view text) {
    out += '"';
    // Start of the bytes not yet copied. For ab"c, ab is appended at the quote, plain becomes 3,
    // and c follows after the loop.
    std::size_t plain = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        // Long runs of plain text are passed over eight bytes at a time.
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
            out.append(text.substr(plain, i - plain));
            plain = i + 1;
            append_escape(out, c);
        }
        ++i;
    }
    out.append(text.substr(plain));
    out += '"';
}

void append_integer(std::string& out, std::int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars always has room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

} // namespace qm::json
