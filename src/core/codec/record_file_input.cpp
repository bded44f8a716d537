/*
 * Formats the reason into a fixed buffer, where one over 239 characters is cut, and throws it as
 * Unreadable.
 */
#include "core/codec/record_file_input.h"

#include <cstdarg>
#include <cstdio>

namespace qm::record_file::detail {

void fail(const char* format, ...) {
    char buf[240];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    throw Unreadable{buf};
}

} // namespace qm::record_file::detail
