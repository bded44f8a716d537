// Writes the fuzz target's seed corpus into the folder given: streams made by the encoder.

#include "core/record_file.h"
#include "support/realistic_rows.h"

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

// Rows with empty values and short texts every few rows, so that even the small seeds hold
// empty markers and memo references to values.
qm::RecordSet rows(std::size_t count) {
    return qm::test::realistic_rows(count, 3);
}

bool write(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: record_file_seeds FOLDER\n");
        return 2;
    }
    using qm::record_file::encode;
    const qm::RecordSet one = rows(1);

    qm::RecordSet odd;
    odd.set(-5, {{"employee_name", std::string("Zo\xC3\xAB \xE5\xB1\xB1")},
                 {"employee_id", std::numeric_limits<std::int64_t>::min()}});
    odd.set(std::numeric_limits<std::int64_t>::max(),
            {{"skills", std::string("\xC3\xA9")}, {"x", std::int64_t{-2147483649}}});
    odd.set(70000, {});

    qm::RecordSet long_text = rows(2);
    long_text.find(1)->set("skills", std::string(70000, 's'));

    const std::vector<std::string> seeds = {
        encode({}),
        encode(one),
        encode(rows(3)),
        encode(odd),
        encode(one) + encode(rows(2)),
        encode(rows(1001)),
        encode(long_text),
    };
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = std::string(argv[1]) + "/seed-" + std::to_string(i) + ".dat";
        if (!write(path, seeds[i])) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
