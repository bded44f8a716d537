#include "gui/shell/footer_bar.h"

#include "gui/shell/main_window.h"
#include "gui/shell/style.h"

#include <QLabel>

namespace qm::gui {

Footer::Footer(MainWindow& window, const QString& text, int vertical_spacing,
               int horizontal_spacing)
    : QObject(&window) {
    build_frame(window, vertical_spacing, horizontal_spacing);
    build_label(text);
    m_frame->show();
}

void Footer::build_frame(MainWindow& window, int vertical_spacing, int horizontal_spacing) {
    m_frame = make_frame(window.surface());
    m_frame->setMinimumHeight(30);
    // No horizontal alignment: the frame fills the width of the three columns it spans.
    window.grid()->addWidget(m_frame, 3, 0, 1, 3, Qt::AlignVCenter);
    QGridLayout* grid = grid_of(m_frame);
    // The stretching columns either side keep the text centred.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    grid->setContentsMargins(horizontal_spacing, vertical_spacing, horizontal_spacing,
                             vertical_spacing);
}

void Footer::build_label(const QString& text) {
    m_label = new QLabel(text, m_frame);
    m_label->setFont(times_font(16));
    grid_of(m_frame)->addWidget(m_label, 0, 1);
}

} // namespace qm::gui
