#include "gui/widgets/record_table_model.h"

#include "core/search.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QStyledItemDelegate>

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

// Every row the same fixed height.
class RowHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), RecordView::kRowHeight};
    }
};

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

void RecordTableModel::Rows::add(std::int64_t key, const RecordRows& rows, std::size_t row) {
    m_keys.push_back(key);
    const std::vector<std::string>& columns = *m_columns;
    const RecordRows::FieldList& names = rows.fields(row);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        std::size_t at = c;
        if (at >= names.size() || names[at] != columns[c])
            at = rows.find_field(row, columns[c]);
        if (at != RecordRows::npos)
            append_text(rows.value(row, at), m_text);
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

void set_up_record_tree(QTreeView* view) {
    view->setUniformRowHeights(true);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setAllColumnsShowFocus(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->header()->setSectionsMovable(false);
    view->header()->setStretchLastSection(false);
    // The view's size follows its columns.
    QObject::connect(view->header(), &QHeaderView::sectionResized, view,
                     [view] { view->updateGeometry(); });
    QObject::connect(view->header(), &QHeaderView::sectionCountChanged, view,
                     [view] { view->updateGeometry(); });
}

RecordView::RecordView(int visible_rows, QWidget* parent)
    : QTreeView(parent), m_visible_rows(visible_rows) {
    set_up_record_tree(this);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setItemDelegate(new RowHeightDelegate(this));
}

void RecordView::set_column_widths() {
    // Also the width of the sections a later model reset makes, so the widths stay.
    header()->setDefaultSectionSize(kColumnWidth);
    for (int i = 0; i < header()->count(); ++i)
        header()->resizeSection(i, kColumnWidth);
}

QSize RecordView::sizeHint() const {
    return {header()->length(), header()->sizeHint().height() + m_visible_rows * kRowHeight};
}

void RecordView::focusInEvent(QFocusEvent* event) {
    const bool had_current = currentIndex().isValid();
    QTreeView::focusInEvent(event);
    // The base view makes the first row current when it gains the focus without one; a row
    // becomes current here only by the user's choice.
    if (!had_current && currentIndex().isValid())
        selectionModel()->clearCurrentIndex();
}

} // namespace qm::gui
