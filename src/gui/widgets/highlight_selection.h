#pragma once

// The selection of the record list's table: the rows the user selects, and the rows a search
// highlighted.

#include <QItemSelectionModel>

#include <cstddef>
#include <memory>
#include <vector>

namespace qm::gui {

// The rows the user selects are kept by Qt as usual; the rows a search highlights, often tens
// of thousands, are kept as one sorted list of row numbers instead of a selection range and two
// persistent indexes each. The view draws both as selected. Whatever clears or replaces the
// selection clears the highlight too (a click, the keyboard, un-focus, a refill), and a
// highlighted row that is deselected or toggled leaves the highlight. While a screen reader
// listens, Qt's selection holds the highlighted rows as well, since it reads nothing else.
class HighlightSelection : public QItemSelectionModel {
    Q_OBJECT
public:
    using Rows = std::shared_ptr<const std::vector<std::size_t>>;

    explicit HighlightSelection(QAbstractItemModel* model, QObject* parent = nullptr);

    // Makes exactly these rows, in ascending order, the selection.
    void highlight(Rows rows);
    // Removes every row from the selection; Qt's own clearSelection() passes over a selection
    // that holds only highlighted rows.
    void clear_all();

    const std::vector<std::size_t>& highlighted() const { return *m_rows; }
    bool is_highlighted(int row) const;
    // Whether the row is drawn selected.
    bool shows_selected(int row) const;
    // The rows drawn selected, in ascending order.
    std::vector<int> shown_rows() const;

    using QItemSelectionModel::select;
    void select(const QItemSelection& selection,
                QItemSelectionModel::SelectionFlags command) override;
    void clear() override;
    void reset() override;

signals:
    void highlight_changed();

private:
    void set_rows(Rows rows);
    // The rows as selection ranges, one for each run of adjacent rows.
    QItemSelection ranges_of(const std::vector<std::size_t>& rows) const;

    Rows m_rows;
};

} // namespace qm::gui
