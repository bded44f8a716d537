#include "gui/shell/app.h"

#include "core/console.h"
#include "gui/dialogs/dialogs.h"
#include "gui/shell/display_check.h"
#include "gui/pages/login_page.h"
#include "gui/shell/main_window.h"
#include "gui/shell/quit_on_signals.h"
#include "gui/files/resource_folder.h"
#include "gui/shell/style.h"
#include "gui/shell/window_bindings.h"

#include <QDir>
#include <QGridLayout>
#include <QIcon>
#include <QPointer>

#include <csignal>
#include <filesystem>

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
    // Desktops match the windows to quillmere.desktop; every window carries the icon.
    setDesktopFileName(QStringLiteral("quillmere"));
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

App::App(MainWindow& window) {
    trace({"app", std::filesystem::absolute(__FILE__).string()});
    new Login(window, true);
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
    // A standard output whose reader has gone (quillmere | head -1) fails the write of a trace
    // line, which is then dropped, instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);
    if (!display_named(argc, argv)) {
        report_no_display();
        return 1;
    }
    DisplayGuard display_guard;
    Application application(argc, argv);
    display_guard.release();
    QuitOnSignals quit_on_signals;
    QtDialogs dialogs;
    AppContext context{{}, &dialogs, {}, false};
    try {
        context.installation = Installation::load();
    } catch (const StartRefused& e) {
        trace({e.what()});
        return 1;
    }
    trace({"DATABASELOCATION", context.installation.db_location().toStdString()});
    ResourceFolder resources;
    context.resource_folder = resources.path();
    if (!resources.path().isEmpty())
        QDir::setCurrent(resources.path());

    MainWindow window(context);
    try {
        App app(window);
    } catch (const DatabaseError&) {
        return 1;
    } catch (const StartRefused& e) {
        trace({e.what()});
        return 1;
    }
    window.show();
    return application.exec();
}

} // namespace qm::gui
