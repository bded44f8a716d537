#include "core/search/scan_threads.h"

#include <csignal>
#include <exception>

#include <pthread.h>

namespace qm {

ScanThreads::~ScanThreads() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_work.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void ScanThreads::run(std::size_t parts, const std::function<void(std::size_t)>& part) {
    if (parts > 1 && !m_started)
        start_helpers();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_part = &part;
    m_parts = parts;
    m_next = 0;
    m_work.notify_all();
    take_parts(lock);
    m_ended.wait(lock, [&] { return m_running == 0; });
    m_part = nullptr;
}

void ScanThreads::start_helpers() {
    m_started = true;
    // The threads begin with the mask of the thread that starts them: every signal blocked,
    // so that the program's own handling of signals stays where it was set up.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
        m_threads.reserve(m_helpers);
        while (m_threads.size() < m_helpers)
            m_threads.emplace_back([this] { serve(); });
    } catch (const std::exception&) {
        // Fewer threads, or none: the calling thread takes the parts left.
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void ScanThreads::serve() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [&] { return m_stopping || (m_part && m_next < m_parts); });
        if (m_stopping)
            return;
        take_parts(lock);
    }
}

void ScanThreads::take_parts(std::unique_lock<std::mutex>& lock) noexcept {
    while (m_part && m_next < m_parts) {
        const std::size_t index = m_next++;
        const std::function<void(std::size_t)>& part = *m_part;
        ++m_running;
        lock.unlock();
        part(index);
        lock.lock();
        if (--m_running == 0 && m_next >= m_parts)
            m_ended.notify_all();
    }
}

} // namespace qm
