#pragma once

// What the record tables share, the list page's and the import preview's: the shape of a
// table of records, the keyboard focus, the column width and the size.

#include <QTreeView>

namespace qm::gui {

// A tree view shaped as a table of records: flat rows of one height selected whole, not
// editable, columns in a fixed order, sized to its columns and a given number of rows. A row
// becomes current only by the user's choice, also when the view regains the focus.
class RecordTreeView : public QTreeView {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 125;

    // Every column kColumnWidth pixels wide, now and after the model is reset.
    void set_column_widths();

    // As wide as its columns and as high as the heading plus the visible rows, with room for
    // the view's frame and for its own vertical scroll bar unless it never shows one.
    QSize sizeHint() const override;

protected:
    RecordTreeView(int visible_rows, QWidget* parent);

    // The height of each row as the view draws it.
    virtual int row_height() const = 0;

    void focusInEvent(QFocusEvent* event) override;

private:
    int m_visible_rows;
};

} // namespace qm::gui
