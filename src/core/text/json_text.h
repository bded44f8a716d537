#pragma once

// The program's own notation for values on the console and in quillmere-records: JSON, written
// compactly. A text is quoted with the quote, the backslash and every character that could
// move the cursor, change a line or the direction of text, or drive a terminal escaped (see
// is_hidden_control): \b \f \n \r \t where JSON has them, \uXXXX for the others. Every other
// byte is kept as it is, so reading the text back gives the same bytes.

#include <cstdint>
#include <string>
#include <string_view>

namespace qm::json {

// The code points no text is shown with as they are: the control characters (C0, DEL, C1),
// the line and paragraph separators, and the marks and embeddings that reorder text (the
// Bidi_Control characters: U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069).
bool is_hidden_control(std::int32_t code_point);

// The escape \uXXXX of a code point below U+10000.
void append_u_escape(std::string& out, std::int32_t code_point);

void append_string(std::string& out, std::string_view text);
void append_integer(std::string& out, std::int64_t value);

} // namespace qm::json
