#include "gui/pages/query_page.h"

#include "core/rules/sample_records.h"
#include "core/search/search.h"
#include "core/store/store_cache.h"
#include "core/trace/console.h"
#include "gui/files/record_export.h"
#include "gui/pages/record_dialog.h"
#include "gui/widgets/employee_list_view.h"
#include "gui/widgets/highlight_selection.h"
#include "gui/widgets/line_entry.h"
#include "gui/widgets/record_table_model.h"
#include "gui/widgets/style.h"
#include "gui/window/busy_cursor.h"
#include "gui/window/footer_bar.h"
#include "gui/window/nav_bar.h"
#include "gui/window/navigation.h"
#include "gui/window/quit_on_signals.h"
#include "gui/window/work_progress.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <filesystem>
#include <utility>

namespace qm::gui {

namespace {

constexpr int kTableRows = 20;
// Actions that look at each stored row once read the rows in turns of this many.
constexpr std::size_t kReadTurnRows = 4096;

// Links a free-standing scroll bar to a view's own one, both ways.
void link_scroll_bar(QScrollBar* bar, QScrollBar* inner) {
    bar->setRange(inner->minimum(), inner->maximum());
    bar->setPageStep(inner->pageStep());
    QObject::connect(inner, &QScrollBar::rangeChanged, bar, [bar, inner](int low, int high) {
        bar->setPageStep(inner->pageStep());
        bar->setRange(low, high);
    });
    QObject::connect(inner, &QScrollBar::valueChanged, bar, &QScrollBar::setValue);
    QObject::connect(bar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
}

// What watches over the sample inserts: a progress dialog that counts them, or, where none is
// wanted, a block on the user's input alone. Either keeps the user's input from the page being
// built, but not the window's close control: closing the window ends the inserts, as it ends
// the program.
class SampleProgress {
public:
    static constexpr auto kTotal = static_cast<std::size_t>(kLastSampleId - kFirstSampleId + 1);

    SampleProgress(QWidget& window, bool with_dialog) {
        if (with_dialog)
            m_dialog = open_work_progress(&window, QStringLiteral("Query"), kTotal, false,
                                          WorkBlocks::Input, WorkShown::AfterAWhile);
        else
            m_input_block = block_input(&window);
    }

    // Before each insert: the inserts done so far counted, and the toolkit let run.
    void step() {
        if (m_dialog) {
            m_dialog->setLabelText(
                QStringLiteral("Adding Sample Employees: %1 of %2").arg(m_done).arg(kTotal));
            m_dialog->setValue(static_cast<int>(m_done));
        }
        // The dialog is not modal, so the toolkit runs (and draws) only when let.
        QCoreApplication::processEvents();
        ++m_done;
    }

    void close() {
        if (m_dialog)
            m_dialog->close();
    }

private:
    std::unique_ptr<QProgressDialog> m_dialog;
    std::unique_ptr<QObject> m_input_block;
    std::size_t m_done = 0;
};

QString highlighted_text(std::size_t count) {
    const QString n = count == 1 ? QStringLiteral("1") : QStringLiteral("All %1").arg(count);
    return QStringLiteral("Export %1 Highlighted").arg(n);
}

} // namespace

QueryData::QueryData(MainWindow& window, EmployeeRecord user_info)
    : Page(window, std::move(user_info)) {
    // The seeder's 501 committed inserts and the first fill take seconds on a real disk.
    const BusyCursor busy;
    build_frames();
    build_search_row();
    build_table();
    // A store whose first read failed leaves the page its bars alone: nothing of what follows
    // is built or bound, so no action of the page ever runs without the table.
    if (!has_table())
        return;
    seed_samples();
    build_scroll_bar();
    build_buttons();
    bind_actions();
    place_frames();
    set_traversal_order();
}

bool QueryData::samples_stored() const {
    StoreCache* cache = context().store_cache.get();
    return cache && cache->holds_ids(context().installation.db_location().toStdString(),
                                     kFirstSampleId, kLastSampleId);
}

void QueryData::seed_samples() {
    // The seeder's inserts are counted in a progress dialog, as a long import's are, so that
    // the windows are drawn while they run; it comes up only once they have lasted a while,
    // and never when the rows the program read last, still what the store holds, hold every
    // sample (each insert is then ignored). Each insert opens its own store.
    // The dialog takes the activation from the main window; handed back once it closes, as a
    // window manager hands it back, its return refills nothing.
    const bool was_active = window().isActiveWindow();
    SampleProgress progress(window(), !samples_stored());
    create_rand_records(
        QFile::encodeName(context().resource_folder).toStdString(),
        [&]() -> std::unique_ptr<Database> {
            progress.step();
            // A signal that ends the run ends the seeding as it ends a long import.
            if (QuitOnSignals::pending() || !window().isVisible())
                return nullptr;
            return open_store(context());
        },
        std::filesystem::absolute(__FILE__).string());
    // Only an activation the dialog took is handed back; one it never took would not return,
    // and the next real return (after the detail dialog, say) would be taken for it.
    const bool taken = was_active && !window().isActiveWindow();
    progress.close();
    if (taken)
        take_back_activation();
}

void QueryData::take_back_activation() {
    m_progress_took_activation = true;
    window().activateWindow();
}

void QueryData::build_frames() {
    m_content = make_frame(window().surface());
    m_content->setObjectName(QStringLiteral("query_content"));
    m_nav = new NavBar(window(), user_info());
    new Footer(window(),
               QStringLiteral("Please Enter ALL Fields CORRECTLY in Order to Save Data."));
    // The content frame keeps its natural size, so it has no spare room for its columns to
    // share; Qt would instead split the natural width between weighted columns, so none is set.
    m_search_frame = make_frame(m_content);
    m_results = make_frame(m_content);
    m_buttons = make_frame(m_content);
    m_search_options = make_frame(m_search_frame);
}

void QueryData::build_search_row() {
    QGridLayout* search_grid = grid_of(m_search_frame);
    // The entry keeps its width; the options beyond it take what is left, their label and menu
    // at its right end.
    search_grid->setColumnStretch(2, 1);
    QGridLayout* options_grid = grid_of(m_search_options);
    options_grid->setColumnStretch(0, 1);

    auto* search_label = new QLabel(QStringLiteral("Search"), m_search_frame);
    search_label->setFont(times_font(35));
    search_label->setContentsMargins(0, 0, kLabelSpacing, 0);
    search_grid->addWidget(search_label, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    auto* search = new LineEntry(m_search_frame);
    m_search = search;
    m_search->setFont(times_font(25));
    // Twenty digits wide where there is room, down to eight in a narrow window.
    search->set_width_in_characters(20, 8);
    search_grid->addWidget(m_search, 0, 1, Qt::AlignLeft | Qt::AlignVCenter);
    search_label->setBuddy(m_search);
    auto* by_label = new QLabel(QStringLiteral("Search By: "), m_search_options);
    options_grid->addWidget(by_label, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    m_search_field = new QComboBox(m_search_options);
    for (std::string_view field : kSearchableFields)
        m_search_field->addItem(
            QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size())));
    m_search_field->setCurrentIndex(-1);
    by_label->setBuddy(m_search_field);
    // A screen reader names a menu by its choice, and this one starts with none.
    m_search_field->setAccessibleName(QStringLiteral("Search By"));
    options_grid->addWidget(m_search_field, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
}

std::optional<std::vector<std::string>> QueryData::table_columns() const {
    // The table's columns are those of the first stored record, taken once, now.
    auto store = open_store(context());
    if (!store)
        return std::nullopt;
    auto columns = store->first_record_fields();
    // An empty store has no first record; its table gets the store's nine columns, which the
    // seeder's records are about to fill.
    if (columns && columns->empty())
        columns->assign(kColumns.begin(), kColumns.end());
    return columns;
}

void QueryData::build_table() {
    std::optional<std::vector<std::string>> columns = table_columns();
    if (!columns)
        return;
    m_tree = new EmployeeListView(kTableRows, m_results);
    m_tree->setAccessibleName(QStringLiteral("Employees"));
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_model = new RecordTableModel(std::move(*columns), {{"password", "ssn"}, true}, m_tree);
    m_tree->setModel(m_model);
    // The table keeps its natural size, centred in its cell.
    grid_of(m_results)->addWidget(m_tree, 0, 0, Qt::AlignCenter);
    grid_of(m_results)->setColumnStretch(0, 1);
}

void QueryData::build_scroll_bar() {
    m_scroll = new QScrollBar(Qt::Vertical, m_results);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    link_scroll_bar(m_scroll, m_tree->verticalScrollBar());
    grid_of(m_results)->addWidget(m_scroll, 0, 1);
}

void QueryData::build_buttons() {
    m_delete = add_button(QStringLiteral("Delete"), 3);
    m_delete->hide();
    connect(m_delete, &QPushButton::clicked, this, &QueryData::delete_option);
    m_export = add_button(QStringLiteral("Export All"), 1);
    connect(m_export, &QPushButton::clicked, this, &QueryData::export_pressed);

    update_tree(Refill::Plain);

    MainWindow& window = this->window();
    m_back = add_button(QStringLiteral("Back"), 0);
    connect(m_back, &QPushButton::clicked, &window,
            [&window, who = user_info()] { show_home(window, who); });
    m_reverse = add_button(QStringLiteral("Reverse"), 2);
    connect(m_reverse, &QPushButton::clicked, this, &QueryData::reverse);
}

void QueryData::bind_actions() {
    connect(m_tree, &EmployeeListView::left_released, this, [this] { tree_select(); });
    connect(m_tree, &EmployeeListView::double_clicked, this, &QueryData::open_focus_row);
    // The keyboard selects and opens rows as the pointer does.
    connect(m_tree, &EmployeeListView::selected_by_key, this, [this] { tree_select(); });
    connect(m_tree, &EmployeeListView::opened_by_key, this, &QueryData::open_focus_row);
    m_search->installEventFilter(this);
    window().installEventFilter(this);
    m_content->installEventFilter(this);
}

void QueryData::place_frames() {
    // The options frame fills the rest of the row beside the entry, never under it.
    grid_of(m_search_options)->setContentsMargins(kLabelSpacing, 0, 0, 0);
    grid_of(m_search_frame)->addWidget(m_search_options, 0, 2);
    QGridLayout* content_grid = grid_of(m_content);
    content_grid->addWidget(m_search_frame, 0, 0);
    // The results, the buttons and the content frame keep their natural size, centred.
    content_grid->addWidget(m_results, 1, 0, Qt::AlignCenter);
    grid_of(m_buttons)->setContentsMargins(20, 10, 20, 15);
    content_grid->addWidget(m_buttons, 2, 0, Qt::AlignCenter);
    window().grid()->addWidget(m_content, 1, 0, Qt::AlignCenter);
    m_content->show();
}

void QueryData::set_traversal_order() {
    // As they lie on screen: the search row, the table, then the buttons from left to right.
    set_tab_order({m_search, m_search_field, m_tree, m_back, m_export, m_reverse, m_delete,
                   m_nav->log_out_button()});
    m_search->setFocus();
}

QPushButton* QueryData::add_button(const QString& text, int column) {
    QPushButton* button = make_button(text, m_buttons);
    add_inner_spacing(button, kButtonPadX, kButtonPadY);
    grid_of(m_buttons)->addWidget(button, 0, column);
    return button;
}

std::shared_ptr<const RecordRows> QueryData::get_data_for_tree() {
    auto store = open_store(context());
    if (!store)
        return nullptr;
    if (std::shared_ptr<const RecordRows> kept = store->kept_rows(context().reverse))
        return kept;
    // Not kept: the table still shows the rows of its last refill, and both are held only now.
    std::optional<RecordRows> rows = store->select_all_rows(context().reverse, RowKeys::Position);
    return rows ? std::make_shared<const RecordRows>(std::move(*rows)) : nullptr;
}

bool QueryData::read_rows(const std::function<void(const RecordRows&)>& visit) {
    auto store = open_store(context());
    if (!store)
        return false;
    if (std::shared_ptr<const RecordRows> kept = store->kept_rows(context().reverse)) {
        visit(*kept);
        return true;
    }
    return store->select_all_rows(context().reverse, RowKeys::Position, kReadTurnRows,
                                  [&visit](RecordRows& turn) { visit(turn); });
}

void QueryData::update_tree(Refill kind) {
    const BusyCursor busy;
    auto store = open_store(context());
    if (!store)
        return;
    std::optional<std::shared_ptr<const RecordRows>> rows =
        store->select_all_kept(context().reverse, [this] { let_go_of_rows(); });
    if (!rows)
        return;
    const bool any = !(*rows)->empty();
    m_model->set_rows(*rows);
    keep_export_rows_apart(**rows);
    if (kind == Refill::Event)
        m_delete->hide();
    if (any)
        m_tree->set_column_widths();
}

void QueryData::let_go_of_rows() {
    // Rows that Export picked from a table of the page's go to a table of their own.
    if (m_export_rows && m_export_rows->rows)
        m_export_rows = m_export_rows->own_copy();
    m_model->clear_rows();
}

void QueryData::keep_export_rows_apart(const RecordRows& shown) {
    if (!m_export_rows || !m_export_rows->rows || m_export_rows->table.get() == &shown)
        return;
    // Many rows of a table whose values the new rows share cost only that table's row list.
    if (m_export_rows->size() > kReadTurnRows && m_export_rows->table->shares_values_with(shown))
        return;
    m_export_rows = m_export_rows->own_copy();
}

RecordSet QueryData::tree_select() {
    const QModelIndex focus = m_tree->currentIndex();
    if (!focus.isValid())
        return {};
    const auto wanted = static_cast<std::size_t>(focus.row());
    std::optional<EmployeeRecord> found;
    // The row as the table shows it, or, when the store holds it otherwise, a copy of its own.
    RowCapture picked(m_model->rows());
    if (!read_rows([&](const RecordRows& turn) {
            if (turn.empty())
                return;
            const auto first = static_cast<std::size_t>(turn.key(0));
            if (wanted < first || wanted - first >= turn.size())
                return;
            const std::size_t at = wanted - first;
            found = turn.record(at);
            picked.take(turn, at);
        }))
        return {};
    // The row read at that position must be the employee whose row was clicked: when another
    // program has changed the store since the table was filled, the table is brought up to
    // date and nothing is selected, rather than another employee.
    if (!found || !shows_employee(focus.row(), *found)) {
        update_tree(Refill::Plain);
        return {};
    }
    // Emptying the entry runs no search: the search runs on key release only.
    m_search->clear();
    show_selection_state(std::move(picked).rows());
    RecordSet selected;
    selected.set(static_cast<std::int64_t>(wanted), std::move(*found));
    return selected;
}

bool QueryData::shows_employee(int row, const EmployeeRecord& record) const {
    const std::vector<std::string>& columns = m_model->columns();
    const auto id_column = std::find(columns.begin(), columns.end(), kColumns[0]);
    const Value* id = record.find(std::string(kColumns[0]));
    if (id_column == columns.end() || !id)
        return false;
    return display_text(to_value(m_model->value(
               row, static_cast<int>(id_column - columns.begin())))) == display_text(*id);
}

void QueryData::show_selection_state(RowSubset selected) {
    set_export(QStringLiteral("Export Selected"), std::move(selected));
    m_export->show();
    m_delete->show();
}

void QueryData::unfocus_tree() {
    m_tree->highlight()->clear_all();
    set_export(QStringLiteral("Export All"), std::nullopt);
    m_delete->hide();
}

void QueryData::delete_option() {
    RecordSet selected = tree_select();
    if (selected.empty())
        return;
    const Value* id = selected.front().second.find(std::string(kColumns[0]));
    if (!id || !is_integer(*id))
        return;
    {
        auto store = open_store(context());
        if (!store)
            return;
        store->delete_entry(std::get<std::int64_t>(*id));
    }
    update_tree(Refill::Plain);
}

void QueryData::search() {
    const BusyCursor busy;
    const std::string text = m_search->text().toStdString();
    std::optional<std::string> field;
    if (m_search_field->currentIndex() >= 0)
        field = m_search_field->currentText().toStdString();
    std::optional<RowCapture> found = search_rows(field, text);
    if (found)
        show_search_results(std::move(*found));
}

std::optional<RowCapture> QueryData::search_rows(const std::optional<std::string>& field,
                                                 const std::string& text) {
    SearchMatcher matcher(field, text);
    // A table without rows is not searched, whatever the store holds by now.
    const bool searching = m_model->rowCount() > 0 && matcher.can_match();
    // Highlighted rows that the store holds as the table shows them are taken from the table;
    // from the first one it holds otherwise, they are copied from the read instead.
    RowCapture found(m_model->rows());
    std::vector<std::vector<std::size_t>> columns;
    if (!read_rows([&](const RecordRows& turn) {
            if (!searching)
                return;
            // The store holds what the table shows: the rows found are the table's own.
            if (found.is_shown(turn)) {
                found.take_shown(context().store_cache->search(
                    turn, field ? std::optional<std::string_view>(*field) : std::nullopt, text));
                return;
            }
            columns.assign(turn.field_list_count(), {});
            for (std::uint32_t list = 0; list < turn.field_list_count(); ++list)
                columns[list] = matcher.map_columns(turn.field_list(list));
            for (std::size_t i = 0; i < turn.size(); ++i)
                if (matcher.matches(turn, i, columns[turn.field_list_of(i)]))
                    found.take(turn, i);
        }))
        return std::nullopt;
    return found;
}

void QueryData::show_search_results(RowCapture found) {
    m_search_results = found.positions();
    const std::vector<std::size_t>& positions = *m_search_results;
    m_tree->highlight()->highlight(m_search_results);
    if (!positions.empty() && positions.front() < static_cast<std::size_t>(m_model->rowCount()))
        m_tree->scrollTo(m_model->index(static_cast<int>(positions.front()), 0));

    if (positions.empty()) {
        m_export->hide();
        return;
    }
    set_export(highlighted_text(positions.size()), std::move(found).rows());
    m_export->show();
    m_delete->show();
}

void QueryData::reverse() {
    context().reverse = !context().reverse;
    update_tree(Refill::Plain);
    // The other end of the list is what the user asked to see.
    m_tree->scrollToTop();
}

void QueryData::open_focus_row() {
    RecordSet selected = tree_select();
    if (selected.empty())
        return;
    m_dialog = Query::open(window(), std::move(selected), Query::Mode::Editable);
}

Query* QueryData::dialog() const {
    return m_dialog;
}

void QueryData::set_export(const QString& text, std::optional<RowSubset> rows) {
    m_export->setText(text);
    add_inner_spacing(m_export, kButtonPadX, kButtonPadY);
    m_export_rows = std::move(rows);
}

std::optional<RecordSet> QueryData::export_records() const {
    if (!m_export_rows)
        return std::nullopt;
    return m_export_rows->to_record_set();
}

void QueryData::export_pressed() {
    std::optional<RowSubset> rows = m_export_rows;
    if (!rows) {
        const BusyCursor busy;
        std::shared_ptr<const RecordRows> all = get_data_for_tree();
        if (!all)
            return;
        rows = RowSubset{std::move(all), nullptr};
    }
    m_choosing = true;
    const bool written = export_file(&window(), *context().dialogs, *rows);
    m_choosing = false;
    if (written)
        m_export->hide();
}

bool QueryData::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == m_content && type == QEvent::Leave) {
        if (pointer_left(m_content))
            unfocus_tree();
    } else if (watched == m_search && type == QEvent::KeyRelease) {
        // Only a key pressed in the entry searches: the release of the Tab that brought the
        // focus here, or of the Return that closed the save chooser, does not.
        if (m_search->key_held())
            search();
    } else if (watched == &window() && type == QEvent::WindowDeactivate) {
        if (m_choosing)
            m_chooser_took_activation = true;
    } else if (watched == &window() && type == QEvent::WindowActivate) {
        // The save chooser changes no row: the window getting the activation back from it
        // leaves the table, its selection and "Delete" as an export leaves them.
        // Nor does the return from the sample inserts' progress dialog.
        const bool from_progress = std::exchange(m_progress_took_activation, false);
        if (std::exchange(m_chooser_took_activation, false) || from_progress)
            return QObject::eventFilter(watched, event);
        // A cleared window hides this page's content before the page itself goes.
        if (!m_content->isHidden())
            update_tree(Refill::Event);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qm::gui
