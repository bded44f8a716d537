#pragma once

// The system's words for an error number, as error messages quote them after a colon.

#include <cstring>
#include <string>

namespace qm {

inline std::string errno_text(int err) {
    return std::strerror(err);
}

} // namespace qm
