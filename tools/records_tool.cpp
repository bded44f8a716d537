// quillmere-records: prints a record file's RecordSet as JSON, or writes one from JSON.

#include "core/record_file.h"
#include "records_json.h"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

constexpr const char* kUsage = "usage: quillmere-records dump FILE\n"
                               "       quillmere-records write FILE < records.json\n"
                               "dump prints the file's records as JSON: an array of [key, record]\n"
                               "pairs in the file's order; write reads that JSON from standard\n"
                               "input and writes FILE. On any error FILE is left untouched.\n";

int fail(const std::string& message) {
    std::cerr << "quillmere-records: " << message << '\n';
    return 1;
}

// One pair per line, so that a large file stays readable and greppable. The rows are final
// only once the file's stream has ended (a later opcode may still change a record placed
// before), so they are written after the read, each as it is reached.
int dump(const std::string& path) {
    const auto result = qm::record_file::read_rows(path);
    if (!result.rows) {
        std::cerr << "unreadable: " << result.reason << '\n';
        return 1;
    }
    const qm::RecordRows& rows = *result.rows;
    qm::tools::JsonWriter out(stdout);
    out.raw("[");
    for (std::size_t row = 0; row < rows.size(); ++row) {
        out.raw(row == 0 ? "\n  " : ",\n  ");
        out.row(rows, row);
    }
    out.raw(rows.empty() ? "]\n" : "\n]\n");
    if (!out.flush())
        return fail("cannot write to standard output");
    return 0;
}

// FILE is written only once the whole input has been read and found to be a RecordSet, and
// write_file puts the new content in its place only once all of it is on disk.
int write(const std::string& path) {
    const std::string input((std::istreambuf_iterator<char>(std::cin)),
                            std::istreambuf_iterator<char>());
    qm::tools::Json json;
    try {
        json = qm::tools::Json::parse(input);
    } catch (const qm::tools::Json::parse_error& e) {
        return fail(std::string("standard input is not valid JSON: ") + e.what());
    }
    std::string error;
    const auto records = qm::tools::records_from_json(json, error);
    if (!records)
        return fail("standard input is not a record set: " + error);
    if (!qm::record_file::write_file(path, *records, &error))
        return fail(error);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (argc == 3 && std::string_view(argv[1]) == "dump")
        return dump(argv[2]);
    if (argc == 3 && std::string_view(argv[1]) == "write")
        return write(argv[2]);
    std::cerr << kUsage;
    return 2;
}
