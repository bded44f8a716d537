#include "gui/widgets/record_view.h"

#include "gui/widgets/highlight_selection.h"

#include <QInputEvent>
#include <QStyledItemDelegate>

namespace qm::gui {

namespace {

// Every row the same fixed height.
class RowHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), RecordView::kRowHeight};
    }
};

} // namespace

RecordView::RecordView(int visible_rows, QWidget* parent) : RecordTreeView(visible_rows, parent) {
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setItemDelegate(new RowHeightDelegate(this));
}

void RecordView::setModel(QAbstractItemModel* model) {
    QTreeView::setModel(model);
    QItemSelectionModel* plain = selectionModel();
    m_highlight = model ? new HighlightSelection(model, this) : nullptr;
    setSelectionModel(m_highlight);
    delete plain;
    if (m_highlight)
        connect(m_highlight, &HighlightSelection::highlight_changed, viewport(),
                qOverload<>(&QWidget::update));
}

void RecordView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    if (!m_highlight || !m_highlight->is_highlighted(index.row())) {
        QTreeView::drawRow(painter, option, index);
        return;
    }
    // Every cell of the row starts from this state.
    QStyleOptionViewItem selected = option;
    selected.state |= QStyle::State_Selected;
    QTreeView::drawRow(painter, selected, index);
}

QItemSelectionModel::SelectionFlags RecordView::selectionCommand(const QModelIndex& index,
                                                                 const QEvent* event) const {
    // A highlighted row is answered as Qt answers for a row it holds selected: a press on it
    // changes nothing yet, and Control with the release or a key deselects it.
    if (event && selectionMode() == SingleSelection && m_highlight && index.isValid() &&
        m_highlight->is_highlighted(index.row())) {
        const bool control =
            event->isInputEvent() &&
            (static_cast<const QInputEvent*>(event)->modifiers() & Qt::ControlModifier);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            return QItemSelectionModel::NoUpdate;
        case QEvent::MouseButtonRelease:
        case QEvent::KeyPress:
            if (control)
                return QItemSelectionModel::Deselect | QItemSelectionModel::Rows;
            break;
        default:
            break;
        }
    }
    return QTreeView::selectionCommand(index, event);
}

} // namespace qm::gui
