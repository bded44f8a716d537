#pragma once

// The record tables of the list page and the import preview: the model over compact rows and
// the tree view style both pages use.

#include "core/employee_record.h"
#include "core/record_rows.h"

#include <QAbstractTableModel>
#include <QTreeView>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qm::gui {

class HighlightSelection;

// Compact rows as a table: one row per row of the RecordRows, whose key is the row's identifier,
// and one column per field name. The rows are shared, not copied, and each field list's fields
// are found among the columns once; masking and shortening happen when a view asks for the
// display text.
class RecordTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Options {
        // Fields shown as one "*" per character.
        std::vector<std::string> masked_fields;
        // The last column's value is cut before its first line break and followed by " ...",
        // unless the value begins with that break.
        bool shorten_last = true;
    };

    explicit RecordTableModel(std::vector<std::string> columns, Options options,
                              QObject* parent = nullptr);

    const std::vector<std::string>& columns() const { return m_columns; }

    // Removes every row, then shows the first `limit` rows of `rows`. Each row's value of a
    // column's field goes in that column; a field the row lacks shows as empty.
    void set_rows(std::shared_ptr<const RecordRows> rows,
                  std::size_t limit = std::numeric_limits<std::size_t>::max());
    void clear_rows();
    // The rows shown (and any beyond the limit), shared with whoever keeps some of them.
    const std::shared_ptr<const RecordRows>& rows() const { return m_rows; }

    std::int64_t key_of(int row) const { return m_rows->key(static_cast<std::size_t>(row)); }
    // The value of one cell, before masking and shortening.
    ValueView value(int row, int column) const;
    QString display_text(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::vector<std::string> m_columns;
    std::vector<bool> m_masked;
    bool m_shorten_last = true;
    std::shared_ptr<const RecordRows> m_rows;
    int m_row_count = 0;
    // For each field list of the rows, where each column's field stands in it (or npos).
    std::vector<std::vector<std::size_t>> m_fields_of_lists;
};

// A tree view in the record tables' style: the rows alone (no frame, no tree decoration), each
// 30 pixels high and all of one height, columns 125 pixels wide. A refill that leaves no current
// row keeps none, also when the view regains the focus.
// Gives a tree view the shape of a table of records: flat rows selected whole, not editable,
// fixed column order, sized to its columns.
void set_up_record_tree(QTreeView* view);

// The view's selection model is a HighlightSelection, whose highlighted rows it draws selected
// and treats as selected when the user clicks or types on them.
class RecordView : public QTreeView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 30;
    static constexpr int kColumnWidth = 125;

    RecordView(int visible_rows, QWidget* parent = nullptr);

    // Also gives the view a HighlightSelection over the model.
    void setModel(QAbstractItemModel* model) override;
    // Null until a model is set.
    HighlightSelection* highlight() const { return m_highlight; }

    // Every column kColumnWidth pixels wide, now and after the model is reset.
    void set_column_widths();

    // As wide as its columns and as high as the heading plus the visible rows.
    QSize sizeHint() const override;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

private:
    int m_visible_rows;
    HighlightSelection* m_highlight = nullptr;
};

} // namespace qm::gui
