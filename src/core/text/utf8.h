#pragma once

// Stepping through UTF-8 text and telling whether it is well formed, as ICU reads it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace qm {

// One step through UTF-8 text: the code point that begins there and its length in bytes, or a
// code point of -1 and the length of the ill-formed bytes there (at least one).
struct Utf8Step {
    std::int32_t code_point = -1;
    std::size_t length = 1;
};
Utf8Step utf8_step(std::string_view text, std::size_t at);

namespace detail {

inline constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Where the run of ASCII from `at` ends, counted in whole words of eight bytes: the first word
// that holds a byte of 0x80 or more, or the last whole word's end.
inline std::size_t skip_ascii_words(const unsigned char* s, std::size_t n, std::size_t at) {
    while (n - at >= 8) {
        std::uint64_t word;
        std::memcpy(&word, s + at, 8);
        if (word & kHighBits)
            break;
        at += 8;
    }
    return at;
}

// is_valid_utf8 of text that is not all ASCII.
bool is_valid_utf8_beyond_ascii(const unsigned char* s, std::size_t n);

} // namespace detail

// Whether the text is all ASCII, looked at eight bytes at a time. Inline, as the record-file
// reader asks it of every text it reads.
inline bool is_ascii(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    const std::size_t at = detail::skip_ascii_words(s, n, 0);
    if (n - at >= 8)
        return false;
    // The last few bytes: the last eight again where there are that many.
    if (n >= 8) {
        std::uint64_t word;
        std::memcpy(&word, s + n - 8, 8);
        return (word & detail::kHighBits) == 0;
    }
    for (std::size_t i = at; i < n; ++i)
        if (s[i] >= 0x80)
            return false;
    return true;
}

// Whether the text is well-formed UTF-8 (no stray byte, overlong form, surrogate or code point
// beyond U+10FFFF).
inline bool is_valid_utf8(std::string_view text) {
    return is_ascii(text) || detail::is_valid_utf8_beyond_ascii(
                                 reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

} // namespace qm
