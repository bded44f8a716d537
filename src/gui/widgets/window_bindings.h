#pragma once

// Handlers bound on a whole window, and the keys every window answers alike.

#include <QEvent>
#include <QObject>

#include <functional>
#include <map>
#include <optional>

class QKeyEvent;
class QWidget;

namespace qm::gui {

// Handlers bound on a whole window. They run after the widget that received the event, and
// the toolkit's own handling of it, are done (the application's notify() calls them).
class WindowBindings : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(QEvent*)>;

    // The bindings of a top-level window, created on first use.
    static WindowBindings& of(QWidget* window);
    static WindowBindings* find(QWidget* window);

    void bind(QEvent::Type type, Handler handler);
    void unbind(QEvent::Type type);
    void run(QEvent* event);

    static bool is_bindable(QEvent::Type type);

private:
    explicit WindowBindings(QWidget* window);
    std::map<QEvent::Type, Handler> m_handlers;
};

// Ctrl+Tab moves the focus on (true) and Ctrl+Shift+Tab back (false) in every window of the
// program, as Tab does where Tab is not a character; nullopt for any other key. A key the
// focused input does not take goes up to its window, which moves the focus.
std::optional<bool> control_tab_direction(const QKeyEvent* event);

} // namespace qm::gui
