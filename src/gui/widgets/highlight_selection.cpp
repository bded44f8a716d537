#include "gui/widgets/highlight_selection.h"

#include <QAccessible>

#include <algorithm>

namespace qm::gui {

namespace {

const HighlightSelection::Rows& no_rows() {
    static const HighlightSelection::Rows none = std::make_shared<const std::vector<std::size_t>>();
    return none;
}

// Whether a screen reader (or another assistive program) is listening: the platform says so,
// and tells it through Qt's activation, which is also how it tells that one started listening.
class ReaderListening : public QAccessible::ActivationObserver {
public:
    static ReaderListening& instance() {
        // Lives to the end of the program, since Qt keeps a pointer to it.
        static ReaderListening listening;
        return listening;
    }
    bool now() const { return m_active || QAccessible::isActive(); }
    void accessibilityActiveChanged(bool active) override { m_active = active; }

private:
    ReaderListening() { QAccessible::installActivationObserver(this); }
    bool m_active = false;
};

} // namespace

HighlightSelection::HighlightSelection(QAbstractItemModel* model, QObject* parent)
    : QItemSelectionModel(model, parent), m_rows(no_rows()) {
    ReaderListening::instance();
    // A refill removes every row, and with them the highlight.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { set_rows(nullptr); });
}

void HighlightSelection::set_rows(Rows rows) {
    if (!rows)
        rows = no_rows();
    if (rows->empty() && m_rows->empty())
        return;
    m_rows = std::move(rows);
    emit highlight_changed();
}

void HighlightSelection::highlight(Rows rows) {
    QItemSelectionModel::select(QItemSelection(), QItemSelectionModel::Clear);
    set_rows(std::move(rows));
    // A screen reader reads the selection through Qt's own selection alone; while one listens,
    // the highlighted rows are also held there, one range for each run of adjacent rows.
    if (ReaderListening::instance().now() && !m_rows->empty())
        QItemSelectionModel::select(ranges_of(*m_rows),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QItemSelection HighlightSelection::ranges_of(const std::vector<std::size_t>& rows) const {
    QItemSelection ranges;
    const int count = model()->rowCount();
    const int last_column = std::max(model()->columnCount() - 1, 0);
    for (std::size_t i = 0; i < rows.size() && rows[i] < static_cast<std::size_t>(count);) {
        std::size_t end = i + 1;
        while (end < rows.size() && rows[end] == rows[end - 1] + 1 &&
               rows[end] < static_cast<std::size_t>(count))
            ++end;
        ranges.select(model()->index(static_cast<int>(rows[i]), 0),
                      model()->index(static_cast<int>(rows[end - 1]), last_column));
        i = end;
    }
    return ranges;
}

void HighlightSelection::clear_all() {
    select(QItemSelection(), QItemSelectionModel::Clear);
}

bool HighlightSelection::is_highlighted(int row) const {
    return row >= 0 &&
           std::binary_search(m_rows->begin(), m_rows->end(), static_cast<std::size_t>(row));
}

bool HighlightSelection::shows_selected(int row) const {
    return is_highlighted(row) || isRowSelected(row, {});
}

std::vector<int> HighlightSelection::shown_rows() const {
    const int count = model()->rowCount();
    std::vector<int> rows;
    for (std::size_t row : *m_rows)
        if (row < static_cast<std::size_t>(count))
            rows.push_back(static_cast<int>(row));
    for (const QModelIndex& index : selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void HighlightSelection::select(const QItemSelection& selection,
                                QItemSelectionModel::SelectionFlags command) {
    if (command & QItemSelectionModel::Clear) {
        set_rows(nullptr);
    } else if (!m_rows->empty() &&
               (command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))) {
        // Highlighted rows in the ranges leave the highlight; a toggle deselects them, so Qt
        // toggles only the other rows of the ranges.
        const bool toggle = command & QItemSelectionModel::Toggle;
        auto kept = std::make_shared<std::vector<std::size_t>>(*m_rows);
        QItemSelection others;
        for (const QItemSelectionRange& range : selection) {
            const auto top = static_cast<std::size_t>(std::max(range.top(), 0));
            const auto bottom = static_cast<std::size_t>(std::max(range.bottom(), -1) + 1);
            const auto first = std::lower_bound(kept->begin(), kept->end(), top);
            const auto last = std::lower_bound(first, kept->end(), bottom);
            // The rows from `from` up to `end` (not included), none of them highlighted.
            auto add_others = [&](std::size_t from, std::size_t end) {
                if (end > from)
                    others.select(
                        range.model()->index(static_cast<int>(from), range.left(), range.parent()),
                        range.model()->index(static_cast<int>(end - 1), range.right(),
                                             range.parent()));
            };
            if (toggle) {
                std::size_t from = top;
                for (auto it = first; it != last; ++it) {
                    add_others(from, *it);
                    from = *it + 1;
                }
                add_others(from, bottom);
            }
            kept->erase(first, last);
        }
        if (kept->size() != m_rows->size())
            set_rows(std::move(kept));
        if (toggle) {
            QItemSelectionModel::select(others, command);
            return;
        }
    }
    QItemSelectionModel::select(selection, command);
}

void HighlightSelection::clear() {
    set_rows(nullptr);
    QItemSelectionModel::clear();
}

void HighlightSelection::reset() {
    set_rows(nullptr);
    QItemSelectionModel::reset();
}

} // namespace qm::gui
