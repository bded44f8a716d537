#pragma once

// A second reader of record files, written for the tests straight from the format's opcode
// table: one opcode at a time, every object a value of its own, the memo a plain ordered map,
// no shortcut and no limit of its own. It is slow on purpose and exists to be compared with the
// program's reader, which is built for speed and bounded memory.

#include "core/rows/employee_record.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qm::test {

struct LiteralResult {
    enum class Outcome {
        Readable,
        Unreadable,
        // Readable by the format's rules, but its records would hold more than the caller's
        // limit; the program's reader refuses such files for the memory they would take.
        TooLarge,
    };
    Outcome outcome = Outcome::Unreadable;
    RecordSet records;
    // Why the file is unreadable, for failure messages.
    std::string why;
};

// Reads the bytes as the format describes. `record_bytes_limit` bounds the bytes of text (field
// names and values, each copy counted) that the records may hold.
LiteralResult literal_decode(std::string_view bytes, std::size_t record_bytes_limit);

// Whether the program's reader refused for the memory the input would take rather than for
// what the bytes hold: then the literal reading has nothing to be compared with.
bool refused_for_memory(const std::string& reason);

// How the program's reader and the literal reading part on the bytes, or nothing when they
// agree: both find the bytes unreadable, or both read the same records, or the program refused
// them for the memory they would take.
std::optional<std::string> reading_disagreement(std::string_view bytes);

// A random stream of 1 to 3 streams that store in the memo and refer to it at every turn: by
// 0x94, 0x71 and 0x72 at indices within, next to and far beyond those in use, references to
// set and unset indices, maps reached through references, keys set twice. About half of them
// are readable.
std::string memo_heavy_stream(std::uint64_t seed);

} // namespace qm::test
