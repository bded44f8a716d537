#pragma once

// The record tables' model, shared by the list page and the import preview.

#include "core/database.h"
#include "core/employee_record.h"

#include <QAbstractTableModel>
#include <QItemSelection>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace qm::gui {

// The rows of a RecordSet as a table: one row per entry, whose key is the row's identifier,
// and one column per field name. Values are kept as plain text; masking and shortening happen
// when a view asks for the display text.
class RecordTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The row identifier (the RecordSet key) of an index, as a qint64.
    static constexpr int KeyRole = Qt::UserRole + 1;

    struct Options {
        // Fields shown as one "*" per character.
        std::vector<std::string> masked_fields;
        // The last column's value is cut before its first line break and followed by " ...",
        // unless the value begins with that break.
        bool shorten_last = true;
    };

    // Rows collected for a refill, one record at a time; the table shows them once they are
    // handed to replace_rows(), and keeps what it showed if they never are.
    class Rows {
    public:
        // Each record's value of a column's field goes in that column; a field the record
        // lacks shows as empty.
        void add(std::int64_t key, const EmployeeRecord& record);
        // A row of a read in progress, by the same rule.
        void add(std::int64_t key, const RowView& row);
        std::size_t size() const { return m_keys.size(); }

    private:
        friend class RecordTableModel;
        explicit Rows(const RecordTableModel& model);

        const std::vector<std::string>* m_columns;
        std::vector<std::int64_t> m_keys;
        std::string m_text;
        std::vector<std::size_t> m_offsets;
    };

    explicit RecordTableModel(std::vector<std::string> columns, Options options,
                              QObject* parent = nullptr);

    const std::vector<std::string>& columns() const { return m_columns; }

    // An empty collection, with room for as many rows as the table shows now.
    Rows new_rows() const;
    // Removes every row, then shows `rows`.
    void replace_rows(Rows rows);
    // Replaces every row by the first `limit` entries of `records`, keyed as in `records`.
    void set_records(const RecordSet& records,
                     std::size_t limit = std::numeric_limits<std::size_t>::max());
    void clear_rows();

    std::int64_t key_of(int row) const { return m_keys.at(static_cast<std::size_t>(row)); }
    // The stored text of one cell, before masking and shortening.
    std::string_view raw_text(int row, int column) const;
    QString display_text(int row, int column) const;

    // The given rows as full-width ranges, runs of consecutive rows merged into one range.
    QItemSelection rows_selection(const std::vector<int>& rows) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::vector<std::string> m_columns;
    std::vector<bool> m_masked;
    bool m_shorten_last = true;
    std::vector<std::int64_t> m_keys;
    // All cells' texts back to back; cell (r, c) spans m_offsets[r*cols+c] .. [r*cols+c+1].
    std::string m_text;
    std::vector<std::size_t> m_offsets;
};

} // namespace qm::gui
