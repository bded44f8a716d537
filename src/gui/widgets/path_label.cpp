/*
 * Draws a label's text shortened in the middle when it is wider than the contents rectangle,
 * working out the cut at each paint.
 */
#include "gui/widgets/path_label.h"

#include <QPainter>
#include <QStyle>

namespace qm::gui {

namespace {

// The least room the label asks for, in average character widths.
constexpr int kLeastCharacters = 12;

} // namespace

PathLabel::PathLabel(QWidget* parent) : QLabel(parent) {
    // Under QLabel's default format, a path that looks like markup could be rendered as rich text.
    setTextFormat(Qt::PlainText);
}

QString PathLabel::shown_text() const {
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

QSize PathLabel::minimumSizeHint() const {
    QSize least = QLabel::minimumSizeHint();
    const QMargins margins = contentsMargins();
    const int room =
        fontMetrics().averageCharWidth() * kLeastCharacters + margins.left() + margins.right();
    // The smaller width wins: at 7 pixels a character without margins, room is 84, so 300 becomes
    // 84 and 50 stays 50.
    least.setWidth(std::min(least.width(), room));
    return least;
}

void PathLabel::paintEvent(QPaintEvent* event) {
    const QString shown = shown_text();
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(),
                          QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown, foregroundRole());
}

} // namespace qm::gui
