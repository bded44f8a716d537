#pragma once

// The application object: Qt's own, with the program's name, style and icon, running the
// window-wide handlers after each event.

#include <QApplication>

namespace qm::gui {

// Delivers every event as Qt does, then runs the key and focus handlers bound on the
// receiver's window, so those see the event's effect on the widget.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace qm::gui
