#include "gui/widgets/record_tree_view.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace qm::gui {

RecordTreeView::RecordTreeView(int visible_rows, Clicks clicks, QWidget* parent)
    : QTreeView(parent), m_visible_rows(visible_rows), m_clicks(clicks) {
    setUniformRowHeights(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    // The view's size follows its columns.
    connect(header(), &QHeaderView::sectionResized, this, [this] { updateGeometry(); });
    connect(header(), &QHeaderView::sectionCountChanged, this, [this] { updateGeometry(); });
}

void RecordTreeView::set_column_widths() {
    // Also the width of the sections a later model reset makes, so the widths stay.
    header()->setDefaultSectionSize(kColumnWidth);
    for (int i = 0; i < header()->count(); ++i)
        header()->resizeSection(i, kColumnWidth);
}

QSize RecordTreeView::sizeHint() const {
    const int frame = 2 * frameWidth();
    // Room for the vertical scroll bar, whether shown yet or not: a table of more rows than the
    // view shows would otherwise take it from the last column and add a horizontal one.
    const int bar = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                        ? 0
                        : verticalScrollBar()->sizeHint().width();
    return {header()->length() + bar + frame,
            header()->sizeHint().height() + m_visible_rows * row_height() + frame};
}

void RecordTreeView::focusInEvent(QFocusEvent* event) {
    const bool had_current = currentIndex().isValid();
    QTreeView::focusInEvent(event);
    // The base view makes the first row current when it gains the focus without one; a row
    // becomes current here only by the user's choice.
    if (!had_current && currentIndex().isValid())
        selectionModel()->clearCurrentIndex();
}

} // namespace qm::gui

namespace qm::gui {

void RecordTreeView::keyPressEvent(QKeyEvent* event) {
    const bool open = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (open && currentIndex().isValid()) {
        event->accept();
        emit opened_by_key();
        return;
    }
    const QPersistentModelIndex current = currentIndex();
    const QItemSelection selected =
        selectionModel() ? selectionModel()->selection() : QItemSelection();
    QTreeView::keyPressEvent(event);
    if (!selectionModel() || !currentIndex().isValid())
        return;
    // Space picks the current row even when it is selected already, as a click on it does.
    const bool pick = event->key() == Qt::Key_Space || event->key() == Qt::Key_Select;
    if (pick || currentIndex() != current || selectionModel()->selection() != selected)
        emit selected_by_key();
}

void RecordTreeView::mouseReleaseEvent(QMouseEvent* event) {
    tell_of_click(event, &RecordTreeView::left_released,
                  [this, event] { QTreeView::mouseReleaseEvent(event); });
}

void RecordTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    tell_of_click(event, &RecordTreeView::double_clicked,
                  [this, event] { QTreeView::mouseDoubleClickEvent(event); });
}

void RecordTreeView::tell_of_click(const QMouseEvent* event, void (RecordTreeView::*tell)(),
                                   const std::function<void()>& handle) {
    const bool left = event->button() == Qt::LeftButton;
    if (left && m_clicks == Clicks::BeforeView)
        emit(this->*tell)();
    handle();
    if (left && m_clicks == Clicks::AfterView)
        emit(this->*tell)();
}

} // namespace qm::gui
