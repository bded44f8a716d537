/*
 * Sends keys to a widget through Qt Test and follows the focus chain to tell where Tab would go.
 */
#include "support/key_typing.h"

#include <QWidget>
#include <QtTest>

namespace qm::test {

void type_keys(QWidget* widget, const QString& keys) {
    // Read as UTF-32, so a character that takes two QChars is still one key.
    for (char32_t c : keys.toStdU32String()) {
        switch (c) {
        case U'\b':
            QTest::keyClick(widget, Qt::Key_Backspace);
            break;
        case U'\u21e7':
            QTest::keyClick(widget, Qt::Key_Shift);
            break;
        case U'\t':
            QTest::keyClick(widget, Qt::Key_Tab);
            break;
        case U'\n':
            QTest::keyClick(widget, Qt::Key_Return);
            break;
        default: {
            if (c < 0x80) {
                QTest::keyClick(widget, static_cast<char>(c));
                break;
            }
            // Beyond ASCII there is no char to click, so the character travels as the text of an
            // unknown key.
            const QString text = QString::fromStdU32String(std::u32string(1, c));
            QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, text, Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, text, Qt::NoModifier);
        }
        }
    }
}

QList<QWidget*> tab_chain(QWidget* first, int count) {
    QList<QWidget*> chain{first};
    QWidget* w = first;
    for (int i = 1; i < count; ++i) {
        w = w->nextInFocusChain();
        // The chain is a ring: it needs one visible Tab stop for this loop to end, and a count
        // above the number of stops repeats them.
        while (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible())
            w = w->nextInFocusChain();
        chain << w;
    }
    return chain;
}

} // namespace qm::test
