#include "gui/shell/application.h"

#include "core/trace/console.h"
#include "gui/widgets/style.h"
#include "gui/widgets/window_bindings.h"

#include <QIcon>
#include <QPointer>

#include <exception>

namespace qm::gui {

namespace {

// The icon rendered at build time at every size the program carries.
QIcon program_icon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/quillmere/icons/%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("quillmere"));
    use_program_style();
    // Desktops match the windows to org.quillmere.quillmere.desktop, named after the software
    // centre's component; every window carries the icon.
    setDesktopFileName(QStringLiteral("org.quillmere.quillmere"));
    setWindowIcon(program_icon());
}

bool Application::notify(QObject* receiver, QEvent* event) {
    const QEvent::Type type = event->type();
    QPointer<QObject> alive(receiver);
    bool result = false;
    try {
        result = QApplication::notify(receiver, event);
        if (WindowBindings::is_bindable(type) && alive && receiver->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(receiver);
            if (auto* bindings = WindowBindings::find(widget->window()))
                bindings->run(event);
        }
    } catch (const std::exception& e) {
        // A failing handler is abandoned; the event loop goes on.
        trace({"Event handler failed:", e.what()});
    }
    return result;
}

} // namespace qm::gui
