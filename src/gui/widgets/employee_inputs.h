#pragma once

// The eight inputs of an employee form, shared by the Add Data page and the detail dialog.

#include "core/rows/employee_record.h"

#include <functional>

class QObject;

namespace qm::gui {

class EmailField;
class LineEntry;
class PhoneField;
class SsnField;
class TextBox;

struct EmployeeInputs {
    LineEntry* name = nullptr;
    LineEntry* password = nullptr;
    LineEntry* position = nullptr;
    SsnField* ssn = nullptr;
    LineEntry* home_address = nullptr;
    EmailField* email = nullptr;
    PhoneField* phone = nullptr;
    TextBox* skills = nullptr;

    // Adds the eight values as shown under their field names, in column order (the masked
    // fields' and the skills box's content, without a text box's own closing line break).
    void collect_into(EmployeeRecord& record) const;

    // Runs `check` after the user changed any of the inputs without a key (a context-menu
    // action, a middle-click paste, a drop), once the field's own flag follows the change; a
    // key's change is checked by the form's key handlers.
    void on_change_without_key(QObject* context, const std::function<void()>& check) const;
};

} // namespace qm::gui
