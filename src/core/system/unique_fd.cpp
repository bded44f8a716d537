/*
 * Keeps one owner per descriptor, with -1 for none.
 */
#include "core/system/unique_fd.h"

#include <unistd.h>

namespace qm {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other)
        reset(std::exchange(other.m_fd, -1));
    return *this;
}

void UniqueFd::reset(int fd) {
    close();
    m_fd = fd;
}

int UniqueFd::close() {
    if (m_fd < 0)
        return 0;
    const int result = ::close(m_fd);
    // Cleared even after a failure, so the number is never closed twice.
    m_fd = -1;
    return result;
}

} // namespace qm
