#include "gui/shell/main_window.h"

#include "gui/shell/window_bindings.h"

#include <QCursor>
#include <QGridLayout>

namespace qm::gui {

bool pointer_left(const QWidget* area) {
    return !area->rect().contains(area->mapFromGlobal(QCursor::pos()));
}

MainWindow::MainWindow(AppContext& context) : m_context(context) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // The window keeps the size the user gave it: no page raises its minimum size (which would
    // grow it, or take a maximized window out of that state). Content that does not fit is
    // cut off at the window's edge.
    grid->setSizeConstraint(QLayout::SetNoConstraint);
    WindowBindings::of(this);
}

QGridLayout* MainWindow::grid() const {
    return static_cast<QGridLayout*>(layout());
}

void MainWindow::clear() {
    auto& bindings = WindowBindings::of(this);
    for (auto type : {QEvent::KeyPress, QEvent::KeyRelease, QEvent::FocusIn, QEvent::FocusOut})
        bindings.unbind(type);
    // Destroyed once control is back in the event loop, since the button whose action clears
    // the window is itself among them; until then they are hidden and out of the grid.
    for (QObject* child : children()) {
        if (child == &bindings || child == layout())
            continue;
        if (auto* widget = qobject_cast<QWidget*>(child)) {
            grid()->removeWidget(widget);
            widget->hide();
        }
        child->deleteLater();
    }
}

} // namespace qm::gui
