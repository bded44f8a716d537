#pragma once

// The entry point: App, which builds the first page and gives the main window its settings, and
// the whole program's run.

namespace qm::gui {

class MainWindow;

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
