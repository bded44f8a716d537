// Fuzz target: read_rows and read_file of a real file holding the input agree with decoding
// the same bytes in memory, row for row or reason for reason, and so does a read through a
// window of a few bytes, whose edges fall inside opcodes, arguments and texts.

#include "core/codec/record_file.h"
#include "core/codec/record_file_input.h"
#include "support/core/record_set_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

[[noreturn]] void fault(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// One file of this process's own, written afresh for each input.
const std::string& file_path() {
    static const std::string path = [] {
        char name[] = "/tmp/quillmere-read-fuzz-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0)
            fault("cannot make the input file");
        ::close(fd);
        return std::string(name);
    }();
    static const bool removed_at_exit = std::atexit([] { ::unlink(path.c_str()); }) == 0;
    (void)removed_at_exit;
    return path;
}

void put(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(file_path().c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        fault("cannot write the input file");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qm::record_file;
    put(data, size);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const RowsResult in_memory = decode_rows(bytes);
    const RowsResult from_file = read_rows(file_path());
    if (in_memory.rows.has_value() != from_file.rows.has_value() ||
        in_memory.reason != from_file.reason)
        fault("reading the file and decoding its bytes disagree");
    if (in_memory.rows && !(*in_memory.rows == *from_file.rows))
        fault("reading the file gave other rows");
    if (from_file.peak_bytes > reading_budget(size))
        fault("the reader held more than its budget");

    const std::size_t window = 1 + size % 13;
    const RowsResult small = detail::read_rows(file_path(), window);
    if (small.rows.has_value() != in_memory.rows.has_value() || small.reason != in_memory.reason)
        fault("reading the file through a small window and decoding its bytes disagree");
    if (small.rows && !(*small.rows == *in_memory.rows))
        fault("reading the file through a small window gave other rows");

    const DecodeResult records = read_file(file_path());
    const DecodeResult expected = decode(bytes);
    if (records.records.has_value() != expected.records.has_value() ||
        records.reason != expected.reason)
        fault("read_file and decode disagree");
    if (records.records && !(*records.records == *expected.records))
        fault("read_file gave other records");
    if (records.records && from_file.rows && !(from_file.rows->to_record_set() == *records.records))
        fault("the rows and the RecordSet of one file differ");
    return 0;
}
