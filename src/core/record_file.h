#pragma once

// Record files: the byte stream that carries one RecordSet between installations.

#include "core/employee_record.h"

#include <optional>
#include <string>
#include <string_view>

namespace qm::record_file {

// The opcodes of the stream; every other byte value in opcode position makes a file unreadable.
enum Opcode : unsigned char {
    kProto = 0x80,     // 1 byte: version
    kFrame = 0x95,     // 8 bytes: length of the frame that follows
    kEmptyMap = 0x7D,  // push a new empty map
    kMemoize = 0x94,   // memo[number of memo entries] = top
    kPut = 0x71,       // 1 byte: memo index
    kLongPut = 0x72,   // 4 bytes: memo index
    kGet = 0x68,       // 1 byte: memo index
    kLongGet = 0x6A,   // 4 bytes: memo index
    kMark = 0x28,      // push a mark
    kSetItems = 0x75,  // pairs above the last mark go into the map below it
    kSetItem = 0x73,   // one key and value go into the map below them
    kInt1 = 0x4B,      // 1 byte unsigned
    kInt2 = 0x4D,      // 2 bytes unsigned
    kInt4 = 0x4A,      // 4 bytes signed
    kLong = 0x8A,      // 1 byte n, then n bytes of two's complement
    kShortText = 0x8C, // 1 byte n, then n bytes of UTF-8
    kText = 0x58,      // 4 bytes n, then n bytes of UTF-8
    kNone = 0x4E,      // the empty marker
    kStop = 0x2E,      // end of stream
};

// The version the writer puts in the header; the reader accepts 0 up to kHighestVersion.
inline constexpr unsigned char kVersion = 4;
inline constexpr unsigned char kHighestVersion = 5;

// A frame is closed at the first object boundary once its content reaches this size, and a text
// of at least this many bytes is written outside frames.
inline constexpr std::size_t kFrameTarget = 65536;

// Maps of more entries than this are written in several batches.
inline constexpr std::size_t kBatchSize = 1000;

// What reading gives: the RecordSet, or no records and the reason the input is unreadable.
struct DecodeResult {
    std::optional<RecordSet> records;
    std::string reason;
};

// The bytes of one stream holding the RecordSet. Texts are expected to be UTF-8; a text of
// 4 GiB or more throws std::length_error.
std::string encode(const RecordSet& records);

// The RecordSet of the first complete stream in the bytes, or why they are unreadable.
DecodeResult decode(std::string_view bytes);

// As decode, on a file's content; a file that cannot be opened is unreadable.
DecodeResult read_file(const std::string& path);

// Replaces the file's content with encode(records); on failure fills error when given.
bool write_file(const std::string& path, const RecordSet& records, std::string* error);

} // namespace qm::record_file
