#pragma once

// A record file's records as a RecordSet, for the tests, benchmarks and fuzz targets that
// compare what was read with a RecordSet; the program reads compact rows.

#include "core/codec/record_file.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qm::record_file {

// The RecordSet, or no records and the reason the input is unreadable.
struct DecodeResult {
    std::optional<RecordSet> records;
    std::string reason;
};

inline DecodeResult to_record_set(RowsResult read) {
    if (!read.rows)
        return {std::nullopt, std::move(read.reason)};
    return {read.rows->to_record_set(), {}};
}

inline DecodeResult decode(std::string_view bytes) {
    return to_record_set(decode_rows(bytes));
}

inline DecodeResult read_file(const std::string& path) {
    return to_record_set(read_rows(path));
}

} // namespace qm::record_file
