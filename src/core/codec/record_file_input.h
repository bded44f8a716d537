#pragma once

// What the record-file reader reads from and how it fails: the window over an input read a
// piece at a time, and the reasons an input is unreadable.

#include "core/codec/record_file.h"
#include "core/rows/pod_array.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace qm::record_file::detail {

// Any reason an input cannot be read; caught once in decode_rows().
struct Unreadable {
    std::string reason;
};

// Throws Unreadable with the printf-style formatted reason.
[[noreturn]] void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The bytes of an input that is read a piece at a time, as the reader comes to them: a window
// over the input that moves forward only. Every byte before the offset last asked for is never
// looked at again.
class InputWindow {
public:
    // The bytes from `offset` on, at least `need` of them unless the input ends first, and as
    // many more as the window holds. The view lasts until the next call. Before the window
    // grows it asks the limit it was given; it throws Unreadable when the input cannot be read.
    virtual std::string_view from(std::size_t offset, std::size_t need) = 0;
    // The memory the window holds.
    virtual std::size_t bytes() const = 0;
    virtual void set_limit(GrowthLimit* limit) = 0;

protected:
    ~InputWindow() = default;
};

// decode_rows of an input of `size` bytes read through the window. What the window holds counts
// against the reading budget like everything else the reader holds.
RowsResult decode_rows(std::size_t size, InputWindow& window);

// decode_rows within another budget than reading_budget of the input's size, for tests that show
// on small inputs the decisions the reader takes on large ones, where the fixed allowance of the
// budget no longer counts.
RowsResult decode_rows(std::string_view bytes, std::size_t budget);

// read_rows with a window that reads `window_bytes` at a time (a megabyte for read_rows), so
// that tests can move the window's edges across every opcode of small files.
RowsResult read_rows(const std::string& path, std::size_t window_bytes);

} // namespace qm::record_file::detail
