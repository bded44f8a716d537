// quillmere-records: prints a record file's RecordSet as JSON, or writes one from JSON.

#include "records_command_line.h"
#include "records_json.h"
#include "records_streams.h"

#include "core/system/process_start.h"

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

namespace {

using namespace qm::tools;

int fail(const std::string& message) {
    std::cerr << kProgram << ": " << message << '\n';
    return kFailed;
}

// One pair per line, so that a large file stays readable and greppable. The rows are final
// only once the file's stream has ended (a later opcode may still change a record placed
// before), so they are written after the read, each as it is reached.
int dump(const std::string& file) {
    const auto result = read_records(file);
    if (!result.rows)
        return fail("unreadable: " + result.reason);
    const qm::RecordRows& rows = *result.rows;
    JsonWriter out(stdout);
    out.raw("[");
    for (std::size_t row = 0; row < rows.size(); ++row) {
        out.raw(row == 0 ? "\n  " : ",\n  ");
        out.row(rows, row);
    }
    out.raw(rows.empty() ? "]\n" : "\n]\n");
    if (!out.flush())
        return fail("cannot write to standard output");
    return kDone;
}

// The target is written only once the whole input has been read and found to be a RecordSet;
// a file takes the new content only once all of it is on disk.
int write(const std::string& file) {
    const RecordTarget target(file);
    if (!target.refusal().empty())
        return fail(target.refusal());
    const std::string input((std::istreambuf_iterator<char>(std::cin)),
                            std::istreambuf_iterator<char>());
    Json json;
    try {
        json = Json::parse(input);
    } catch (const Json::parse_error& e) {
        return fail(std::string("standard input is not valid JSON: ") + e.what());
    }
    std::string error;
    const auto records = records_from_json(json, error);
    if (!records)
        return fail("standard input is not a record set: " + error);
    if (!target.write(*records, error))
        return fail(error);
    return kDone;
}

} // namespace

int main(int argc, char** argv) {
    // The records it reads and writes hold passwords and SSNs: no core file may keep them.
    qm::process_start::disable_core_dumps();
    const CommandLine line = read_command_line(argc, argv);
    switch (line.action) {
    case CommandLine::Action::help:
        std::cout << help_text(line.command) << std::flush;
        break;
    case CommandLine::Action::version:
        std::cout << version_text() << std::flush;
        break;
    case CommandLine::Action::misuse:
        std::cerr << misuse_text(line);
        return kMisused;
    case CommandLine::Action::run:
        return line.command == Command::dump ? dump(line.file) : write(line.file);
    }
    return std::cout ? kDone : fail("cannot write to standard output");
}
