#pragma once

// The record list page: every stored employee in a table, searched, reversed, selected,
// deleted, exported, and opened in the detail dialog.

#include "core/rows/record_rows.h"
#include "core/rows/row_capture.h"
#include "core/rows/row_subset.h"
#include "gui/widgets/line_entry.h"
#include "gui/window/page.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace qm::gui {

class NavBar;
class Query;
class RecordTableModel;
class EmployeeListView;

class QueryData : public Page {
    Q_OBJECT
public:
    QueryData(MainWindow& window, EmployeeRecord user_info);

    // Whether the store's first read succeeded, giving the page its table. Without it the page
    // shows its bars alone and binds none of its actions: every operation below is for a page
    // that has its table.
    bool has_table() const { return m_model != nullptr; }

    // A plain refill comes from the page's own actions; an event refill from the main window
    // becoming active again, and it also hides "Delete".
    enum class Refill { Plain, Event };
    void update_tree(Refill kind = Refill::Plain);

    // All rows in the current order, keyed by position; null when the store failed. While the
    // store holds what its last full read gave, those rows themselves, without a read.
    std::shared_ptr<const RecordRows> get_data_for_tree();
    // The same handed over in turns of rows keyed by position, for actions that look at each
    // row once: the kept rows in one turn while the store holds them, otherwise the turns of a
    // read. False when the store failed.
    bool read_rows(const std::function<void(const RecordRows&)>& visit);
    // The one-entry RecordSet of the focus row (empty without one); sets the selection state.
    // When the store no longer holds the clicked row's employee at that position, refills the
    // table instead and gives nothing.
    RecordSet tree_select();
    void unfocus_tree();
    void delete_option();
    void search();
    void reverse();
    // A double click: the focus row in the detail dialog.
    void open_focus_row();

    // The positions the last search highlighted, in order.
    const std::vector<std::size_t>& search_results() const { return *m_search_results; }
    // The rows Export writes when pressed, taken when the button was set; nullopt means all
    // rows, read at the press.
    const std::optional<RowSubset>& export_rows() const { return m_export_rows; }
    // The same as records keyed by position.
    std::optional<RecordSet> export_records() const;

    QFrame* content_frame() const { return m_content; }
    QLineEdit* search_entry() const { return m_search; }
    QComboBox* search_field_menu() const { return m_search_field; }
    EmployeeListView* tree() const { return m_tree; }
    RecordTableModel* model() const { return m_model; }
    QScrollBar* scroll_bar() const { return m_scroll; }
    QPushButton* delete_button() const { return m_delete; }
    QPushButton* export_button() const { return m_export; }
    QPushButton* back_button() const { return m_back; }
    QPushButton* reverse_button() const { return m_reverse; }
    // The detail dialog opened last, while it exists.
    Query* dialog() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_frames();
    void build_search_row();
    // The columns of the first stored record, or the store's own when it holds none; nullopt
    // when the store cannot be read.
    std::optional<std::vector<std::string>> table_columns() const;
    // The table, when the store's columns can be read.
    void build_table();
    // The sample records, with a progress dialog.
    void seed_samples();
    // Whether the rows the program read last, still what the store holds, have every sample.
    bool samples_stored() const;
    // The activation the sample inserts' dialog took, handed back to the window.
    void take_back_activation();
    void build_scroll_bar();
    void build_buttons();
    // The table's clicks and keys, the search entry's keys, the pointer leaving the content and
    // the window's activation.
    void bind_actions();
    void place_frames();
    void set_traversal_order();

    // Whether the table's row shows that employee's identifier.
    bool shows_employee(int row, const EmployeeRecord& record) const;
    // A read of new rows has begun: the rows shown give way, and Export keeps the rows it
    // picked from them in a table of its own, so that no table of the old rows stays.
    void let_go_of_rows();
    // After a refill: Export keeps the rows it picked in a table of their own, unless they are
    // many and the new rows share their values, so that keeping them costs only a row list.
    void keep_export_rows_apart(const RecordRows& shown);
    void set_export(const QString& text, std::optional<RowSubset> rows);
    void show_selection_state(RowSubset selected);
    // The rows of the store's read that the search matches, taken against the rows shown;
    // nullopt when the store cannot be read.
    std::optional<RowCapture> search_rows(const std::optional<std::string>& field,
                                          const std::string& text);
    void show_search_results(RowCapture found);
    void export_pressed();
    QPushButton* add_button(const QString& text, int column);

    std::shared_ptr<const std::vector<std::size_t>> m_search_results =
        std::make_shared<const std::vector<std::size_t>>();
    std::optional<RowSubset> m_export_rows;
    // The save chooser is open; the window's activation it took comes back as no refill.
    bool m_choosing = false;
    bool m_chooser_took_activation = false;
    bool m_progress_took_activation = false;

    QFrame* m_content = nullptr;
    NavBar* m_nav = nullptr;
    QFrame* m_search_frame = nullptr;
    // The "Search By" label and menu, lying in the search entry's cell.
    QFrame* m_search_options = nullptr;
    QFrame* m_results = nullptr;
    QFrame* m_buttons = nullptr;
    LineEntry* m_search = nullptr;
    QComboBox* m_search_field = nullptr;
    EmployeeListView* m_tree = nullptr;
    RecordTableModel* m_model = nullptr;
    QScrollBar* m_scroll = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_reverse = nullptr;
    QPointer<Query> m_dialog;
};

} // namespace qm::gui
