#pragma once

// The administrator's values, which the store asks for only when it must insert the row.

#include <functional>
#include <optional>
#include <string>

namespace qm {

struct AdminCredentials {
    std::string password;
    std::string email;
};
using AdminSource = std::function<std::optional<AdminCredentials>()>;

} // namespace qm
