#pragma once

// The tool's files as a command line names them: `-` for standard input or output, pipes and
// devices read or written as streams, and regular files through the codec's own file reading
// and writing.

#include "core/codec/record_file.h"
#include "core/rows/employee_record.h"

#include <cstddef>
#include <string>

namespace qm::tools {

// The most dump reads from a stream. A regular file is read by its size, within the codec's
// budget for that size; a stream has no size to go by, and this bound keeps an endless or
// huge one from taking all memory. It holds some 1.5 million exported rows.
inline constexpr std::size_t kStreamLimit = std::size_t{256} << 20;

// FILE's rows as dump reads them: standard input for "-", a pipe or a device as a stream of at
// most kStreamLimit bytes (waiting for a named pipe's writer, as any reader does), anything
// else as the codec reads a file.
record_file::RowsResult read_records(const std::string& file);

// Where write puts the file: on standard output (for "-", or a name of standard output itself,
// such as /dev/stdout), into another pipe or device as a stream, or in place of a file.
class RecordTarget {
public:
    explicit RecordTarget(const std::string& file);

    // Why the target cannot take a record file, or empty: standard output is a terminal.
    // Known before the input is read.
    const std::string& refusal() const { return m_refusal; }
    // Writes the records' bytes; false with the reason in error.
    bool write(const RecordSet& records, std::string& error) const;

private:
    enum class Kind { standard_output, stream, file };

    bool write_stream(const RecordSet& records, std::string& error) const;

    std::string m_file;
    Kind m_kind = Kind::file;
    std::string m_refusal;
};

} // namespace qm::tools
