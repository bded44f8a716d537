#pragma once

// Typing into a widget key by key, through the application's own event delivery.

#include <QString>

class QWidget;

namespace qm::test {

// Clicks each key of `keys` on `widget` (press, then release). "\b" stands for Backspace,
// "⇧" for Shift, "\t" for Tab and "\n" for Return; any other character is typed as itself.
void type_keys(QWidget* widget, const QString& keys);

} // namespace qm::test
