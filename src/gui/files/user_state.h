#pragma once

// What the program remembers between runs for its user: the folder of the last export. It is
// kept in a state file of the program's own under $XDG_STATE_HOME/quillmere (else
// ~/.local/state/quillmere), apart from the settings file, which is the user's to write.

#include <QString>

namespace qm::gui::user_state {

// The folder the state files live in.
QString folder();

// The remembered folder of the last export, when one is remembered and is still a folder;
// otherwise empty.
QString last_export_folder();

// Remembers `exported_to` as the folder of the last export. The state file and its folders
// are the user's alone. False when it cannot be written; what was remembered before stays.
bool remember_export_folder(const QString& exported_to);

// Removes the temporary files that writes of runs since gone left in the state folder and in
// the folder of the last export (see private_files::replace_file).
void remove_leftovers();

} // namespace qm::gui::user_state
