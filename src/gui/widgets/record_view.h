#pragma once

// The list page's table of stored employees.

#include "gui/widgets/record_tree_view.h"

namespace qm::gui {

// The list page's table: the rows alone (no frame, no scroll bars of its own: the page places
// a bar beside it), each kRowHeight pixels high.
class RecordView : public RecordTreeView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 30;

    RecordView(int visible_rows, QWidget* parent = nullptr);

protected:
    int row_height() const override { return kRowHeight; }
};

} // namespace qm::gui
