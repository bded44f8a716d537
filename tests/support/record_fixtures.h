#pragma once

// Record files and stored rows for the export and import tests.

#include "core/rows/employee_record.h"
#include "support/core/trace_lines.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <string>

namespace qm::test {

class Harness;

// A complete employee record; the password and SSN are unique to the identifier, so a test can
// tell them apart and look for them on the console.
EmployeeRecord employee(std::int64_t id, const std::string& name = {},
                        const std::string& skills = "Filing\nTyping");
std::string password_of(std::int64_t id);

// Writes the codec's stream of `records` to `path`; false when the file could not be written.
bool write_record_file(const QString& path, const RecordSet& records);
QByteArray file_bytes(const QString& path);

// The stored employees' identifiers in ascending order, and the stored rows themselves.
QList<qint64> stored_ids(Harness& h);
RecordSet stored_rows(Harness& h);
// Stores each record with its identifier, quietly.
void store_records(Harness& h, const RecordSet& records);

} // namespace qm::test
