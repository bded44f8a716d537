/*
 * Starts the program and runs its event loop. run_program creates the Qt application first, then
 * the dialogs, the context and the window, and App fills that window before it is shown. Qt
 * delivers events through Application::notify, which lets the receiver handle an event before the
 * handlers bound to its window.
 */
#include "gui/app.h"

#include "core/console.h"
#include "gui/dialogs.h"
#include "gui/login_page.h"
#include "gui/main_window.h"
#include "gui/resource_folder.h"
#include "gui/style.h"

#include <QDir>
#include <QGridLayout>
#include <QPointer>

#include <filesystem>

namespace qm::gui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("quillmere"));
    use_program_style();
}

bool Application::notify(QObject* receiver, QEvent* event) {
    const QEvent::Type type = event->type();
    // Delivery may destroy the receiver; the pointer then turns null and the window's bindings are
    // skipped.
    QPointer<QObject> alive(receiver);
    // Stays false if delivery throws; an exception from a binding leaves the receiver's own result
    // in place.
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

App::App(MainWindow& window) {
    trace({"app", std::filesystem::absolute(__FILE__).string()});
    new Login(window);
    QGridLayout* grid = window.grid();
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, kBackground);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.setWindowTitle(QStringLiteral("Quillmere"));
    window.resize(1200, 1400);
}

int run_program(int argc, char** argv) {
    Application application(argc, argv);
    QuitOnSignals quit_on_signals;
    // Declared before the context, which holds its address, so it is destroyed after it.
    QtDialogs dialogs;
    AppContext context{Installation::load(), &dialogs, {}, false};
    trace({"DATABASELOCATION", context.installation.db_location().toStdString()});
    ResourceFolder resources;
    context.resource_folder = resources.path();
    if (!resources.path().isEmpty())
        QDir::setCurrent(resources.path());

    MainWindow window(context);
    try {
        App app(window);
    } catch (const DatabaseError&) {
        // Only a DatabaseError ends here, with exit status 1 before the window is shown.
        return 1;
    }
    window.show();
    return application.exec();
}

} // namespace qm::gui
