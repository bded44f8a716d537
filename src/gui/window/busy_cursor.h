#pragma once

// The wait cursor over every window of the program while a long piece of work runs on the one
// thread: set when made, put back when it goes, so no way out of the work leaves it behind.

#include <Qt>

namespace qm::gui {

class BusyCursor {
public:
    // Qt::WaitCursor for work that takes no input; Qt::BusyCursor where a window still answers
    // (an import's progress dialog with its Cancel button).
    explicit BusyCursor(Qt::CursorShape shape = Qt::WaitCursor);
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace qm::gui
