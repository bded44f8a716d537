#include "gui/widgets/line_entry.h"

#include "gui/widgets/caret_blink.h"
#include "gui/widgets/scoped_count.h"

#include <QEvent>
#include <QFontMetrics>
#include <QStyle>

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
    // The toolkit's cursor rectangle is what it repaints at a blink; its cursor stands five
    // pixels into that rectangle and is a pixel shorter.
    const int width = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, nullptr);
    m_blink = new CaretBlink(this, this,
                             {[this, width] {
                                  const QRect area = cursorRect();
                                  return QRect(area.x() + 5, area.y(), width, area.height() - 1);
                              },
                              [this] { return cursorRect(); }, [] {}});
    connect(this, &QLineEdit::textChanged, m_blink,
            [this] { m_blink->set_text_length(text().size()); });
    connect(this, &QLineEdit::cursorPositionChanged, m_blink, &CaretBlink::restart);
    connect(this, &QLineEdit::selectionChanged, m_blink, &CaretBlink::restart);
}

void LineEntry::paintEvent(QPaintEvent* event) {
    m_blink->paint(event, [this, event] { QLineEdit::paintEvent(event); });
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
