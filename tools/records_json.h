#pragma once

// A RecordSet as JSON: an array of [key, record] pairs in order, each record an object whose
// fields keep their order; an empty value is null, an integer a number, a text a string.

#include "core/employee_record.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace qm::tools {

using Json = nlohmann::ordered_json;

Json to_json(const EmployeeRecord& record);

// The RecordSet the JSON describes, or nullopt with what is wrong in error.
std::optional<RecordSet> records_from_json(const Json& json, std::string& error);

} // namespace qm::tools
