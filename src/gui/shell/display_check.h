#pragma once

// Starting without a windowing system: one clear line and status 1, instead of the toolkit's
// messages and abort.

#include <QByteArray>
#include <QString>
#include <QtMessageHandler>

#include <string_view>
#include <vector>

namespace qm::gui {

inline constexpr std::string_view kNoDisplay = "no display: set DISPLAY or run on a desktop";

// Whether the environment names a windowing system: an X or Wayland display, or a platform
// chosen for the toolkit (QT_QPA_PLATFORM, or -platform on the command line).
bool display_named(int argc, char** argv);

// Prints kNoDisplay on standard error.
void report_no_display();

// Held while the application object connects to the display. The toolkit's messages wait
// meanwhile; when it finds no usable display after all, the program ends with kNoDisplay and
// status 1. Once released (or destroyed), the messages held are passed on as they came.
class DisplayGuard {
public:
    DisplayGuard();
    ~DisplayGuard();
    DisplayGuard(const DisplayGuard&) = delete;
    DisplayGuard& operator=(const DisplayGuard&) = delete;

    void release();

private:
    struct Held {
        QtMsgType type;
        QByteArray category;
        QByteArray file;
        QByteArray function;
        int line;
        QString text;
    };
    static void hold(QtMsgType type, const QMessageLogContext& context, const QString& text);
    void pass_on();

    QtMessageHandler m_previous = nullptr;
    std::vector<Held> m_held;
    bool m_released = false;
};

} // namespace qm::gui
