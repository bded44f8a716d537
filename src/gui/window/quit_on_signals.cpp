/*
 * Carries a signal from its handler into the event loop through a pipe. The handler writes the
 * signal number, the notifier wakes on_readable(), and that ends the loop with an exit code. The
 * destructor then restores the earlier actions and raises the caught signal again.
 */
#include "gui/window/quit_on_signals.h"

#include "core/trace/console.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace qm::gui {

namespace {

constexpr std::array kQuitSignals{SIGINT, SIGTERM, SIGHUP};

// The handler's only work is one byte into this pipe; the event loop reads the other end.
std::array<int, 2> g_signal_pipe{-1, -1};
std::array<struct sigaction, kQuitSignals.size()> g_previous_actions{};
volatile std::sig_atomic_t g_pending = 0;

extern "C" void on_quit_signal(int signal_number) {
    // write() may change errno, which the interrupted code may be about to read.
    const int saved_errno = errno;
    g_pending = 1;
    const auto byte = static_cast<unsigned char>(signal_number);
    // The pipe does not block, so a full one drops the byte; those already in it still wake the
    // loop.
    [[maybe_unused]] const ssize_t written = ::write(g_signal_pipe[1], &byte, 1);
    errno = saved_errno;
}

} // namespace

QuitOnSignals::QuitOnSignals() {
    if (::pipe2(g_signal_pipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        trace({"Cannot watch for SIGINT and SIGTERM:", std::strerror(errno)});
        // The -1 tells the destructor that nothing was installed.
        g_signal_pipe = {-1, -1};
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(g_signal_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { on_readable(); });
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
        ::sigaction(kQuitSignals[i], nullptr, &g_previous_actions[i]);
        // A signal ignored by whoever started the program (nohup) stays ignored.
        if (g_previous_actions[i].sa_handler != SIG_IGN)
            ::sigaction(kQuitSignals[i], &action, nullptr);
    }
}

bool QuitOnSignals::pending() {
    return g_pending != 0;
}

void QuitOnSignals::on_readable() {
    unsigned char byte = 0;
    // Empties the pipe but keeps the first signal: SIGINT (2) followed by SIGTERM (15) exits with
    // 130.
    while (::read(g_signal_pipe[0], &byte, 1) == 1) {
        if (m_caught == 0)
            m_caught = byte;
    }
    if (m_caught != 0)
        QCoreApplication::exit(128 + m_caught);
}

QuitOnSignals::~QuitOnSignals() {
    if (g_signal_pipe[0] < 0)
        return;
    // Handlers go before the pipe closes, so none writes to a closed descriptor.
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i)
        ::sigaction(kQuitSignals[i], &g_previous_actions[i], nullptr);
    // The notifier must stop watching the descriptor before it is closed.
    m_notifier.reset();
    ::close(g_signal_pipe[0]);
    ::close(g_signal_pipe[1]);
    g_signal_pipe = {-1, -1};
    g_pending = 0;
    if (m_caught != 0) {
        // The default action makes the raise end the process, whatever action was just restored.
        std::signal(m_caught, SIG_DFL);
        std::raise(m_caught);
    }
}

} // namespace qm::gui
