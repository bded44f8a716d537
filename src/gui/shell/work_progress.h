#pragma once

// The progress dialog of long work on the one thread, the same for every kind of it.

#include <QString>

#include <cstddef>
#include <memory>

class QObject;
class QProgressDialog;
class QWidget;

namespace qm::gui {

// What the dialog keeps from the window it is opened over while it is up.
enum class WorkBlocks {
    // Everything: the window is modal-blocked, its close control included.
    Window,
    // The user's input alone (keys, clicks, the wheel): the window can still be closed, which
    // the work notices (the window is then no longer visible) and stops for.
    Input,
};

// When the dialog comes up.
enum class WorkShown {
    // Before the first step.
    AtOnce,
    // Once the work has lasted kWorkShownAfterMs, or sooner when its steps so far say it will
    // last that long (Qt's rule for progress dialogs), so that short work shows none.
    AfterAWhile,
};
inline constexpr int kWorkShownAfterMs = 400;

// A dialog over `parent`'s window that counts `total` steps and repaints as they advance (its
// updates let the toolkit run, so the windows behind it are drawn too). Without a Cancel
// button unless `cancellable`.
std::unique_ptr<QProgressDialog> open_work_progress(QWidget* parent, const QString& title,
                                                    std::size_t total, bool cancellable,
                                                    WorkBlocks blocks = WorkBlocks::Window,
                                                    WorkShown shown = WorkShown::AtOnce);

// Keeps the user's input from `window` while it lives, as a dialog of WorkBlocks::Input does,
// for work that shows no dialog.
std::unique_ptr<QObject> block_input(QWidget* window);

} // namespace qm::gui
