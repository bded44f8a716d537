#pragma once

// The program's own notation for values on the console and in quillmere-records: JSON, written
// compactly. A text is quoted with the quote, the backslash and the control characters below
// U+0020 escaped (\b \f \n \r \t, the others as \u00xx), and every other byte kept as it is.

#include <cstdint>
#include <string>
#include <string_view>

namespace qm::json {

void append_string(std::string& out, std::string_view text);
void append_integer(std::string& out, std::int64_t value);

} // namespace qm::json
