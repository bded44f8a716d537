#pragma once

// The record tables' model over compact rows, shared by the list page and the import preview.

#include "core/rows/employee_record.h"
#include "core/rows/record_rows.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qm::gui {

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
    // For each field list of the rows, where each column's field stands in it (or kNoIndex).
    std::vector<std::vector<std::size_t>> m_fields_of_lists;
};

} // namespace qm::gui
