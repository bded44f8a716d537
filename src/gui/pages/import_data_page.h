#pragma once

// The import page: a record file previewed in a table, then all or the highlighted rows added
// to the store under their own identifiers.

#include "core/rows/record_rows.h"
#include "gui/window/page.h"

#include <QPointer>

#include <cstddef>
#include <optional>

class QFrame;
class QLabel;
class QPushButton;

namespace qm::gui {

class NavBar;
class PathLabel;
class PreviewView;
class Query;
class RecordTableModel;

class ImportData : public Page {
    Q_OBJECT
public:
    // Saving more records than this shows a progress dialog with a Cancel button.
    static constexpr std::size_t kProgressThreshold = 300;
    // The progress dialog is brought up to date after this many records.
    static constexpr std::size_t kProgressStep = 20;

    ImportData(MainWindow& window, EmployeeRecord user_info);

    enum class SaveScope { All, Selection };

    // The "Select File" action: choose a file and preview it.
    void select_file();
    // The rows the selection names, taken from the file, with the Save button set to match;
    // nullopt when the file can no longer be read (then nothing else happens).
    std::optional<RecordSet> tree_select();
    void unfocus_tree();
    void save_tree(SaveScope scope);
    // A double click: the selection's first record, read-only in the detail dialog.
    void open_detail();

    const QString& file_name() const { return m_file_name; }
    SaveScope save_scope() const { return m_save_scope; }

    PathLabel* path_label() const { return m_path_label; }
    QPushButton* select_file_button() const { return m_select_file; }
    PreviewView* preview() const { return m_preview; }
    RecordTableModel* model() const { return m_model; }
    QPushButton* back_button() const { return m_back; }
    QPushButton* save_button() const { return m_save; }
    // After a save in which records failed: how many were saved, of how many, and failed.
    QLabel* save_outcome_label() const { return m_save_outcome; }
    // The detail dialog opened last, while it exists.
    Query* dialog() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_frames();
    void build_file_row();
    void build_preview();
    void build_buttons();
    void place_frames();
    void set_traversal_order();

    std::optional<RecordRows> read_file() const;
    void fill_preview();
    void set_save(const QString& text, SaveScope scope);

    QString m_file_name;
    SaveScope m_save_scope = SaveScope::All;

    QFrame* m_file_frame = nullptr;
    // An empty frame in the header bar's row; the bar, created later, lies over it.
    QFrame* m_top = nullptr;
    NavBar* m_nav = nullptr;
    QFrame* m_button_frame = nullptr;
    PathLabel* m_path_label = nullptr;
    QPushButton* m_select_file = nullptr;
    PreviewView* m_preview = nullptr;
    RecordTableModel* m_model = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_save = nullptr;
    QLabel* m_save_outcome = nullptr;
    QPointer<Query> m_dialog;
};

} // namespace qm::gui
