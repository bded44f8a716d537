#include "gui/shell/app.h"

int main(int argc, char** argv) {
    return qm::gui::run_program(argc, argv);
}
