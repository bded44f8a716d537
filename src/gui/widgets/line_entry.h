#pragma once

// The single-line entry of the program's forms.

#include <QLineEdit>

namespace qm::gui {

class CaretBlink;

// A single-line entry for a value of any length: Qt's own entry would cut a longer one at
// 32,767 characters without a word. It also tells apart the changes the user makes without a
// key (a context-menu action, a paste with the middle button, a drop) from typing, and knows
// which key releases follow a press it had. The cursor of a long value blinks without the
// whole value being drawn again.
class LineEntry : public QLineEdit {
    Q_OBJECT
public:
    explicit LineEntry(QWidget* parent);

    // Whether a key pressed in the entry since it last had the focus is not yet released. A
    // release without one had its press go elsewhere: to a chooser that closed on it, say.
    bool key_held() const { return m_held > 0; }

    // The cursor's blink while the value is long.
    CaretBlink& caret_blink() const { return *m_blink; }

    // Asks for `natural` digits' width of room and takes no less than `least` ("0" in the
    // entry's font), instead of Qt's own width.
    void set_width_in_characters(int natural, int least);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user changed the text while no key was being handled.
    void changed_without_key();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Runs before changed_without_key() is emitted.
    virtual void on_change_without_key() {}

private:
    // The width the characters take, with the entry's frame and margins.
    int width_of(int characters) const;

    int m_keys = 0;
    int m_held = 0;
    CaretBlink* m_blink = nullptr;
    int m_natural_characters = 0;
    int m_least_characters = 0;
};

} // namespace qm::gui
