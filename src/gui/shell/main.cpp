#include "core/system/process_start.h"
#include "gui/shell/app.h"

int main(int argc, char** argv) {
    // First of all, before anything opens a file.
    qm::process_start::fill_closed_standard_descriptors();
    qm::process_start::disable_core_dumps();
    return qm::gui::run_program(argc, argv);
}
