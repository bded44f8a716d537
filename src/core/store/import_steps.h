#pragma once

// ImportSteps: what the saving of an import calls on, the store and the user's and the
// system's say in stopping it.

#include "core/store/database.h"
#include "core/store/import_count.h"

#include <functional>
#include <memory>

namespace qm {

// What saving an import calls on.
struct ImportSteps {
    // A fresh store object for one record, or null when none can be opened.
    std::function<std::unique_ptr<Database>()> open_store;
    // After each record, stored or not, with the count so far; false once the user has asked
    // the saving to stop (a progress dialog's Cancel).
    std::function<bool(const ImportCount& count, bool stored)> after_record;
    // Whether a signal that ends the program has arrived: the saving stops after the record in
    // hand, since the event loop that would end the program does not run meanwhile.
    std::function<bool()> signal_pending;
};

} // namespace qm
