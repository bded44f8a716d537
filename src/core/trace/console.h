#pragma once

// The console trace: every line the program writes to standard output goes through here.

#include "core/rows/employee_record.h"

#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace qm {

// Receives each finished line, without its line break.
using TraceSink = std::function<void(std::string_view)>;

// Writes one line: the parts joined by single spaces.
void trace(std::initializer_list<std::string_view> parts);

// Replaces where lines go (standard output by default) and returns the previous sink.
TraceSink set_trace_sink(TraceSink sink);

// A record in the program's notation, a JSON object as quillmere-records writes it:
// {"employee_id":2,"employee_name":"Ann Lee",...} in field order, never the password.
std::string describe(const EmployeeRecord& record);
// An optional record: the record, or {} when there is none.
std::string describe(const std::optional<EmployeeRecord>& record);
// A RecordSet as [key, record] pairs in order: [[0,{...}],[3,{...}]].
std::string describe(const RecordSet& records);
// Keys as a JSON array: [0,3,5].
std::string describe(std::span<const std::int64_t> keys);

} // namespace qm
