#pragma once

// The import page's preview of a record file.

#include "gui/widgets/record_tree_view.h"

namespace qm::gui {

// The preview table: the toolkit's own table look, each row one line of text high, several
// rows selectable with Shift and Control. It tells of clicks after handling them, so that the
// page sees the selection the click made.
class PreviewView : public RecordTreeView {
    Q_OBJECT
public:
    PreviewView(int visible_rows, QWidget* parent = nullptr);

protected:
    // The height of one row of text as the style draws it, rows or not.
    int row_height() const override;
};

} // namespace qm::gui
