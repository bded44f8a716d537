#pragma once

// The import page's preview of a record file.

#include "gui/widgets/record_tree_view.h"

namespace qm::gui {

// The preview table: the toolkit's own table look, each row one line of text high, several
// rows selectable with Shift and Control, and signals that come after the view has handled
// the click.
class PreviewView : public RecordTreeView {
    Q_OBJECT
public:
    PreviewView(int visible_rows, QWidget* parent = nullptr);

signals:
    void left_released();
    void double_clicked();

protected:
    // The height of one row of text as the style draws it, rows or not.
    int row_height() const override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace qm::gui
