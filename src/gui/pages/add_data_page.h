#pragma once

// The Add Data page: a form for one new employee, saved once every field is filled and the
// SSN, e-mail and phone fields are well formed.

#include "core/rules/field_masks.h"
#include "gui/widgets/employee_inputs.h"
#include "gui/window/page.h"

class QFrame;
class QLineEdit;
class QPushButton;
class QWidget;

namespace qm::gui {

class EmailField;
class FormFlags;
class NavBar;
class TextBox;

class AddData : public Page {
    Q_OBJECT
public:
    AddData(MainWindow& window, EmployeeRecord user_info);

    // `form_validation`: shows "Add Data" while the form is valid, hides it otherwise.
    void form_validation();
    bool form_is_valid() const;
    // Stores the form's values as a new employee; the table assigns the identifier.
    void add_data();

    const FormatFlags& format_bool() const;

    const EmployeeInputs& inputs() const { return m_inputs; }
    QPushButton* cancel_button() const { return m_cancel; }
    QPushButton* add_data_button() const { return m_add_data; }

private:
    void build_frames();
    void build_flags();
    void build_title();
    void build_form_rows();
    void build_buttons();
    void bind_form_check();
    void place_frames();
    void set_traversal_order();

    QFrame* m_header = nullptr;
    QFrame* m_content = nullptr;
    NavBar* m_nav = nullptr;
    FormFlags* m_flags = nullptr;
    EmployeeInputs m_inputs;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_add_data = nullptr;
    // The padding around "Add Data", shown and hidden with it.
    QWidget* m_add_data_cell = nullptr;
};

} // namespace qm::gui
