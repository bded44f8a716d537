#pragma once

// Changes made to a field without a key, as a user makes them: an action of the field's own
// context menu, opened with the right button through the window, and a drop of text.

#include <QString>

class QWidget;

namespace qm::test {

// Right-clicks `field` through its window and chooses the action named `action` ("Select All",
// "Delete", "Paste", as the menu shows it without its accelerator) from the menu that opens.
void use_context_menu(QWidget* field, const QString& action);

// Drops `text` at the end of `field`'s text, with the events a drag from another program
// brings.
void drop_text(QWidget* field, const QString& text);

// A change made without a key: "clear" (Select All, then Delete, from the field's context
// menu), "replace:TEXT" (Select All, then Paste of TEXT through the clipboard) or "drop:TEXT"
// (TEXT dropped at the end).
void change_without_a_key(QWidget* field, const QString& change);

} // namespace qm::test
