/*
 * Closes an owned descriptor on destruction or when move assignment replaces it.
 */
#include "gui/files/unique_fd.h"

#include <unistd.h>

namespace qm::gui {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    // Self-move would otherwise close the descriptor and keep its dead number.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace qm::gui
