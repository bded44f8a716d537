#include "support/x_server.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qm::test {

namespace {

// The descriptor on which the server writes its display number once it takes connections.
constexpr int kDisplayFd = 3;
// How long a slow machine may take to bring the server up.
constexpr int kStartLimitMs = 60000;

} // namespace

XServer::XServer() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        m_failure = "no pipe for the X server's display number";
        return;
    }
    // Only the abstract socket: the server leaves no socket or lock file in /tmp.
    const std::string fd = std::to_string(kDisplayFd);
    const char* const args[] = {"Xvfb",      "-displayfd",   fd.c_str(),  "-screen",
                                "0",         "1280x1024x24", "-nolisten", "tcp",
                                "-nolisten", "unix",         "-nolock",   nullptr};
    const pid_t test = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // The server ends with the test, however the test ends.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != test)
            _exit(127);
        const int quiet = open("/dev/null", O_WRONLY);
        if (dup2(ends[1], kDisplayFd) < 0 || quiet < 0 || dup2(quiet, STDOUT_FILENO) < 0 ||
            dup2(quiet, STDERR_FILENO) < 0)
            _exit(127);
        execvp(args[0], const_cast<char* const*>(args));
        _exit(127);
    }
    close(ends[1]);
    if (pid < 0) {
        close(ends[0]);
        m_failure = "no process for the X server";
        return;
    }
    m_pid = pid;
    const std::string display = read_display(ends[0]);
    close(ends[0]);
    if (display.empty()) {
        m_failure = "no X server: Xvfb (Debian package xvfb) reported no display";
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        return;
    }
    setenv("DISPLAY", (":" + display).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // No session bus: without an address libdbus would start one of its own for the display,
    // which would outlive the test. This address can never be a socket.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-bus", 1);
}

XServer::~XServer() {
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

std::string XServer::read_display(int fd) {
    std::string display;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const int n = poll(&ready, 1, kStartLimitMs);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {};
        char c = 0;
        const ssize_t got = read(fd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return {};
        if (c == '\n')
            return display;
        display += c;
    }
}

} // namespace qm::test
