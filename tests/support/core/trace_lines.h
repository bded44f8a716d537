#pragma once

// What a test captured of the console trace, as lines to compare and search.

#include "core/trace/console.h"
#include "support/core/trace_capture.h"

#include <QString>
#include <QStringList>

#include <string>

namespace qm::test {

QStringList lines_of(const TraceCapture& capture);
// How many captured lines begin with `prefix`.
int count_lines(const TraceCapture& capture, const QString& prefix);
// Whether any captured line contains `text`.
bool any_line_contains(const TraceCapture& capture, const std::string& text);

} // namespace qm::test
