#pragma once

// ScanThreads: threads kept to look through the parts of a large scan at once.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qm {

// A scan of a large block of memory is bound by how fast one core reads it, and several cores
// read it several times faster. Starting threads for each scan would cost a good part of what
// they save, so the threads are started once, with the first scan that has parts for them,
// and wait between scans. The calling thread takes parts too, so a scan ends even when no
// thread could be started or none is given the processor. The threads take no signals.
class ScanThreads {
public:
    // Up to `helpers` threads besides the calling one.
    explicit ScanThreads(std::size_t helpers) : m_helpers(helpers) {}
    ~ScanThreads();
    ScanThreads(const ScanThreads&) = delete;
    ScanThreads& operator=(const ScanThreads&) = delete;

    // Runs `part(i)` once for each i below `parts`, on the calling thread and the kept ones,
    // and returns when every part has ended. `part` must not throw. One run at a time.
    void run(std::size_t parts, const std::function<void(std::size_t)>& part);
    // The most parts that can run at once: the calling thread's and one a helper.
    std::size_t most_parts() const { return m_helpers + 1; }

private:
    void start_helpers();
    void serve();
    // Takes and runs parts of the current run while there are any; `lock` is held between. A
    // part that throws ends the program, as it would on a helper thread.
    void take_parts(std::unique_lock<std::mutex>& lock) noexcept;

    std::size_t m_helpers;
    bool m_started = false;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_ended;
    const std::function<void(std::size_t)>* m_part = nullptr;
    std::size_t m_parts = 0;
    std::size_t m_next = 0;
    std::size_t m_running = 0;
    bool m_stopping = false;
};

} // namespace qm
