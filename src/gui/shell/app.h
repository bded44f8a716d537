#pragma once

// The entry point's pieces: the application object that runs window-wide handlers, and App,
// which builds the first page and gives the main window its settings.

#include <QApplication>

namespace qm::gui {

class MainWindow;

// Delivers every event as Qt does, then runs the key and focus handlers bound on the
// receiver's window, so those see the event's effect on the widget.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Prints its start line, builds the login page, then sets the window's weights, background,
// title and size. Throws DatabaseError when the store cannot be opened, and StartRefused when
// the first-start dialog is cancelled.
class App {
public:
    explicit App(MainWindow& window);
};

// The whole program: start lines, resource folder, main window, event loop.
int run_program(int argc, char** argv);

} // namespace qm::gui
