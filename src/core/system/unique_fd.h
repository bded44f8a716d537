#pragma once

// A file descriptor with one owner.

#include <utility>

namespace qm {

// Owns a POSIX file descriptor and closes it when it goes.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    ~UniqueFd() { close(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    // Closes the one held, then holds `fd`.
    void reset(int fd = -1);
    // Closes it now, so that a failure to close is seen: 0, or -1 with errno set.
    int close();

private:
    int m_fd;
};

} // namespace qm
