#pragma once

// What the program makes sure of about its own process before it does anything else.

namespace qm::process_start {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed. Otherwise the next
// file opened (a settings file, the display's connection, the database) would take its number,
// and the console trace would be written into that file.
void fill_closed_standard_descriptors();

// Turns core dumps off for the rest of the run, so a crash leaves no copy of the memory with
// its passwords and SSNs on disk. It also keeps other processes of the same user from reading
// the process's memory through a debugger.
void disable_core_dumps();

} // namespace qm::process_start
