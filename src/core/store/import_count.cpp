/*
 * Builds the progress text from stored and total, naming failures only when there are some.
 */
#include "core/store/import_count.h"

namespace qm {

std::string ImportCount::summary() const {
    std::string text =
        "Saved " + std::to_string(stored) + " of " + std::to_string(total) + " Records";
    if (failed > 0)
        text += ", " + std::to_string(failed) + " failed";
    return text;
}

} // namespace qm
