#pragma once

// Typing into a widget key by key, through the application's own event delivery, and the order
// in which Tab moves the focus.

#include <QList>
#include <QString>

class QWidget;

namespace qm::test {

// Clicks each key of `keys` on `widget` (press, then release). "\b" stands for Backspace,
// "⇧" for Shift, "\t" for Tab and "\n" for Return; any other character is typed as itself.
void type_keys(QWidget* widget, const QString& keys);

// The `count` widgets Tab visits from `first` on (`first` included): the visible ones that take
// the focus by Tab, in the focus chain's order.
QList<QWidget*> tab_chain(QWidget* first, int count);

} // namespace qm::test
