#include "gui/widgets/record_view.h"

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
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setItemDelegate(new RowHeightDelegate(this));
}

} // namespace qm::gui
