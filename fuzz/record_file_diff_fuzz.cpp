// Fuzz target: the reader and a literal reading of the format, written for the tests from its
// opcode table alone, agree on every input: both find it unreadable, or both read the same
// records. Inputs the reader refuses for the memory they would take are not compared.

#include "support/literal_record_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto disagreement = qm::test::reading_disagreement(bytes)) {
        std::fprintf(stderr, "the reader and the format part: %s\n", disagreement->c_str());
        std::abort();
    }
    return 0;
}
