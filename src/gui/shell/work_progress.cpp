#include "gui/shell/work_progress.h"

#include <QProgressDialog>

#include <algorithm>
#include <climits>

namespace qm::gui {

std::unique_ptr<QProgressDialog> open_work_progress(QWidget* parent, const QString& title,
                                                    std::size_t total, bool cancellable) {
    auto dialog = std::make_unique<QProgressDialog>(parent);
    dialog->setWindowTitle(title);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(0);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    if (!cancellable)
        dialog->setCancelButton(nullptr);
    dialog->setRange(0, static_cast<int>(std::min<std::size_t>(total, INT_MAX)));
    // Up before the first step, not once Qt has guessed the work will take long.
    dialog->show();
    return dialog;
}

} // namespace qm::gui
