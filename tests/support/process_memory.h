#pragma once

// The process's resident memory as the kernel counts it: the peak (VmHWM) and the current size
// (VmRSS), in kilobytes, with the peak reset so that one step can be measured on its own.
// Header-only and Qt-free, for the tests and the benchmarks.

#include <cstdio>
#include <cstring>

namespace qm::test {

// A "Vm...:" line of /proc/self/status in kilobytes; 0 when it cannot be read.
inline long status_kb(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    long kb = 0;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
            std::sscanf(line + n + 1, "%ld", &kb);
            break;
        }
    std::fclose(f);
    return kb;
}

inline long peak_rss_kb() {
    return status_kb("VmHWM");
}
inline long current_rss_kb() {
    return status_kb("VmRSS");
}

// Sets the peak back to the current size; false where the kernel does not offer it.
inline bool reset_peak_rss() {
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

} // namespace qm::test
