#include "gui/widgets/line_entry.h"

#include "gui/widgets/scoped_count.h"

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
    return QLineEdit::event(event);
}

} // namespace qm::gui
