#pragma once

// The program's look: its fonts, colours, frames and grid helpers.

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QString>

#include <initializer_list>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qm::gui {

inline const QColor kBackground{"#7d8f91"};

// "Times" at the given size, optionally underlined.
QFont times_font(int size, bool underline = false);

enum class Fill { Default, Background };

// A frame inside `parent` with its own grid. Default keeps the toolkit's own background even
// inside the coloured main window; Background paints the program's background colour.
QFrame* make_frame(QWidget* parent, Fill fill = Fill::Default);

// A white highlight border around a framed content area.
void add_highlight_border(QFrame* frame, int thickness = 1);

QGridLayout* grid_of(QWidget* frame);

// Grows a widget's minimum size by inner spacing on each side (a padded button, say).
void add_inner_spacing(QWidget* widget, int horizontal, int vertical);

// Keyboard traversal in the order given.
void set_tab_order(std::initializer_list<QWidget*> widgets);

// Room between a form's field labels and the inputs beside them.
inline constexpr int kLabelSpacing = 10;

// A label that shows its text as it is: a stored name, a value or a path is never read as
// markup.
QLabel* make_label(const QString& text, QWidget* parent);

// A form's field label in "Times 20", keeping kLabelSpacing free on its right, so that a label
// aligned left in its column never touches the input in the next one.
QLabel* make_field_label(const QString& text, QWidget* parent);

// Makes a single-line entry show one "*" per character (the program's style draws them).
void show_as_stars(QLineEdit* entry);

// A push button in the toolkit's default font. It takes the keyboard focus by Tab only, so a
// click on it leaves the focus, and the check of a field being left, where they were.
QPushButton* make_button(const QString& text, QWidget* parent);

// Sets the program's style on the application: the toolkit's own, except that a password
// entry shows "*" for each character, whatever style sheets lie around it, and that an input
// with this dynamic property set true gets a text cursor without width from the toolkit (the
// program draws that cursor itself).
void use_program_style();
inline constexpr char kCaretDrawnByProgram[] = "qm_caret_drawn_by_program";

} // namespace qm::gui
