#include "core/text/utf8.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace qm {

Utf8Step utf8_step(std::string_view text, std::size_t at) {
    // ICU indexes with 32-bit integers; a longer text is read in windows of that size, and a
    // sequence is at most four bytes long.
    const std::size_t window =
        std::min<std::size_t>(text.size() - at, std::numeric_limits<std::int32_t>::max());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data() + at);
    std::int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(bytes, i, static_cast<std::int32_t>(window), c);
    return {c < 0 ? -1 : c, static_cast<std::size_t>(i)};
}

namespace {

bool continues(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The length of the well-formed sequence that begins with the byte 0x80 or more at s, of the
// `left` bytes there; 0 when it is ill formed (a stray or overlong form, a surrogate, a code
// point beyond U+10FFFF, or a sequence cut short).
std::size_t sequence_length(const unsigned char* s, std::size_t left) {
    const unsigned char c = s[0];
    if (c < 0xC2)
        return 0;
    if (c < 0xE0)
        return left >= 2 && continues(s[1]) ? 2 : 0;
    if (c < 0xF0) {
        if (left < 3 || !continues(s[2]))
            return 0;
        // No overlong forms, no surrogates.
        const bool second = c == 0xE0   ? s[1] >= 0xA0 && s[1] <= 0xBF
                            : c == 0xED ? s[1] >= 0x80 && s[1] <= 0x9F
                                        : continues(s[1]);
        return second ? 3 : 0;
    }
    if (c < 0xF5) {
        if (left < 4 || !continues(s[2]) || !continues(s[3]))
            return 0;
        // No overlong forms, nothing above U+10FFFF.
        const bool second = c == 0xF0   ? s[1] >= 0x90 && s[1] <= 0xBF
                            : c == 0xF4 ? s[1] >= 0x80 && s[1] <= 0x8F
                                        : continues(s[1]);
        return second ? 4 : 0;
    }
    return 0;
}

} // namespace

namespace detail {

bool is_valid_utf8_beyond_ascii(const unsigned char* s, std::size_t n) {
    std::size_t at = 0;
    while (true) {
        // Runs of ASCII need no decoding, eight bytes at a time where they are long.
        at = skip_ascii_words(s, n, at);
        if (at == n)
            return true;
        if (s[at] < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = sequence_length(s + at, n - at);
        if (length == 0)
            return false;
        at += length;
    }
}

} // namespace detail

} // namespace qm
