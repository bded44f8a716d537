#include "gui/widgets/preview_view.h"

#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

namespace qm::gui {

namespace {

// The height of an item showing one line of text, as the style draws `option`.
int line_height(QStyleOptionViewItem option, const QWidget* view) {
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("Xg");
    return view->style()
        ->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), view)
        .height();
}

// Every preview row one line high, whatever its values hold: Qt's rows of one height take the
// height of the first row, which is two lines when its position ends in a line break. A value
// of several lines shows what fits of it in its row.
class OneLineRows : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        return {QStyledItemDelegate::sizeHint(option, index).width(),
                line_height(item, option.widget)};
    }
};

} // namespace

PreviewView::PreviewView(int visible_rows, QWidget* parent)
    : RecordTreeView(visible_rows, Clicks::AfterView, parent) {
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setItemDelegate(new OneLineRows(this));
}

int PreviewView::row_height() const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    return line_height(option, this);
}

} // namespace qm::gui
