#pragma once

// A counter raised for as long as a scope lives.

class QEvent;

namespace qm::gui {

// Counts one more for as long as it lives: the line entry and the text box count the key events
// they are handling, and the box the changes the program makes itself, so that they can tell a
// change the user made without a key from the others.
class ScopedCount {
public:
    explicit ScopedCount(int& count, bool counts = true);
    ~ScopedCount();
    ScopedCount(const ScopedCount&) = delete;
    ScopedCount& operator=(const ScopedCount&) = delete;

    // Counts while `event` is handled when it is a key press or release; any other event
    // counts nothing.
    static ScopedCount key_event(int& count, const QEvent* event);

private:
    int& m_count;
    bool m_counts;
};

} // namespace qm::gui
