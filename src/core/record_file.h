#pragma once

// Record files: the byte stream that carries one RecordSet between installations.

#include "core/employee_record.h"

#include <optional>
#include <string>
#include <string_view>

namespace qm::record_file {

// What reading gives: the RecordSet, or no records and the reason the input is unreadable.
struct DecodeResult {
    std::optional<RecordSet> records;
    std::string reason;
};

// The bytes of one stream holding the RecordSet.
std::string encode(const RecordSet& records);

// The RecordSet of the first complete stream in the bytes, or why they are unreadable.
DecodeResult decode(std::string_view bytes);

// As decode, on a file's content; a file that cannot be opened is unreadable.
DecodeResult read_file(const std::string& path);

// Replaces the file's content with encode(records); on failure fills error when given.
bool write_file(const std::string& path, const RecordSet& records, std::string* error);

} // namespace qm::record_file
