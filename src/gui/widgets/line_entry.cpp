#include "gui/widgets/line_entry.h"

#include "gui/widgets/scoped_count.h"

#include <QEvent>

#include <algorithm>
#include <limits>

namespace qm::gui {

LineEntry::LineEntry(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(std::numeric_limits<int>::max());
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (m_keys > 0)
            return;
        on_change_without_key();
        emit changed_without_key();
    });
}

bool LineEntry::event(QEvent* event) {
    const ScopedCount key = ScopedCount::key_event(m_keys, event);
    const bool handled = QLineEdit::event(event);
    // Counted after the entry's own handling (and its event filters), which still see a
    // release's press as held.
    switch (event->type()) {
    case QEvent::KeyPress:
        ++m_held;
        break;
    case QEvent::KeyRelease:
        m_held = std::max(m_held - 1, 0);
        break;
    case QEvent::FocusOut:
        // The releases of keys held now go where the focus went.
        m_held = 0;
        break;
    default:
        break;
    }
    return handled;
}

} // namespace qm::gui
