// Fuzz target: any input either decodes or is unreadable with a reason, and whatever decodes
// re-encodes to a stream that decodes to the same RecordSet and re-encodes to the same bytes;
// the compact rows of the input give the same records and the same bytes again.

#include "core/codec/record_file.h"
#include "support/core/record_set_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qm::record_file;
    const auto first = decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!first.records) {
        if (first.reason.empty()) {
            std::fprintf(stderr, "an unreadable input without a reason\n");
            std::abort();
        }
        return 0;
    }
    const std::string again = encode(*first.records);
    const auto second = decode(again);
    if (!second.records) {
        std::fprintf(stderr, "the re-encoded stream is unreadable: %s\n", second.reason.c_str());
        std::abort();
    }
    if (!(*second.records == *first.records)) {
        std::fprintf(stderr, "the re-encoded stream decodes to other records\n");
        std::abort();
    }
    if (encode(*second.records) != again) {
        std::fprintf(stderr, "encoding the same records twice gave different bytes\n");
        std::abort();
    }
    const auto rows = decode_rows(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!rows.rows || !(rows.rows->to_record_set() == *first.records)) {
        std::fprintf(stderr, "the rows of the input are not its records\n");
        std::abort();
    }
    if (encode_rows(*rows.rows) != again) {
        std::fprintf(stderr, "encoding the rows gave other bytes than encoding the records\n");
        std::abort();
    }
    return 0;
}
