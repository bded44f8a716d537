#include "records_json.h"

#include <limits>

namespace qm::tools {
namespace {

// An integer of the JSON that fits in 64 signed bits; 1.0 and true are not integers.
std::optional<std::int64_t> integer_of(const Json& j) {
    if (j.is_number_integer() && !j.is_number_unsigned())
        return j.get<std::int64_t>();
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(u);
    }
    return std::nullopt;
}

} // namespace

Json to_json(const EmployeeRecord& record) {
    Json object = Json::object();
    for (const auto& [name, value] : record) {
        if (const auto* i = std::get_if<std::int64_t>(&value))
            object[name] = *i;
        else if (const auto* s = std::get_if<std::string>(&value))
            object[name] = *s;
        else
            object[name] = nullptr;
    }
    return object;
}

std::optional<RecordSet> records_from_json(const Json& json, std::string& error) {
    if (!json.is_array()) {
        error = "the JSON is not an array of [key, record] pairs";
        return std::nullopt;
    }
    RecordSet records;
    records.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        const Json& pair = json[i];
        const std::string where = "element " + std::to_string(i);
        if (!pair.is_array() || pair.size() != 2) {
            error = where + " is not a [key, record] pair";
            return std::nullopt;
        }
        const auto key = integer_of(pair[0]);
        if (!key) {
            error = "the key of " + where + " is not an integer of at most 64 bits";
            return std::nullopt;
        }
        if (!pair[1].is_object()) {
            error = "the record of " + where + " is not a JSON object";
            return std::nullopt;
        }
        EmployeeRecord record;
        for (const auto& [name, value] : pair[1].items()) {
            if (value.is_null()) {
                record.set(name, Value{});
            } else if (value.is_string()) {
                record.set(name, value.get<std::string>());
            } else if (auto number = integer_of(value)) {
                record.set(name, *number);
            } else {
                error = "the field \"" + name + "\" of " + where +
                        " is not null, an integer of at most 64 bits or a text";
                return std::nullopt;
            }
        }
        records.set(*key, std::move(record));
    }
    return records;
}

} // namespace qm::tools
