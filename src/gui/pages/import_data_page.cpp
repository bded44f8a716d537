#include "gui/pages/import_data_page.h"

#include "core/codec/record_file.h"
#include "core/rows/rows_by_key.h"
#include "core/store/import_saving.h"
#include "core/trace/console.h"
#include "gui/dialogs/dialogs.h"
#include "gui/pages/record_dialog.h"
#include "gui/widgets/path_label.h"
#include "gui/widgets/preview_view.h"
#include "gui/widgets/record_table_model.h"
#include "gui/widgets/style.h"
#include "gui/window/busy_cursor.h"
#include "gui/window/footer_bar.h"
#include "gui/window/nav_bar.h"
#include "gui/window/navigation.h"
#include "gui/window/quit_on_signals.h"
#include "gui/window/work_progress.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace qm::gui {

namespace {

const QString kSaveAll = QStringLiteral("Save All");

// Whether the preview shows the record: its last value is a text, or the empty value that the
// program's own export writes for a stored NULL (an empty cell, saved as NULL again).
bool last_value_is_shown(const RecordRows& rows, std::size_t row) {
    const std::size_t fields = rows.fields(row).size();
    if (fields == 0)
        return false;
    const RecordRows::Cell last = rows.cell_of(row, fields - 1);
    return last.is_text() || last.is_empty();
}

// A modal count of the records stored so far and of those that failed, shown only for long
// imports. Brought up to date between records, it lets the toolkit run, so that Cancel can be
// pressed; saving then stops after that record, long import or short.
class SaveProgress {
public:
    SaveProgress(QWidget* parent, std::size_t total) {
        if (total <= ImportData::kProgressThreshold)
            return;
        m_dialog = open_work_progress(parent, QStringLiteral("Import data"), total, true);
        show(ImportCount{total});
    }

    // After each record, stored or not; false once Cancel was pressed.
    bool step(const ImportCount& count, bool stored) {
        // A failure is shown at once: each may have waited for a locked store.
        if (m_dialog &&
            (!stored || count.done % ImportData::kProgressStep == 0 || count.done == count.total))
            show(count);
        return !m_dialog || !m_dialog->wasCanceled();
    }

private:
    void show(const ImportCount& count) {
        m_dialog->setLabelText(QString::fromStdString(count.summary()));
        m_dialog->setValue(static_cast<int>(std::min<std::size_t>(count.done, INT_MAX)));
    }

    std::unique_ptr<QProgressDialog> m_dialog;
};

} // namespace

ImportData::ImportData(MainWindow& window, EmployeeRecord user_info)
    : Page(window, std::move(user_info)) {
    build_frames();
    m_nav = new NavBar(window, this->user_info());
    build_file_row();
    build_preview();
    build_buttons();
    new Footer(window, QStringLiteral("Please Select a Valid File."));
    place_frames();
    set_traversal_order();
}

void ImportData::build_frames() {
    m_file_frame = make_frame(window().surface());
    m_top = make_frame(window().surface());
    m_button_frame = make_frame(m_file_frame);
    QGridLayout* file_grid = grid_of(m_file_frame);
    file_grid->setRowStretch(0, 1);
    file_grid->setRowStretch(2, 1);
    file_grid->setColumnStretch(0, 1);
    file_grid->setColumnStretch(1, 1);
    grid_of(m_top)->setColumnStretch(1, 1);
    QGridLayout* button_grid = grid_of(m_button_frame);
    button_grid->setColumnStretch(0, 1);
    button_grid->setColumnStretch(2, 1);
}

