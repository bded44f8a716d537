/*
 * Turns what a TraceCapture holds into values a test can compare, and leaves the capture as it
 * was.
 */
#include "support/core/trace_lines.h"

namespace qm::test {

QStringList lines_of(const TraceCapture& capture) {
    QStringList out;
    for (const auto& l : capture.lines())
        out << QString::fromStdString(l);
    return out;
}

int count_lines(const TraceCapture& capture, const QString& prefix) {
    int n = 0;
    // startsWith gives 0 or 1 and minds the case, so n ends as the number of matches.
    for (const auto& l : capture.lines())
        n += QString::fromStdString(l).startsWith(prefix);
    return n;
}

bool any_line_contains(const TraceCapture& capture, const std::string& text) {
    for (const auto& l : capture.lines())
        if (l.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace qm::test
