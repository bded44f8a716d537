#include "gui/shell/app.h"

#include "core/trace/console.h"
#include "gui/dialogs/qt_dialogs.h"
#include "gui/files/installation.h"
#include "gui/files/resource_folder.h"
#include "gui/files/user_state.h"
#include "gui/pages/login_page.h"
#include "gui/shell/application.h"
#include "gui/shell/display_check.h"
#include "gui/shell/page_builder.h"
#include "gui/shell/start_refusal.h"
#include "gui/widgets/style.h"
#include "gui/widgets/window_bindings.h"
#include "gui/window/main_window.h"
#include "gui/window/quit_on_signals.h"

#include <QDir>
#include <QGridLayout>
#include <QIcon>
#include <QPointer>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

namespace qm::gui {

App::App(MainWindow& window) {
    trace({"app", std::filesystem::absolute(__FILE__).string()});
    window.set_page_builder(&build_page);
    new Login(window, true);
    QGridLayout* grid = window.grid();
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, kBackground);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.setWindowTitle(QStringLiteral("Quillmere"));
    // The size asked for, where the screen holds it; else as much as it holds.
    window.ask_for_size(QSize(1200, 1400));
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
        report_refused_start(e.what(), shows_windows() ? &dialogs : nullptr);
        return 1;
    }
    trace({"DATABASELOCATION", context.installation.db_location().toStdString()});
    user_state::remove_leftovers();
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
        // A signal ends the first-start dialog as it ends every event loop: no one cancelled it,
        // and the program is ending: the line goes to the trace alone.
        if (const int signal_number = quit_on_signals.caught())
            trace({kCannotStart + std::string("SIG") + ::sigabbrev_np(signal_number),
                   "arrived while the first-start dialog was open"});
        else
            report_refused_start(e.what(), shows_windows() ? &dialogs : nullptr);
        return 1;
    }
    window.show();
    return application.exec();
}

} // namespace qm::gui
