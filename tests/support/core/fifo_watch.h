#pragma once

// A real named pipe (FIFO) where a file is expected, and a guard for what waits on it.

#include <QFile>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::test {

// Makes a FIFO at `path`. Opening a FIFO waits until something opens its other end, so code that
// opens one as a file stops there for good; when the test still runs after `limit`, the guard
// opens the other end once, so that the test can go on to fail instead of hanging, and
// released() tells it so.
class FifoWatch {
public:
    explicit FifoWatch(const QString& path, std::chrono::seconds limit = std::chrono::seconds(30))
        : m_path(QFile::encodeName(path).toStdString()),
          m_made(::mkfifo(m_path.c_str(), 0600) == 0),
          // A writer released this way finds no reader and must not end the test.
          m_sigpipe(std::signal(SIGPIPE, SIG_IGN)), m_thread([this, limit] { watch(limit); }) {}
    ~FifoWatch() {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
        std::signal(SIGPIPE, m_sigpipe);
    }
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    bool made() const { return m_made; }
    // Whether something waited on the pipe until the guard released it.
    bool released() const {
        const std::lock_guard lock(m_mutex);
        return m_released;
    }
    // Whether the pipe is still there as a pipe.
    bool still_a_pipe() const {
        struct stat st {};
        return ::lstat(m_path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    }

private:
    void watch(std::chrono::seconds limit) {
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_for(lock, limit, [this] { return m_done; }))
            return;
        m_released = true;
        // Opened for both ends, this never waits, and wakes a reader or a writer waiting in
        // open(); closed at once, it leaves the reader an end of file and the writer EPIPE.
        const int fd = ::open(m_path.c_str(), O_RDWR | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }

    std::string m_path;
    bool m_made;
    void (*m_sigpipe)(int);
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    bool m_released = false;
    std::thread m_thread;
};

} // namespace qm::test
