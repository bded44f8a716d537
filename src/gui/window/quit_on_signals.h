#pragma once

// The end of a run by SIGINT, SIGTERM or SIGHUP, made as clean as closing the window.

#include <memory>

class QSocketNotifier;

namespace qm::gui {

// Turns SIGINT, SIGTERM and SIGHUP into an ordinary end of the event loop, so the windows, the
// store and the unpack folder are cleaned up as after the window is closed. There is one per
// process, made after the application object.
class QuitOnSignals {
public:
    QuitOnSignals();
    // Restores the previous handlers; when a signal ended the run, ends the process by that
    // same signal, so whoever sent it sees the usual outcome. Declare it before the objects
    // that must be cleaned up first.
    ~QuitOnSignals();
    QuitOnSignals(const QuitOnSignals&) = delete;
    QuitOnSignals& operator=(const QuitOnSignals&) = delete;

    // The signal that ended the event loop, or 0.
    int caught() const { return m_caught; }

    // Whether one of the signals has arrived, though the event loop may not have seen it yet:
    // work that runs for long without returning to the loop (an import) stops early on it.
    static bool pending();

private:
    void on_readable();

    int m_caught = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace qm::gui
