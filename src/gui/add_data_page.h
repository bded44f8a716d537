#pragma once

// The Add Data page: a form for one new employee, saved once every field is filled and the
// SSN, e-mail and phone fields are well formed.

#include "core/field_masks.h"
#include "gui/main_window.h"

class QLineEdit;
class QPushButton;
class QWidget;

namespace qm::gui {

class EmailField;
class FormFlags;
class MaskedField;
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

    QLineEdit* name_entry() const { return m_name; }
    QLineEdit* password_entry() const { return m_password; }
    QLineEdit* position_entry() const { return m_position; }
    MaskedField* ssn_field() const { return m_ssn; }
    QLineEdit* home_address_entry() const { return m_home_address; }
    EmailField* email_field() const { return m_email; }
    MaskedField* phone_field() const { return m_phone; }
    TextBox* skills_box() const { return m_skills; }
    QPushButton* cancel_button() const { return m_cancel; }
    QPushButton* add_data_button() const { return m_add_data; }

private:
    FormFlags* m_flags = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_position = nullptr;
    MaskedField* m_ssn = nullptr;
    QLineEdit* m_home_address = nullptr;
    EmailField* m_email = nullptr;
    MaskedField* m_phone = nullptr;
    TextBox* m_skills = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_add_data = nullptr;
    // The padding around "Add Data", shown and hidden with it.
    QWidget* m_add_data_cell = nullptr;
};

} // namespace qm::gui
