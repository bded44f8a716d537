#pragma once

// The main window, the context every page shares, and the handlers bound on a whole window.

#include "core/database.h"
#include "core/employee_record.h"
#include "gui/installation.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class QGridLayout;

namespace qm::gui {

class Dialogs;

// What lives for the whole run and every page may use.
struct AppContext {
    Installation installation;
    Dialogs* dialogs = nullptr;
    QString resource_folder;
    // The list page's ordering; survives leaving and re-entering the page.
    bool reverse = false;
};

// A fresh store object on the installation's database, or nullptr when it cannot be opened
// (the store has printed its line; the caller abandons what it was doing).
std::unique_ptr<Database> open_store(const AppContext& context);

// Whether the pointer lies outside the widget's area on screen. Qt also sends a Leave when a
// modal window opens over the widget (a chooser, a dialog, a progress box) while the pointer
// stays where it was; only a pointer that really left the area has left it.
bool pointer_left(const QWidget* area);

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
    bool has(QEvent::Type type) const { return m_handlers.count(type) != 0; }
    void run(QEvent* event);

    static bool is_bindable(QEvent::Type type);

private:
    explicit WindowBindings(QWidget* window);
    std::map<QEvent::Type, Handler> m_handlers;
};

// The top-level window every page builds itself into; its grid has rows 0 header, 1 content,
// 2 form or band, 3 footer.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(AppContext& context);

    AppContext& context() { return m_context; }
    QGridLayout* grid() const;

    // Removes the window-wide key and focus handlers, then destroys every widget inside the
    // window (the detail dialog included). Title, size, background and weights stay.
    void clear();

private:
    AppContext& m_context;
};

// A page: built from the main window and the sign-in record, it lives until the window is cleared.
class Page : public QObject {
    Q_OBJECT
public:
    Page(MainWindow& window, EmployeeRecord user_info);

    MainWindow& window() const { return m_window; }
    const EmployeeRecord& user_info() const { return m_user_info; }
    AppContext& context() const { return m_window.context(); }

private:
    MainWindow& m_window;
    EmployeeRecord m_user_info;
};

} // namespace qm::gui
