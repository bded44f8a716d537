#pragma once

// The eight inputs of an employee form, shared by the Add Data page and the detail dialog.

#include "core/employee_record.h"

class QLineEdit;

namespace qm::gui {

class EmailField;
class MaskedField;
class TextBox;

struct EmployeeInputs {
    QLineEdit* name = nullptr;
    QLineEdit* password = nullptr;
    QLineEdit* position = nullptr;
    MaskedField* ssn = nullptr;
    QLineEdit* home_address = nullptr;
    EmailField* email = nullptr;
    MaskedField* phone = nullptr;
    TextBox* skills = nullptr;

    // Adds the eight values as shown under their field names, in column order (the masked
    // fields' and the skills box's content, without a text box's own closing line break).
    void collect_into(EmployeeRecord& record) const;
};

} // namespace qm::gui
