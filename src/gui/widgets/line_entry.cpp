#include "gui/widgets/line_entry.h"

#include "gui/widgets/scoped_count.h"

#include <QFontMetrics>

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

void LineEntry::set_width_in_characters(int natural, int least) {
    m_natural_characters = natural;
    m_least_characters = least;
    updateGeometry();
}

int LineEntry::width_of(int characters) const {
    // Qt's own hint is its width for 17 "x" plus the frame and margins; those are kept.
    const QFontMetrics metrics(font());
    const int frame =
        QLineEdit::sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
    return characters * metrics.horizontalAdvance(QLatin1Char('0')) + std::max(frame, 0);
}

QSize LineEntry::sizeHint() const {
    QSize hint = QLineEdit::sizeHint();
    if (m_natural_characters > 0)
        hint.setWidth(width_of(m_natural_characters));
    return hint;
}

QSize LineEntry::minimumSizeHint() const {
    QSize least = QLineEdit::minimumSizeHint();
    if (m_least_characters > 0)
        least.setWidth(width_of(m_least_characters));
    return least;
}

bool LineEntry::event(QEvent* event) {
    const ScopedCount key = ScopedCount::key_event(m_keys, event);
    return QLineEdit::event(event);
}

} // namespace qm::gui
