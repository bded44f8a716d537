#include "core/utf8.h"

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

bool is_ascii(std::string_view text) {
    std::size_t i = 0;
    std::uint64_t bits = 0;
    for (; text.size() - i >= 8; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        bits |= word;
    }
    for (; i < text.size(); ++i)
        bits |= static_cast<unsigned char>(text[i]);
    return (bits & 0x8080808080808080ULL) == 0;
}

bool is_valid_utf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        // Runs of ASCII need no decoding, eight bytes at a time where they are long.
        if (text.size() - at >= 8 && is_ascii(text.substr(at, 8))) {
            at += 8;
            continue;
        }
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const Utf8Step step = utf8_step(text, at);
        if (step.code_point < 0)
            return false;
        at += step.length;
    }
    return true;
}

} // namespace qm
