#pragma once

// Export: writes rows of the record list to a record file the user names.

#include "core/employee_record.h"

class QWidget;

namespace qm::gui {

struct AppContext;

// Asks for the save location and writes `records` there. Returns true when the file was
// written; on any failure prints "Could Not Save File. Try Again." and returns false, after a
// line naming the employee and field when a value is not UTF-8 text.
bool export_file(QWidget* parent, AppContext& context, const RecordSet& records);

} // namespace qm::gui
