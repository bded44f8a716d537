#include "gui/widgets/caret_blink.h"

#include "gui/shell/style.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTimerEvent>
#include <QWidget>

namespace qm::gui {

CaretBlink::CaretBlink(QWidget* input, QWidget* surface, Geometry geometry)
    : QObject(input), m_input(input), m_surface(surface), m_geometry(std::move(geometry)) {
    input->installEventFilter(this);
}

void CaretBlink::set_long_from(qsizetype length) {
    m_long_from = length;
    set_text_length(m_length);
}

void CaretBlink::set_text_length(qsizetype length) {
    m_length = length;
    const bool long_text = length >= m_long_from;
    if (long_text == m_long)
        return;
    m_long = long_text;
    m_input->setProperty(kCaretDrawnByProgram, long_text);
    m_geometry.cursor_width_changed();
    m_picture_valid = false;
    if (long_text)
        restart();
    else
        m_timer.stop();
    m_surface->update();
}

bool CaretBlink::cursor_shown() const {
    return m_input->hasFocus() && !m_input->property("readOnly").toBool();
}

void CaretBlink::restart() {
    m_on = true;
    m_picture_valid = false;
    m_timer.stop();
    if (!m_long || !cursor_shown())
        return;
    // A flash time below two milliseconds means a cursor that does not blink.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (flash >= 2)
        m_timer.start(flash / 2, this);
    m_surface->update(m_geometry.blink_area());
}

void CaretBlink::stop() {
    m_timer.stop();
    m_on = false;
    m_picture_valid = false;
}

bool CaretBlink::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_input) {
        if (event->type() == QEvent::FocusIn)
            restart();
        else if (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide)
            stop();
    }
    return QObject::eventFilter(watched, event);
}

void CaretBlink::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_timer.timerId())
        return QObject::timerEvent(event);
    if (!m_long || !cursor_shown()) {
        stop();
        return;
    }
    m_on = !m_on;
    if (!m_picture_valid)
        take_picture();
    m_surface->update(m_area);
}

void CaretBlink::take_picture() {
    m_caret = m_geometry.caret();
    m_area = m_geometry.blink_area() & m_surface->rect();
    m_picture_valid = false;
    if (m_area.isEmpty())
        return;
    // The surface paints itself into the picture as the toolkit paints it, without a cursor.
    m_taking = true;
    m_picture = m_surface->grab(m_area);
    m_taking = false;
    m_picture_valid = true;
    ++m_pictures;
}

bool CaretBlink::paint_blink(QPaintEvent* event) {
    // A picture is valid only while the cursor stays where it was taken: every move restarts
    // the blink, and whatever else changes the surface (a scroll, an edit, a resize) has the
    // toolkit paint more than the area, which makes the picture out of date.
    if (!m_long || m_taking || !m_picture_valid || !cursor_shown() ||
        !m_area.contains(event->region().boundingRect()))
        return false;
    QPainter painter(m_surface);
    painter.drawPixmap(m_area.topLeft(), m_picture);
    if (m_on)
        draw_caret(painter, m_caret);
    ++m_from_picture;
    return true;
}

void CaretBlink::after_paint() {
    if (m_taking)
        return;
    m_picture_valid = false;
    if (!m_long || !m_on || !cursor_shown())
        return;
    QPainter painter(m_surface);
    draw_caret(painter, m_geometry.caret());
}

void CaretBlink::draw_caret(QPainter& painter, const QRect& caret) const {
    // As the toolkit draws its own: the pixels under the cursor inverted where the paint
    // engine can, else in the text's colour (a brush, not a colour: a raster engine fills with
    // a plain colour without the inverting mode).
    if (painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes))
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.fillRect(QRectF(caret), QBrush(m_input->palette().color(QPalette::Text)));
}

} // namespace qm::gui
