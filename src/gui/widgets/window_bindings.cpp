/*
 * Keeps one handler per event type for a window, in a QObject that is the window's direct child
 * and is found again by its object name. run() looks up the event's type and does nothing when no
 * handler is bound to it.
 */
#include "gui/widgets/window_bindings.h"

#include <QKeyEvent>
#include <QWidget>

namespace qm::gui {

WindowBindings::WindowBindings(QWidget* window) : QObject(window) {
    setObjectName(QStringLiteral("qm_window_bindings"));
}

WindowBindings& WindowBindings::of(QWidget* window) {
    if (auto* existing = find(window))
        return *existing;
    // The window is the parent, so it owns the object and deletes it.
    return *new WindowBindings(window);
}

WindowBindings* WindowBindings::find(QWidget* window) {
    if (!window)
        return nullptr;
    // Only direct children count, so bindings made on a nested widget are not mistaken for this
    // window's.
    return window->findChild<WindowBindings*>(QStringLiteral("qm_window_bindings"),
                                              Qt::FindDirectChildrenOnly);
}

void WindowBindings::bind(QEvent::Type type, Handler handler) {
    m_handlers[type] = std::move(handler);
}

void WindowBindings::unbind(QEvent::Type type) {
    m_handlers.erase(type);
}

void WindowBindings::run(QEvent* event) {
    auto it = m_handlers.find(event->type());
    if (it == m_handlers.end())
        return;
    // A copy, since a handler may rebind or clear the window.
    Handler handler = it->second;
    handler(event);
}

bool WindowBindings::is_bindable(QEvent::Type type) {
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::FocusIn ||
           type == QEvent::FocusOut;
}

std::optional<bool> control_tab_direction(const QKeyEvent* event) {
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (!tab || !(event->modifiers() & Qt::ControlModifier))
        return std::nullopt;
    // Shift can arrive as Key_Backtab or as Key_Tab with the modifier; both give false.
    return !(event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier));
}

} // namespace qm::gui
