#pragma once

// The single-line entry of the program's forms.

#include <QLineEdit>

namespace qm::gui {

// A single-line entry for a value of any length: Qt's own entry would cut a longer one at
// 32,767 characters without a word. It also tells apart the changes the user makes without a
// key (a context-menu action, a paste with the middle button, a drop) from typing.
class LineEntry : public QLineEdit {
    Q_OBJECT
public:
    explicit LineEntry(QWidget* parent);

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
    // Runs before changed_without_key() is emitted.
    virtual void on_change_without_key() {}

private:
    // The width the characters take, with the entry's frame and margins.
    int width_of(int characters) const;

    int m_keys = 0;
    int m_natural_characters = 0;
    int m_least_characters = 0;
};

} // namespace qm::gui
