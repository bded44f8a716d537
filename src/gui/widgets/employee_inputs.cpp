/*
 * Treats the eight inputs of an employee form as one group, reading them into a record and
 * watching them for changes made without a key. All eight pointers must be set before either
 * method runs, since neither tests for null.
 */
#include "gui/widgets/employee_inputs.h"

#include "gui/widgets/email_field.h"
#include "gui/widgets/line_entry.h"
#include "gui/widgets/phone_field.h"
#include "gui/widgets/ssn_field.h"
#include "gui/widgets/text_box.h"

namespace qm::gui {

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

// Each connection keeps its own copy of check and ends when context is destroyed.
void EmployeeInputs::on_change_without_key(QObject* context,
                                           const std::function<void()>& check) const {
    // The cast gives the braced list a single element type, without which the loop could not
    // deduce it.
    for (LineEntry* entry :
         {name, password, position, home_address, static_cast<LineEntry*>(email)})
        QObject::connect(entry, &LineEntry::changed_without_key, context, check);
    for (TextBox* box : {static_cast<TextBox*>(ssn), static_cast<TextBox*>(phone), skills})
        QObject::connect(box, &TextBox::changed_without_key, context, check);
}

} // namespace qm::gui
