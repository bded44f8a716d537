#pragma once

// A start the program refuses, as the user meets it.

#include <string_view>

namespace qm::gui {

class Dialogs;

// Whether the platform shows windows to a person: not the offscreen or minimal ones.
bool shows_windows();

// Writes the one line saying why the start is refused to the console trace and to standard
// error, both escaped alike, and shows it in an error box through `dialogs` unless that is null
// (no one would see the box).
void report_refused_start(std::string_view why, Dialogs* dialogs);

} // namespace qm::gui
