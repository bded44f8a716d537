#pragma once

// Stepping through UTF-8 text and telling whether it is well formed, as ICU reads it.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qm {

// One step through UTF-8 text: the code point that begins there and its length in bytes, or a
// code point of -1 and the length of the ill-formed bytes there (at least one).
struct Utf8Step {
    std::int32_t code_point = -1;
    std::size_t length = 1;
};
Utf8Step utf8_step(std::string_view text, std::size_t at);

// Whether the text is all ASCII, looked at eight bytes at a time.
bool is_ascii(std::string_view text);

// Whether the text is well-formed UTF-8 (no stray byte, overlong form, surrogate or code point
// beyond U+10FFFF).
bool is_valid_utf8(std::string_view text);

} // namespace qm
