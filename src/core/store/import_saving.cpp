/*
 * Each pass builds a record, inserts it through a store object of its own, counts the outcome and
 * reports it before looking for a signal, so stored plus failed equals done.
 */
#include "core/store/import_saving.h"

#include "core/trace/console.h"

namespace qm {

namespace {

void count(ImportCount& counted, bool stored) {
    ++counted.done;
    if (stored)
        ++counted.stored;
    else
        ++counted.failed;
}

} // namespace

ImportCount save_import(std::size_t total, const std::function<EmployeeRecord(std::size_t)>& record,
                        std::string_view line, const ImportSteps& steps) {
    ImportCount counted{total};
    for (std::size_t i = 0; i < total; ++i) {
        const EmployeeRecord saved = record(i);
        auto store = steps.open_store();
        const Outcome outcome = store ? store->insert(saved) : Outcome::DatabaseFailed;
        // DatabaseFailed from an open store is no reason to stop: that record counts as failed and
        // the next one is tried.
        if (!store || outcome == Outcome::MissingField) {
            count(counted, false);
            steps.after_record(counted, false);
            break;
        }
        store.reset();
        trace({line, describe(saved)});
        const bool stored = outcome == Outcome::Done;
        count(counted, stored);
        const bool go_on = steps.after_record(counted, stored);
        if (steps.signal_pending() || !go_on)
            break;
    }
    return counted;
}

} // namespace qm
