/*
 * Shows progress for long work and keeps the user from disturbing the window behind it, either
 * through window modality or through an application-wide event filter. The filter lasts as long as
 * its object, which belongs to the progress dialog or directly to the caller.
 */
#include "gui/shell/work_progress.h"

#include <QApplication>
#include <QPointer>
#include <QProgressDialog>

#include <algorithm>
#include <climits>

namespace qm::gui {

namespace {

// Drops the user's input to one window while it lives, and lets everything else through.
class InputBlock : public QObject {
public:
    InputBlock(QWidget* window, QObject* parent) : QObject(parent), m_window(window) {
        qApp->installEventFilter(this);
    }
    ~InputBlock() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            // Comparing top-level windows covers the children of the blocked window too, while the
            // progress dialog, a window of its own, still gets its clicks. Once the blocked window
            // is destroyed, m_window is null and nothing is dropped.
            return m_window && watched->isWidgetType() &&
                   static_cast<QWidget*>(watched)->window() == m_window;
        default:
            return false;
        }
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

std::unique_ptr<QProgressDialog> open_work_progress(QWidget* parent, const QString& title,
                                                    std::size_t total, bool cancellable,
                                                    WorkBlocks blocks, WorkShown shown) {
    auto dialog = std::make_unique<QProgressDialog>(parent);
    dialog->setWindowTitle(title);
    if (blocks == WorkBlocks::Window)
        dialog->setWindowModality(Qt::WindowModal);
    else
        new InputBlock(parent->window(), dialog.get());
    dialog->setMinimumDuration(shown == WorkShown::AtOnce ? 0 : kWorkShownAfterMs);
    // With auto-close and auto-reset both off, reaching the maximum neither resets nor hides the
    // dialog.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    if (!cancellable)
        dialog->setCancelButton(nullptr);
    // The dialog's range is an int, so a larger total is capped: 3,000,000,000 steps give a
    // maximum of 2,147,483,647.
    dialog->setRange(0, static_cast<int>(std::min<std::size_t>(total, INT_MAX)));
    // Up before the first step where asked, not once Qt has guessed the work will take long.
    if (shown == WorkShown::AtOnce)
        dialog->show();
    return dialog;
}

std::unique_ptr<QObject> block_input(QWidget* window) {
    return std::make_unique<InputBlock>(window->window(), nullptr);
}

} // namespace qm::gui
