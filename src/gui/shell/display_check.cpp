#include "gui/shell/display_check.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qm::gui {

namespace {

// The guard whose handler is installed; one application object is made per process.
DisplayGuard* g_guard = nullptr;

} // namespace

bool display_named(int argc, char** argv) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    return false;
}

void report_no_display() {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(kNoDisplay.size()), kNoDisplay.data());
    std::fflush(stderr);
}

DisplayGuard::DisplayGuard() {
    g_guard = this;
    m_previous = qInstallMessageHandler(&DisplayGuard::hold);
}

DisplayGuard::~DisplayGuard() {
    release();
}

void DisplayGuard::release() {
    if (m_released)
        return;
    m_released = true;
    qInstallMessageHandler(m_previous);
    g_guard = nullptr;
    pass_on();
}

void DisplayGuard::pass_on() {
    for (const Held& held : m_held) {
        const QMessageLogContext context(held.file.constData(), held.line,
                                         held.function.constData(), held.category.constData());
        // Qt hands back its own default handler when no other was installed.
        if (m_previous)
            m_previous(held.type, context, held.text);
    }
    m_held.clear();
}

void DisplayGuard::hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    DisplayGuard* guard = g_guard;
    if (!guard)
        return;
    // The toolkit ends the program when no platform plugin can reach a display: that is the
    // only fatal message it gives while connecting. Nothing is running yet that needs ending.
    if (type == QtFatalMsg && text.contains(QLatin1String("platform plugin"))) {
        report_no_display();
        std::_Exit(1);
    }
    guard->m_held.push_back({type, QByteArray(context.category), QByteArray(context.file),
                             QByteArray(context.function), context.line, text});
    // Any other fatal message is shown at once, with what came before it.
    if (type == QtFatalMsg)
        guard->release();
}

} // namespace qm::gui
