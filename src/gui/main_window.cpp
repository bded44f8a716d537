#include "gui/main_window.h"

#include <QCursor>
#include <QGridLayout>

namespace qm::gui {

std::unique_ptr<Database> open_store(const AppContext& context) {
    try {
        return std::make_unique<Database>(context.installation.db_location().toStdString());
    } catch (const DatabaseError&) {
        return nullptr;
    }
}

bool pointer_left(const QWidget* area) {
    return !area->rect().contains(area->mapFromGlobal(QCursor::pos()));
}

WindowBindings::WindowBindings(QWidget* window) : QObject(window) {
    setObjectName(QStringLiteral("qm_window_bindings"));
}

WindowBindings& WindowBindings::of(QWidget* window) {
    if (auto* existing = find(window))
        return *existing;
    return *new WindowBindings(window);
}

WindowBindings* WindowBindings::find(QWidget* window) {
    if (!window)
        return nullptr;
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

Page::Page(MainWindow& window, EmployeeRecord user_info)
    : QObject(&window), m_window(window), m_user_info(std::move(user_info)) {}

} // namespace qm::gui
