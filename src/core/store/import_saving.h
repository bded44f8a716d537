#pragma once

// Saving an import: records added to the store one at a time, each through a store object of
// its own, counted as they go, and stopped between records by the user or by a signal.

#include "core/rows/employee_record.h"
#include "core/store/import_count.h"
#include "core/store/import_steps.h"

#include <cstddef>
#include <functional>
#include <string_view>

namespace qm {

// Adds `total` records to the store in order, the i-th being `record(i)`, under their own
// identifiers, tracing `line` with each record the store took or refused. A store that cannot
// be opened, or a record that lacks a field, stops the saving: the records before it stay
// stored, and the one it stopped at counts as failed. Otherwise the saving stops after a
// record when `after_record` says so or a signal is pending. Returns the count at the end.
ImportCount save_import(std::size_t total, const std::function<EmployeeRecord(std::size_t)>& record,
                        std::string_view line, const ImportSteps& steps);

} // namespace qm