void ImportData::build_file_row() {
    QGridLayout* file_grid = grid_of(m_file_frame);
    auto* title = new QLabel(QStringLiteral("Import File"), m_file_frame);
    title->setFont(times_font(30));
    file_grid->addWidget(title, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    auto* prompt = new QLabel(QStringLiteral("Select a File:"), m_file_frame);
    prompt->setFont(times_font(20));
    prompt->setContentsMargins(0, 0, kLabelSpacing, 0);
    file_grid->addWidget(prompt, 0, 2, Qt::AlignRight | Qt::AlignTop);
    m_select_file = make_button(QStringLiteral("Select File"), m_file_frame);
    file_grid->addWidget(m_select_file, 0, 3, Qt::AlignRight | Qt::AlignTop);
    connect(m_select_file, &QPushButton::clicked, this, &ImportData::select_file);
    // Placed in the row once a file has been previewed.
    m_path_label = new PathLabel(m_file_frame);
    m_path_label->setFont(times_font(20));
    // The path lies between the title and the prompt and touches neither.
    m_path_label->setContentsMargins(kLabelSpacing, 0, kLabelSpacing, 0);
    m_path_label->hide();
}

void ImportData::build_preview() {
    // The preview's columns are the store's, taken once now.
    std::vector<std::string> columns;
    if (auto store = open_store(context()))
        columns = store->first_record_fields().value_or(std::vector<std::string>{});
    RecordTableModel::Options options;
    options.masked_fields = {std::string(kPasswordField)};
    options.shorten_last = true;
    m_model = new RecordTableModel(std::move(columns), std::move(options), this);
    m_preview = new PreviewView(30, m_file_frame);
    m_preview->setAccessibleName(QStringLiteral("Records in the File"));
    m_preview->setModel(m_model);
    // No horizontal alignment: the preview fills the width of the row's four columns.
    grid_of(m_file_frame)->addWidget(m_preview, 1, 0, 1, 4, Qt::AlignVCenter);
    connect(m_preview, &PreviewView::left_released, this, [this] { tree_select(); });
    connect(m_preview, &PreviewView::double_clicked, this, &ImportData::open_detail);
    // The keyboard selects and opens rows as the pointer does.
    connect(m_preview, &PreviewView::selected_by_key, this, [this] { tree_select(); });
    connect(m_preview, &PreviewView::opened_by_key, this, &ImportData::open_detail);
    m_file_frame->installEventFilter(this);
}

void ImportData::build_buttons() {
    MainWindow& window = this->window();
    m_back = make_button(QStringLiteral("Back"), m_button_frame);
    add_inner_spacing(m_back, kButtonPadX, kButtonPadY);
    grid_of(m_button_frame)->addWidget(m_back, 0, 0);
    connect(m_back, &QPushButton::clicked, &window,
            [&window, who = user_info()] { show_home(window, who); });
    // Placed beside "Back" once a file has been previewed whole.
    m_save = make_button(kSaveAll, m_button_frame);
    add_inner_spacing(m_save, kButtonPadX, kButtonPadY);
    m_save->hide();
    connect(m_save, &QPushButton::clicked, this, [this] { save_tree(m_save_scope); });
    // Below the buttons, shown after a save in which records failed.
    m_save_outcome = make_label(QString(), m_button_frame);
    m_save_outcome->setTextFormat(Qt::PlainText);
    grid_of(m_button_frame)->addWidget(m_save_outcome, 1, 0, 1, 3);
    m_save_outcome->hide();
}

void ImportData::place_frames() {
    window().grid()->addWidget(m_top, 0, 0);
    // The file frame keeps its natural size, centred.
    window().grid()->addWidget(m_file_frame, 1, 0, Qt::AlignCenter);
    grid_of(m_file_frame)->addWidget(m_button_frame, 2, 1, Qt::AlignLeft | Qt::AlignTop);
    grid_of(m_button_frame)->setContentsMargins(20, 10, 20, 15);
    m_top->show();
    m_file_frame->show();
}

void ImportData::set_traversal_order() {
    // The file frame was created before the header bar, so its widgets come first.
    set_tab_order({m_select_file, m_preview, m_back, m_save, m_nav->log_out_button()});
    m_select_file->setFocus();
}

Query* ImportData::dialog() const {
    return m_dialog.data();
}

std::optional<RecordRows> ImportData::read_file() const {
    if (m_file_name.isEmpty())
        return std::nullopt;
    return record_file::read_rows(QFile::encodeName(m_file_name).toStdString()).rows;
}

void ImportData::select_file() {
    m_model->clear_rows();
    m_save_outcome->hide();
    const ChooserResult answer = context().dialogs->open_record_file(
        &window(), QStringLiteral("Please Select a Valid File to Import"), QDir::rootPath());
    switch (answer.kind) {
    case ChooserResult::Kind::Chosen:
        m_file_name = answer.path;
        break;
    case ChooserResult::Kind::Cancelled:
        m_file_name.clear();
        break;
    case ChooserResult::Kind::Failed:
        // The file chosen before, if any, is previewed again.
        trace({"Something went wrong retrieving file."});
        break;
    }
    if (!m_file_name.isEmpty())
        fill_preview();
}

void ImportData::fill_preview() {
    const BusyCursor busy;
    std::optional<RecordRows> rows = read_file();
    if (!rows)
        return;
    if (rows->empty()) {
        m_save->hide();
        return;
    }
    // The columns were fixed when the page was built; a file naming another field is refused.
    const std::vector<std::string>& columns = m_model->columns();
    for (const auto& field : rows->fields(0))
        if (std::find(columns.begin(), columns.end(), field) == columns.end())
            return;
    m_preview->set_column_widths();

    // Filling stops at the first record whose last value is neither a text nor empty.
    std::size_t shown = 0;
    while (shown < rows->size() && last_value_is_shown(*rows, shown))
        ++shown;
    const std::size_t read = rows->size();
    m_model->set_rows(std::make_shared<const RecordRows>(std::move(*rows)), shown);
    if (shown < read)
        return;
    if (grid_of(m_button_frame)->indexOf(m_save) < 0)
        grid_of(m_button_frame)->addWidget(m_save, 0, 1);
    m_save->show();
    m_path_label->setText(m_file_name);
    if (grid_of(m_file_frame)->indexOf(m_path_label) < 0)
        grid_of(m_file_frame)->addWidget(m_path_label, 0, 1, Qt::AlignLeft | Qt::AlignTop);
    m_path_label->show();
}

std::optional<RecordSet> ImportData::tree_select() {
    const std::optional<RecordRows> rows = read_file();
    if (!rows)
        return std::nullopt;

    QModelIndexList selected = m_preview->selectionModel()->selectedRows();
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    const QModelIndex focus = m_preview->currentIndex();

    RecordSet result;
    RowsByKey file_rows(*rows);
    auto take = [&](int row) {
        const std::int64_t key = m_model->key_of(row);
        const std::optional<std::size_t> at = file_rows.row_of(key, static_cast<std::size_t>(row));
        if (at)
            result.set(key, rows->record(*at));
        return at.has_value();
    };
    if (selected.size() >= 2) {
        std::vector<std::int64_t> keys;
        for (const QModelIndex& index : selected)
            keys.push_back(m_model->key_of(index.row()));
        trace({"SELECTIONS", describe(keys)});
        for (const QModelIndex& index : selected)
            if (!take(index.row()))
                return std::nullopt;
        set_save(QStringLiteral("Save Highlighted Rows (%1)").arg(selected.size()),
                 SaveScope::Selection);
    } else if (focus.isValid()) {
        if (!take(focus.row()))
            return std::nullopt;
        set_save(QStringLiteral("Save Highlighted Row"), SaveScope::Selection);
    }

    if (focus.isValid())
        trace({"SELECTED", std::to_string(m_model->key_of(focus.row()))});
    else
        trace({"SELECTED"});
    trace({"DICT", describe(result)});
    return result;
}

void ImportData::unfocus_tree() {
    m_preview->selectionModel()->clearSelection();
    set_save(kSaveAll, SaveScope::All);
}

void ImportData::set_save(const QString& text, SaveScope scope) {
    m_save_scope = scope;
    if (m_save->text() == text)
        return;
    // The inner spacing is kept around the new text.
    m_save->setMinimumSize(0, 0);
    m_save->setText(text);
    add_inner_spacing(m_save, kButtonPadX, kButtonPadY);
}

void ImportData::save_tree(SaveScope scope) {
    // Only rows the user has seen are saved: after a choice that left the preview empty (a
    // file naming a field that is not a column, say) the Save button still shows, but the
    // file behind it was never previewed.
    if (m_model->rowCount() == 0) {
        trace({m_file_name.isEmpty() ? "Nothing saved: no file is chosen."
                                     : "Nothing saved: the file chosen showed no rows."});
        return;
    }
    // All rows are taken from the file one record at a time; the selection comes as records.
    std::optional<RecordRows> all;
    std::optional<RecordSet> selection;
    if (scope == SaveScope::All)
        all = read_file();
    else
        selection = tree_select();
    if (!all && !selection)
        return;
    const std::size_t total = all ? all->size() : selection->size();
    const char* line = scope == SaveScope::All ? "INSERTING..." : "INSERTING SELECTION...";
    // The progress dialog still takes a press of Cancel, so the cursor says busy, not wait.
    const BusyCursor busy(Qt::BusyCursor);
    SaveProgress progress(&window(), total);
    const ImportCount saved = save_import(
        total, [&](std::size_t i) { return all ? all->record(i) : selection->at_index(i).second; },
        line,
        {[this] { return open_store(context()); },
         [&progress](const ImportCount& count, bool stored) {
             return progress.step(count, stored);
         },
         &QuitOnSignals::pending});
    // Failures stay told once the progress dialog (if any) has gone.
    m_save_outcome->setText(QString::fromStdString(saved.summary()));
    m_save_outcome->setVisible(saved.failed > 0);
}

void ImportData::open_detail() {
    if (m_file_name.isEmpty())
        return;
    std::optional<RecordSet> selected = tree_select();
    if (!selected || selected->empty())
        return;
    m_dialog = Query::open(window(), std::move(*selected), Query::Mode::ReadOnly);
}

bool ImportData::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_file_frame && event->type() == QEvent::Leave && pointer_left(m_file_frame))
        unfocus_tree();
    return Page::eventFilter(watched, event);
}

} // namespace qm::gui
