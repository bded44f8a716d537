/*
 * Builds the bottom strip of the window: a framed label in row 3 that spans three columns.
 */
#include "gui/footer_bar.h"

#include "gui/main_window.h"
#include "gui/style.h"

#include <QLabel>

namespace qm::gui {

Footer::Footer(MainWindow& window, const QString& text, int vertical_spacing,
               int horizontal_spacing)
    : QObject(&window) {
    QFrame* frame = make_frame(&window);
    frame->setMinimumHeight(30);
    window.grid()->addWidget(frame, 3, 0, 1, 3, sticky("ew"));
    QGridLayout* grid = grid_of(frame);
    // Equal stretch on the outer columns keeps the label centred in column 1.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    grid->setContentsMargins(horizontal_spacing, vertical_spacing, horizontal_spacing,
                             vertical_spacing);
    m_label = new QLabel(text, frame);
    m_label->setFont(times_font(16));
    grid->addWidget(m_label, 0, 1);
    // A child added to an already visible window stays hidden until it is shown.
    frame->show();
}

} // namespace qm::gui
