#pragma once

// A private X server for the GUI tests that need the real window system, such as the clipboard
// that other programs own.

#include <string>

#include <sys/types.h>

namespace qm::test {

// Xvfb on a free display of its own, started before the application object is made: it points
// DISPLAY at that display and QT_QPA_PLATFORM at xcb, and leaves the tests without a session
// bus. When no server can be started, the tests run on the offscreen platform and skip what
// needs the server; `failure()` says why.
class XServer {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool running() const { return m_pid > 0; }
    const std::string& failure() const { return m_failure; }

private:
    // The display number the server reports on `fd`, or an empty text once it has gone.
    std::string read_display(int fd);

    pid_t m_pid = -1;
    std::string m_failure;
};

} // namespace qm::test
