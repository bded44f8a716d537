/*
 * Raises a caller's counter on construction and lowers it on destruction, so the counter must
 * outlive the object; nested scopes add up.
 */
#include "gui/widgets/scoped_count.h"

#include <QEvent>

namespace qm::gui {

ScopedCount::ScopedCount(int& count, bool counts) : m_count(count), m_counts(counts) {
    if (m_counts)
        ++m_count;
}

ScopedCount::~ScopedCount() {
    if (m_counts)
        --m_count;
}

ScopedCount ScopedCount::key_event(int& count, const QEvent* event) {
    return ScopedCount(count,
                       event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease);
}

} // namespace qm::gui
