#pragma once

// Saving an import: records added to the store one at a time, each through a store object of
// its own, counted as they go, and stopped between records by the user or by a signal.

#include "core/rows/employee_record.h"
#include "core/store/database.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qm {

// How many records of an import were saved so far, of how many, and how many failed.
struct ImportCount {
    std::size_t total = 0;
    std::size_t done = 0;
    std::size_t stored = 0;
    std::size_t failed = 0;

    // "Saved 3 of 5 Records", with ", 2 failed" after it when any failed.
    std::string summary() const;
};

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

// Adds `total` records to the store in order, the i-th being `record(i)`, under their own
// identifiers, tracing `line` with each record the store took or refused. A store that cannot
// be opened, or a record that lacks a field, stops the saving: the records before it stay
// stored, and the one it stopped at counts as failed. Otherwise the saving stops after a
// record when `after_record` says so or a signal is pending. Returns the count at the end.
ImportCount save_import(std::size_t total, const std::function<EmployeeRecord(std::size_t)>& record,
                        std::string_view line, const ImportSteps& steps);

} // namespace qm
