#pragma once

// The main window every page builds itself into.

#include "gui/shell/app_context.h"

#include <QWidget>

class QGridLayout;

namespace qm::gui {

// Whether the pointer lies outside the widget's area on screen. Qt also sends a Leave when a
// modal window opens over the widget (a chooser, a dialog, a progress box) while the pointer
// stays where it was; only a pointer that really left the area has left it.
bool pointer_left(const QWidget* area);

// The top-level window every page builds itself into; its grid has rows 0 header, 1 content,
// 2 form or band, 3 footer.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(AppContext& context);

    AppContext& context() { return m_context; }
    QGridLayout* grid() const;

    // Removes the window-wide key and focus handlers, then destroys every widget inside the
    // window (the detail dialog included). Title, size, background and weights stay.
    void clear();

private:
    AppContext& m_context;
};

} // namespace qm::gui
