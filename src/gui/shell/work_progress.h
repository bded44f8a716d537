#pragma once

// The progress dialog of long work on the one thread, the same for every kind of it.

#include <QString>

#include <cstddef>
#include <memory>

class QProgressDialog;
class QWidget;

namespace qm::gui {

// A dialog modal to `parent`'s window that counts `total` steps and repaints as they advance
// (its updates let the toolkit run, so the windows behind it are drawn too). Without a Cancel
// button unless `cancellable`. Shown at once.
std::unique_ptr<QProgressDialog> open_work_progress(QWidget* parent, const QString& title,
                                                    std::size_t total, bool cancellable);

} // namespace qm::gui
