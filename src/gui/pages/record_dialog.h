#pragma once

// The detail dialog: one employee record in a modal window, saved with "Update" when changed.

#include "core/rows/employee_record.h"
#include "core/store/database.h"
#include "gui/widgets/employee_inputs.h"

#include <QDialog>

#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qm::gui {

class EmailField;
class FormFlags;
class MainWindow;
class TextBox;

class Query : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Editable, ReadOnly };

    // Builds the dialog on the first entry of `records` (at least one), owned by the window.
    Query(MainWindow& window, RecordSet records, Mode mode = Mode::Editable);
    ~Query() override;

    // Builds the dialog and shows it modal over the whole program; it is destroyed when closed.
    static Query* open(MainWindow& window, RecordSet records, Mode mode = Mode::Editable);

    // The change check run on every key release in the dialog.
    void update_data();
    // The record as the fields show it now, in column order, with the identifier as opened.
    EmployeeRecord get_current_entry_data() const;

    Mode mode() const { return m_mode; }
    const EmployeeRecord& record() const { return m_records.front().second; }
    const FormFlags& flags() const { return *m_flags; }

    QLabel* id_label() const { return m_id; }
    const EmployeeInputs& inputs() const { return m_inputs; }
    QPushButton* update_button() const { return m_update; }

protected:
    // Input goes back to the main window, whose activation refills the list.
    void closeEvent(QCloseEvent* event) override;
    // Ctrl+Tab and Ctrl+Shift+Tab move the focus from any input, as in the main window.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void set_up_window();
    void build_frames();
    void bind_change_check();
    void build_value_rows();
    void apply_mode();
    void build_update_button();
    // Shrinks the text boxes so that every row and "Update" fit the fixed window.
    void fit_into_window();
    void set_flags_from_shown_values();
    void press_update();

    MainWindow& m_window;
    RecordSet m_records;
    Mode m_mode;
    FormFlags* m_flags = nullptr;
    // The store object of the last change check that offered "Update", and what it writes.
    std::unique_ptr<Database> m_update_store;
    EmployeeRecord m_update_record;

    QFrame* m_frame = nullptr;
    QFrame* m_content = nullptr;
    QLabel* m_id = nullptr;
    EmployeeInputs m_inputs;
    QPushButton* m_update = nullptr;
};

} // namespace qm::gui
