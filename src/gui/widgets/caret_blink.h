#pragma once

// The blinking cursor of an input that holds a long text.

#include <QBasicTimer>
#include <QObject>
#include <QPixmap>
#include <QRect>

#include <functional>

class QPaintEvent;
class QWidget;

namespace qm::gui {

// Blinks the cursor of an input whose text is long, in the toolkit's place. At each blink the
// toolkit lays out and draws the input's whole text again, which for a long value costs more
// than all else an idle program does. While the text is long, the toolkit's own cursor has no
// width (the program's style sees to that); a picture of what lies around the cursor is taken
// once after each change, and each blink draws that picture with the cursor or without it,
// where and as the toolkit would draw it.
class CaretBlink : public QObject {
public:
    // From this many characters on, the cursor is drawn here.
    static constexpr qsizetype kLongText = 4096;

    struct Geometry {
        // Where the toolkit would draw the cursor, on the surface.
        std::function<QRect()> caret;
        // What the toolkit repaints when its own cursor blinks; it holds the cursor.
        std::function<QRect()> blink_area;
        // Tells the toolkit that its cursor's width changed (after the property changed).
        std::function<void()> cursor_width_changed;
    };

    // `input` is the widget that has the focus and the text; `surface` the one the text is
    // painted on (the input itself, or its viewport).
    CaretBlink(QWidget* input, QWidget* surface, Geometry geometry);

    // The text's length decides whether the cursor is drawn here; `long_from` lets a test
    // bring the threshold down.
    void set_text_length(qsizetype length);
    void set_long_from(qsizetype length);
    // Whether the cursor is drawn here now.
    bool drawing() const { return m_long; }

    // The surface's paint event: a blink is drawn from the picture; anything else is painted
    // by `toolkit_paint` (the toolkit's own paint event), and the cursor drawn over it.
    template <typename Paint> void paint(QPaintEvent* event, Paint toolkit_paint) {
        if (paint_blink(event))
            return;
        toolkit_paint();
        after_paint();
    }
    // The cursor moved, or the text or the selection changed: the cursor shows and blinks
    // anew, as the toolkit's does.
    void restart();

    // Whether the cursor is in the shown half of its blink, and where it stands.
    bool caret_on() const { return m_on; }
    QRect caret() const { return m_geometry.caret(); }
    // How many paints of the surface a blink drew from the picture, and how many pictures the
    // toolkit painted.
    int blinks_from_picture() const { return m_from_picture; }
    int pictures_taken() const { return m_pictures; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // True when the event was a blink and has been drawn from the picture.
    bool paint_blink(QPaintEvent* event);
    // After the toolkit painted: the picture is out of date, and the cursor is drawn when it
    // shows.
    void after_paint();
    // Whether the input shows a cursor at all: it has the focus and can be edited.
    bool cursor_shown() const;
    void stop();
    void take_picture();
    void draw_caret(QPainter& painter, const QRect& caret) const;

    QWidget* m_input;
    QWidget* m_surface;
    Geometry m_geometry;
    qsizetype m_long_from = kLongText;
    qsizetype m_length = 0;
    bool m_long = false;
    bool m_on = true;
    QBasicTimer m_timer;

    // The picture: the surface's pixels in `m_area` as the toolkit paints them without a
    // cursor, while the cursor stood at `m_caret`.
    QPixmap m_picture;
    QRect m_area;
    QRect m_caret;
    bool m_picture_valid = false;
    bool m_taking = false;
    int m_from_picture = 0;
    int m_pictures = 0;
};

} // namespace qm::gui
