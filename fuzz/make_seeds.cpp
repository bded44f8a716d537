// Writes the fuzz targets' seed corpus into the folder given: streams made by the encoder, and
// streams written by hand with every opcode the reader takes, every version it accepts, memo
// stores by 0x94, 0x71 and 0x72, long memo references, and opcodes in and out of frames; and
// random streams heavy with memo stores and references.
// Fails when a hand-written stream is unreadable or the seeds leave an opcode out.

#include "core/codec/record_file.h"
#include "support/literal_record_file.h"
#include "support/realistic_rows.h"
#include "support/record_file_bytes.h"

#include <cstdio>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

using qm::test::Bytes;
using qm::test::hex;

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

// One record {"a": None} under key 0, with the version given, unframed.
std::string versioned(unsigned version) {
    return hex("80").le(version, 1).hex("7D 94 4B 00 7D 94").text("a").hex("4E 73 73 2E").str();
}

// A record whose stores go by 0x71 and 0x72 and whose values take every integer opcode.
std::string explicit_stores() {
    return hex("80 02 7D 71 00 28 4B 00 7D 72")
        .le(1, 4)
        .hex("28 8C 02")
        .raw("id")
        .hex("71 02 4D 34 12")
        .hex("8C 01")
        .raw("n")
        .hex("72")
        .le(3, 4)
        .hex("4A FE FF FF FF")
        .hex("8C 01")
        .raw("w")
        .hex("94 8A 09 FF FF FF FF FF FF FF FF FF")
        .hex("8C 01")
        .raw("z")
        .hex("94 8A 00")
        .hex("8C 01")
        .raw("t")
        .hex("94 58")
        .le(3, 4)
        .raw("\xC3\xA9!")
        .hex("94 75 4B 01 68 01 4B 02 6A")
        .le(1, 4)
        .hex("75 2E")
        .str();
}

// More than 256 memo entries, so that references take 0x6A; a record of more fields than a
// record is kept with; a store at a far index, and a reference to it; a frame around the first
// part of the stream, the rest outside frames.
std::string long_references() {
    Bytes inner = hex("7D 94 28 4D 00 00 7D 94 28");
    for (unsigned i = 0; i < 300; ++i)
        inner.text("f" + std::to_string(i)).text("v" + std::to_string(i));
    inner.hex("75");
    // Name and value of the last field are memo entries 600 and 601.
    Bytes outside = hex("4D 01 00 7D 94 6A").le(600, 4).hex("6A").le(601, 4).hex("73 72");
    outside.le(100000, 4).hex("4D 02 00 6A").le(100000, 4).hex("75 2E");
    return hex("80 04").frame(inner).append(outside).str();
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

    const std::vector<std::string> encoded = {
        encode({}),
        encode(one),
        encode(rows(3)),
        encode(odd),
        encode(one) + encode(rows(2)),
        encode(rows(1001)),
        encode(long_text),
    };
    std::vector<std::string> by_hand = {
        explicit_stores(),
        long_references(),
        // No header; a stream after the first, then a lone header.
        hex("7D 2E 80 04 7D 94 4B 01 4E 73 2E 80 04").str(),
        // An empty frame, a frame that holds the whole stream but its end.
        hex("80 04").frame({}).frame(hex("7D 94 4B 00 7D 94")).hex("73 2E").str(),
    };
    for (unsigned version = 0; version <= qm::record_file::kHighestVersion; ++version)
        by_hand.push_back(versioned(version));

    // Every opcode the reader takes stands in some hand-written stream, and each is readable.
    std::set<unsigned> seen;
    for (const std::string& s : by_hand) {
        const auto read = qm::record_file::decode_rows(s);
        if (!read.rows) {
            std::fprintf(stderr, "a hand-written seed is unreadable: %s\n", read.reason.c_str());
            return 1;
        }
        for (const auto& token : qm::test::scan(s))
            seen.insert(token.op);
    }
    for (unsigned op : {0x80, 0x95, 0x7D, 0x94, 0x71, 0x72, 0x68, 0x6A, 0x28, 0x75, 0x73, 0x4B,
                        0x4D, 0x4A, 0x8A, 0x8C, 0x58, 0x4E, 0x2E})
        if (!seen.count(op)) {
            std::fprintf(stderr, "no hand-written seed holds opcode 0x%02X\n", op);
            return 1;
        }

    std::vector<std::string> seeds = encoded;
    seeds.insert(seeds.end(), by_hand.begin(), by_hand.end());
    // Streams that store in the memo at explicit indices and refer to them, readable or not.
    for (std::uint64_t seed = 0; seed < 32; ++seed)
        seeds.push_back(qm::test::memo_heavy_stream(seed));
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = std::string(argv[1]) + "/seed-" + std::to_string(i) + ".dat";
        if (!write(path, seeds[i])) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
