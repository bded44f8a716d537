#pragma once

// Collects the console trace's lines while it lives, in place of standard output; tests and
// benchmarks read what the program said, or keep it quiet.

#include "core/trace/console.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm {

class TraceCapture {
public:
    TraceCapture()
        : m_previous(
              set_trace_sink([this](std::string_view line) { m_lines.emplace_back(line); })) {}
    ~TraceCapture() { set_trace_sink(std::move(m_previous)); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    const std::vector<std::string>& lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    std::vector<std::string> m_lines;
    TraceSink m_previous;
};

} // namespace qm
