#include "gui/widgets/employee_list_view.h"

#include "gui/widgets/highlight_selection.h"

#include <QApplication>
#include <QInputEvent>
#include <QStyle>
#include <QStyledItemDelegate>

namespace qm::gui {

namespace {

// Every row the same fixed height. Each cell's text is drawn a few pixels below the row's top
// edge, so that the first row does not sit against the column headings; the text stays
// anchored north-west, and the background, selection and focus still cover the whole row.
class RowDelegate : public QStyledItemDelegate {
public:
    static constexpr int kInset = 4;

    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), EmployeeListView::kRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QWidget* view = option.widget;
        QStyle* style = view ? view->style() : QApplication::style();
        QStyleOptionViewItem text = cell;
        cell.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, view);
        draw_text_alone(text, painter, style, view);
    }

private:
    // The text alone: nothing behind it is drawn twice, and a selected row's text keeps its
    // highlighted colour. `text` is the cell's own copy, changed in place: every cell of every
    // repaint comes here, and a copy of an option costs its palette, font and strings.
    static void draw_text_alone(QStyleOptionViewItem& text, QPainter* painter, QStyle* style,
                                const QWidget* view) {
        if (text.state & QStyle::State_Selected)
            for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                text.palette.setBrush(group, QPalette::Text,
                                      text.palette.brush(group, QPalette::HighlightedText));
        text.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
        text.backgroundBrush = QBrush();
        text.rect.setTop(text.rect.top() + kInset);
        style->drawControl(QStyle::CE_ItemViewItem, &text, painter, view);
    }
};

} // namespace

EmployeeListView::EmployeeListView(int visible_rows, QWidget* parent)
    // The page acts on a click before the view does: a click that finds the store changed
    // refills the table before the view applies the click to rows that are gone.
    : RecordTreeView(visible_rows, Clicks::BeforeView, parent) {
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setItemDelegate(new RowDelegate(this));
}

void EmployeeListView::setModel(QAbstractItemModel* model) {
    QTreeView::setModel(model);
    QItemSelectionModel* plain = selectionModel();
    m_highlight = model ? new HighlightSelection(model, this) : nullptr;
    setSelectionModel(m_highlight);
    delete plain;
    if (m_highlight)
        connect(m_highlight, &HighlightSelection::highlight_changed, viewport(),
                qOverload<>(&QWidget::update));
}

void EmployeeListView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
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

QItemSelectionModel::SelectionFlags EmployeeListView::selectionCommand(const QModelIndex& index,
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
