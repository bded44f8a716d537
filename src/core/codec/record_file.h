#pragma once

// Record files: the byte stream that carries one RecordSet between installations.

#include "core/rows/employee_record.h"
#include "core/rows/record_rows.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qm::record_file {

// The opcodes of the stream; every other byte value in opcode position makes a file unreadable.
enum Opcode : unsigned char {
    kHeader = 0x80,       // 1 byte: version
    kFrameHeader = 0x95,  // 8 bytes: length of the frame that follows
    kNewMap = 0x7D,       // push a new empty map
    kMemoStore = 0x94,    // memo[number of memo entries] = top
    kMemoStoreAt1 = 0x71, // 1 byte: memo index; memo[index] = top
    kMemoStoreAt4 = 0x72, // 4 bytes: memo index; memo[index] = top
    kMemoRef1 = 0x68,     // 1 byte: memo index; push memo[index]
    kMemoRef4 = 0x6A,     // 4 bytes: memo index; push memo[index]
    kMark = 0x28,         // push a mark
    kPutPairs = 0x75,     // pairs above the last mark go into the map below it
    kPutPair = 0x73,      // one key and value go into the map below them
    kUInt8 = 0x4B,        // 1 byte unsigned
    kUInt16 = 0x4D,       // 2 bytes unsigned
    kInt32 = 0x4A,        // 4 bytes signed
    kIntN = 0x8A,         // 1 byte n, then n bytes of two's complement
    kText8 = 0x8C,        // 1 byte n, then n bytes of UTF-8
    kText32 = 0x58,       // 4 bytes n, then n bytes of UTF-8
    kEmpty = 0x4E,        // the empty marker
    kEnd = 0x2E,          // end of stream
};

// The version the writer puts in the header; the reader accepts 0 up to kHighestVersion.
inline constexpr unsigned char kVersion = 4;
inline constexpr unsigned char kHighestVersion = 5;

// A frame is closed at the first object boundary once its content reaches this size, and a text
// of at least this many bytes is written outside frames.
inline constexpr std::size_t kFrameTarget = 65536;

// Maps of more entries than this are written in several batches.
inline constexpr std::size_t kBatchSize = 1000;

// What reading gives: the records as compact rows, or no rows and the reason the input is
// unreadable. peak_bytes is the most memory the reader held at once, as it
// counts it (the input itself left out); it never exceeds reading_budget of the input's size.
struct RowsResult {
    std::optional<RecordRows> rows;
    std::string reason;
    std::size_t peak_bytes = 0;
};

// The most memory a read of an input of `size` bytes may hold, whatever the input holds: a
// fixed allowance and a multiple of the size. The writer's own files need far less.
std::size_t reading_budget(std::size_t size);

// The most the records of an input of `size` bytes may take, each counted as a RecordSet entry
// with its own copy of every text: memo references let a small input name a large text or
// record many times, and every user of the rows that copies them would pay for each.
std::size_t expansion_budget(std::size_t size);

// The bytes of one stream holding the records. Texts are expected to be UTF-8; a text of
// 4 GiB or more throws std::length_error. Rows whose keys are distinct encode exactly as the
// RecordSet of the same entries.
std::string encode(const RecordSet& records);
std::string encode_rows(const RecordRows& rows);
// Only the given rows, in the order given.
std::string encode_rows(const RecordRows& rows, std::span<const std::size_t> which);

// The same bytes handed to a sink in turns as they are made, so that the stream is never held
// whole; an exception from the sink ends the encoding.
using ByteSink = std::function<void(std::string_view)>;
void encode_to(const RecordSet& records, const ByteSink& sink);
void encode_rows_to(const RecordRows& rows, const ByteSink& sink);
void encode_rows_to(const RecordRows& rows, std::span<const std::size_t> which,
                    const ByteSink& sink);

// The records of the first complete stream in the bytes, or why they are unreadable.
RowsResult decode_rows(std::string_view bytes);

// As decode_rows, on a file's content. The file must be a regular file: a pipe, a device or a
// socket is refused without waiting for it, and a file that cannot be opened is unreadable.
// What the file holds beyond the size it had when it was opened is not read.
RowsResult read_rows(const std::string& path);

// Replaces the file's content with the encoded records. The bytes go to a new file in the same
// folder as they are encoded, and that file takes the file's place only once all of them are
// on disk, so a failure leaves an earlier file as it was and no new file behind; error is then
// filled when given.
bool write_file(const std::string& path, const RecordSet& records, std::string* error);
bool write_rows(const std::string& path, const RecordRows& rows, std::string* error);
// Only the given rows, in the order given.
bool write_rows(const std::string& path, const RecordRows& rows, std::span<const std::size_t> which,
                std::string* error);

} // namespace qm::record_file
