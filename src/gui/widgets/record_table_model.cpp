/*
 * Presents a shared, const set of record rows to Qt views as a flat table. set_rows swaps the rows
 * in under a model reset and works out, for each field list, where every column's field stands, so
 * that value() reaches a cell by index with no search by name. A view's request runs from data()
 * through display_text(), which masks or shortens what value() returns; value() itself keeps
 * giving the raw content.
 */
#include "gui/widgets/record_table_model.h"

#include "core/search/search.h"

#include <algorithm>
#include <climits>

namespace qm::gui {

namespace {

// A value's text: an integer in decimal, an empty value as "".
QString text_of(const ValueView& value) {
    if (const auto* s = std::get_if<std::string_view>(&value))
        return QString::fromUtf8(s->data(), static_cast<qsizetype>(s->size()));
    if (const auto* n = std::get_if<std::int64_t>(&value))
        return QString::number(*n);
    return {};
}

} // namespace

RecordTableModel::RecordTableModel(std::vector<std::string> columns, Options options,
                                   QObject* parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns)),
      m_shorten_last(options.shorten_last), m_rows(std::make_shared<const RecordRows>()) {
    // Masking is settled by name once here, so display_text only tests a flag per column.
    m_masked.reserve(m_columns.size());
    for (const auto& column : m_columns)
        m_masked.push_back(std::find(options.masked_fields.begin(), options.masked_fields.end(),
                                     column) != options.masked_fields.end());
}

void RecordTableModel::set_rows(std::shared_ptr<const RecordRows> rows, std::size_t limit) {
    beginResetModel();
    // Null becomes an empty set, so m_rows is never null and the other methods use it unchecked.
    m_rows = rows ? std::move(rows) : std::make_shared<const RecordRows>();
    // The smallest bound wins, which also keeps the cast within int: 500 rows with a limit of 100
    // show 100.
    m_row_count =
        static_cast<int>(std::min({m_rows->size(), limit, static_cast<std::size_t>(INT_MAX)}));
    m_fields_of_lists.assign(m_rows->field_list_count(), {});
    for (std::uint32_t list = 0; list < m_rows->field_list_count(); ++list) {
        const RecordRows::FieldList& names = m_rows->field_list(list);
        std::vector<std::size_t>& fields = m_fields_of_lists[list];
        fields.reserve(m_columns.size());
        for (std::size_t c = 0; c < m_columns.size(); ++c) {
            // Where the store puts it, or else looked up by name.
            if (c < names.size() && names[c] == m_columns[c]) {
                fields.push_back(c);
                continue;
            }
            // With columns {a, b} and a list holding only b, the entries become {kNoIndex, 0}: a
            // shows empty and b reads field 0.
            const auto at = std::find(names.begin(), names.end(), m_columns[c]);
            fields.push_back(at == names.end() ? kNoIndex
                                               : static_cast<std::size_t>(at - names.begin()));
        }
    }
    endResetModel();
}

void RecordTableModel::clear_rows() {
    set_rows(nullptr);
}

ValueView RecordTableModel::value(int row, int column) const {
    const auto r = static_cast<std::size_t>(row);
    const std::size_t field =
        m_fields_of_lists.at(m_rows->field_list_of(r)).at(static_cast<std::size_t>(column));
    return field == kNoIndex ? ValueView{} : m_rows->value(r, field);
}

QString RecordTableModel::display_text(int row, int column) const {
    const ValueView raw = value(row, column);
    const auto* text = std::get_if<std::string_view>(&raw);
    // Tested before shortening, so a masked last column gets a star for its whole length. A number
    // counts its printed characters, sign included: -42 gives "***".
    if (m_masked[static_cast<std::size_t>(column)])
        return QString(static_cast<qsizetype>(text ? character_count(*text) : text_of(raw).size()),
                       QLatin1Char('*'));
    if (text && m_shorten_last && static_cast<std::size_t>(column) + 1 == m_columns.size()) {
        // The break's byte offset can cut the text safely, since no multi-byte UTF-8 character
        // contains that byte: "ab\ncd" shows as "ab ...".
        const std::size_t brk = text->find('\n');
        if (brk != std::string_view::npos && brk > 0)
            return QString::fromUtf8(text->data(), static_cast<qsizetype>(brk)) +
                   QStringLiteral(" ...");
    }
    return text_of(raw);
}

int RecordTableModel::rowCount(const QModelIndex& parent) const {
    // Cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : m_row_count;
}

int RecordTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return display_text(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignTop));
    default:
        return {};
    }
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount())
        return {};
    return QString::fromStdString(m_columns[static_cast<std::size_t>(section)]);
}

} // namespace qm::gui
