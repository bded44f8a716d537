#pragma once

// Export: writes rows of the record list to a record file the user names.

#include "core/rows/row_subset.h"

class QWidget;

namespace qm::gui {

class Dialogs;

// Asks for the save location and writes the rows there, in their order and under their keys,
// through the record-file writer: a file that was there before changes only once every byte
// of the new one is on disk. The chooser starts in the folder of the last export, else the
// home folder. Returns true when the file was written, and then remembers its folder as that
// of the last export; on any failure prints "Could Not Save File. Try Again." and returns false,
// after a line naming the employee and field when a value is not UTF-8 text.
bool export_file(QWidget* parent, Dialogs& dialogs, const RowSubset& rows);

} // namespace qm::gui
