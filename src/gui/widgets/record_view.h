#pragma once

// The list page's table of stored employees.

#include "gui/widgets/record_tree_view.h"

namespace qm::gui {

class HighlightSelection;

// The list page's table: the rows alone (no frame, no vertical scroll bar of its own: the page
// places a bar beside it), each kRowHeight pixels high. Its selection model is a
// HighlightSelection, whose highlighted rows it draws selected and treats as selected when the user
// clicks or types on them.
class RecordView : public RecordTreeView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 30;

    RecordView(int visible_rows, QWidget* parent = nullptr);

    // Also gives the view a HighlightSelection over the model.
    void setModel(QAbstractItemModel* model) override;
    // Null until a model is set.
    HighlightSelection* highlight() const { return m_highlight; }

protected:
    int row_height() const override { return kRowHeight; }
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

private:
    HighlightSelection* m_highlight = nullptr;
};

} // namespace qm::gui
