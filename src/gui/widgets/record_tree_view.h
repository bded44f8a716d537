#pragma once

// What the record tables share, the list page's and the import preview's: the shape of a
// table of records, the keyboard focus, the column width and the size.

#include <QTreeView>

#include <functional>

namespace qm::gui {

// A tree view shaped as a table of records: flat rows of one height selected whole, not
// editable, columns in a fixed order, sized to its columns and a given number of rows, with a
// horizontal scroll bar when it is given less width than its columns take. A row becomes
// current only by the user's choice, also when the view regains the focus. The keyboard
// selects and opens rows as the pointer does, and says so; so does the pointer, at the moment
// of its click that the kind of table chooses.
class RecordTreeView : public QTreeView {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 125;

    // When a table tells of a left click or double click: before the view handles it (the
    // current row and the selection as the press left them) or after.
    enum class Clicks { BeforeView, AfterView };

    // Every column kColumnWidth pixels wide, now and after the model is reset.
    void set_column_widths();

    // As wide as its columns and as high as the heading plus the visible rows, with room for
    // the view's frame and for its own vertical scroll bar unless it never shows one.
    QSize sizeHint() const override;

signals:
    // A key changed the current row or the selection (an arrow, Space, Home, End, a Page key,
    // a typed letter), once the view has done so: the keyboard's row selection.
    void selected_by_key();
    // Return or Enter on the current row: the keyboard's double click.
    void opened_by_key();
    // The left button released over the rows, and a left double click: the pointer's row
    // selection and opening, at the moment the table's Clicks choose.
    void left_released();
    void double_clicked();

protected:
    RecordTreeView(int visible_rows, Clicks clicks, QWidget* parent);

    // The height of each row as the view draws it.
    virtual int row_height() const = 0;

    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // The view's own handling of a click, with `tell` emitted before or after it for a left one.
    void tell_of_click(const QMouseEvent* event, void (RecordTreeView::*tell)(),
                       const std::function<void()>& handle);

    int m_visible_rows;
    Clicks m_clicks;
};

} // namespace qm::gui
