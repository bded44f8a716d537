#include "gui/widgets/record_table_model.h"

#include "core/search.h"

#include <algorithm>
#include <charconv>

namespace qm::gui {

namespace {

void append_text(const Value& value, std::string& out) {
    if (const auto* s = std::get_if<std::string>(&value)) {
        out += *s;
    } else if (const auto* n = std::get_if<std::int64_t>(&value)) {
        char digits[24];
        auto end = std::to_chars(digits, digits + sizeof digits, *n).ptr;
        out.append(digits, end);
    }
}

void append_text(const ValueView& value, std::string& out) {
    if (const auto* s = std::get_if<std::string_view>(&value)) {
        out += *s;
    } else if (const auto* n = std::get_if<std::int64_t>(&value)) {
        char digits[24];
        auto end = std::to_chars(digits, digits + sizeof digits, *n).ptr;
        out.append(digits, end);
    }
}

// The value of a column's field: where the store puts it, or else looked up by name.
const Value* value_of(const EmployeeRecord& record, std::size_t column, const std::string& name) {
    if (column < record.size()) {
        const auto& entry = record.at_index(column);
        if (entry.first == name)
            return &entry.second;
    }
    return record.find(name);
}

} // namespace

RecordTableModel::RecordTableModel(std::vector<std::string> columns, Options options,
                                   QObject* parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns)),
      m_shorten_last(options.shorten_last) {
    m_masked.reserve(m_columns.size());
    for (const auto& column : m_columns)
        m_masked.push_back(std::find(options.masked_fields.begin(), options.masked_fields.end(),
                                     column) != options.masked_fields.end());
    m_offsets.push_back(0);
}

RecordTableModel::Rows::Rows(const RecordTableModel& model) : m_columns(&model.m_columns) {
    m_keys.reserve(model.m_keys.size());
    m_offsets.reserve(model.m_offsets.size());
    m_offsets.push_back(0);
    m_text.reserve(model.m_text.size());
}

void RecordTableModel::Rows::add(std::int64_t key, const EmployeeRecord& record) {
    m_keys.push_back(key);
    const std::vector<std::string>& columns = *m_columns;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (const Value* v = value_of(record, c, columns[c]))
            append_text(*v, m_text);
        m_offsets.push_back(m_text.size());
    }
}

void RecordTableModel::Rows::add(std::int64_t key, const RowView& row) {
    m_keys.push_back(key);
    const std::vector<std::string>& columns = *m_columns;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        std::size_t at = c;
        if (at >= row.size() || row.name(at) != columns[c])
            for (at = 0; at < row.size() && row.name(at) != columns[c]; ++at) {
            }
        if (at < row.size())
            append_text(row.view(at), m_text);
        m_offsets.push_back(m_text.size());
    }
}

RecordTableModel::Rows RecordTableModel::new_rows() const {
    return Rows(*this);
}

void RecordTableModel::replace_rows(Rows rows) {
    beginResetModel();
    m_keys = std::move(rows.m_keys);
    m_offsets = std::move(rows.m_offsets);
    m_text = std::move(rows.m_text);
    endResetModel();
}

void RecordTableModel::set_records(const RecordSet& records, std::size_t limit) {
    Rows rows(*this);
    for (const auto& [key, record] : records) {
        if (rows.size() == limit)
            break;
        rows.add(key, record);
    }
    replace_rows(std::move(rows));
}

void RecordTableModel::clear_rows() {
    beginResetModel();
    m_keys = {};
    m_text = {};
    m_offsets.assign(1, 0);
    endResetModel();
}

std::string_view RecordTableModel::raw_text(int row, int column) const {
    const std::size_t cell = static_cast<std::size_t>(row) * m_columns.size() + column;
    const std::size_t begin = m_offsets.at(cell);
    return std::string_view(m_text).substr(begin, m_offsets.at(cell + 1) - begin);
}

QString RecordTableModel::display_text(int row, int column) const {
    const std::string_view raw = raw_text(row, column);
    if (m_masked[static_cast<std::size_t>(column)])
        return QString(static_cast<qsizetype>(character_count(raw)), QLatin1Char('*'));
    if (m_shorten_last && static_cast<std::size_t>(column) + 1 == m_columns.size()) {
        const std::size_t brk = raw.find('\n');
        if (brk != std::string_view::npos && brk > 0)
            return QString::fromUtf8(raw.data(), static_cast<qsizetype>(brk)) +
                   QStringLiteral(" ...");
    }
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

QItemSelection RecordTableModel::rows_selection(const std::vector<int>& rows) const {
    QItemSelection selection;
    const int last_column = columnCount() - 1;
    if (last_column < 0)
        return selection;
    std::size_t i = 0;
    while (i < rows.size()) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        if (rows[i] >= 0 && rows[j] < rowCount())
            selection.append(QItemSelectionRange(index(rows[i], 0), index(rows[j], last_column)));
        i = j + 1;
    }
    return selection;
}

int RecordTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_keys.size());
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
    case KeyRole:
        return QVariant::fromValue<qint64>(key_of(index.row()));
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
