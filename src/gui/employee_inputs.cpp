/*
 * Turns the widgets of a form into UTF-8 text fields of a record, without validating them.
 */
#include "gui/employee_inputs.h"

#include "gui/masked_field.h"

#include <QLineEdit>

namespace qm::gui {

// The pointers are used unchecked, so all eight must be set; an empty line edit still sets its
// field.
void EmployeeInputs::collect_into(EmployeeRecord& record) const {
    record.set("employee_name", name->text().toStdString());
    record.set("password", password->text().toStdString());
    record.set("position", position->text().toStdString());
    record.set("ssn", ssn->content().toStdString());
    record.set("home_address", home_address->text().toStdString());
    record.set("email", email->content().toStdString());
    record.set("phone_number", phone->content().toStdString());
    record.set("skills", skills->content().toStdString());
}

} // namespace qm::gui
