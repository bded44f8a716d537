#include "gui/shell/start_refusal.h"

#include "core/trace/console.h"
#include "gui/dialogs/dialogs.h"

#include <QGuiApplication>

#include <cstdio>
#include <string>

namespace qm::gui {

bool shows_windows() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void report_refused_start(std::string_view why, Dialogs* dialogs) {
    // The line as the trace writes it, so that standard error gets the same escaped text.
    std::string line;
    TraceSink previous = set_trace_sink({});
    set_trace_sink([&](std::string_view written) {
        line = written;
        if (previous)
            previous(written);
    });
    trace({why});
    set_trace_sink(std::move(previous));
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    // A program started from a desktop menu has no console anyone reads.
    if (dialogs)
        dialogs->show_error(nullptr, QStringLiteral("Quillmere: Cannot Start"),
                            QString::fromStdString(line));
}

} // namespace qm::gui
