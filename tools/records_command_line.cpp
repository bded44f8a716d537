#include "records_command_line.h"

#include "records_streams.h"

#include <string_view>

#include <getopt.h>

namespace qm::tools {
namespace {

using Action = CommandLine::Action;

// Every command takes these, and so does the program before its command.
constexpr option kOptions[] = {{"help", no_argument, nullptr, 'h'},
                               {"version", no_argument, nullptr, 'V'},
                               {nullptr, 0, nullptr, 0}};

std::string_view name_of(Command command) {
    switch (command) {
    case Command::dump:
        return "dump";
    case Command::write:
        return "write";
    case Command::none:
        break;
    }
    return {};
}

// What was wrong with the option getopt_long has just refused, in its own words. A refused
// short option leaves optind on its cluster when more letters follow; everything else has
// been stepped over.
std::string refused_option(char** argv) {
    const std::string last = argv[optind - 1];
    if (optopt == 0)
        return "unrecognized option '" + last + "'";
    if (last.starts_with("--"))
        return "option '" + last.substr(0, last.find('=')) + "' doesn't allow an argument";
    return std::string("invalid option -- '") + static_cast<char>(optopt) + "'";
}

// Reads the options of argv, which starts with the program's or the command's name. A leading
// '+' in `shorts` stops at the first operand; without it, the options among the operands are
// read too and the operands moved after them, from optind on. False when an option was found:
// it settles the action (help, version or a misuse).
bool read_options(int argc, char** argv, const char* shorts, CommandLine& line) {
    opterr = 0; // the messages are the tool's own, with its name rather than argv[0]
    optind = 0; // a fresh start, for the second reading as well
    // Each option the tool knows settles the action, so the first one found is all there is.
    const int c = getopt_long(argc, argv, shorts, kOptions, nullptr);
    if (c == -1)
        return true;
    line.action = c == 'h' ? Action::help : c == 'V' ? Action::version : Action::misuse;
    if (line.action == Action::misuse)
        line.problem = refused_option(argv);
    return false;
}

Command command_named(std::string_view name) {
    if (name == "dump")
        return Command::dump;
    if (name == "write")
        return Command::write;
    return Command::none;
}

CommandLine misuse(Command command, const std::string& problem) {
    return {Action::misuse, command, {}, problem};
}

} // namespace

CommandLine read_command_line(int argc, char** argv) {
    CommandLine line;
    if (!read_options(argc, argv, "+h", line))
        return line;
    if (optind == argc)
        return misuse(Command::none, "missing command");
    line.command = command_named(argv[optind]);
    if (line.command == Command::none)
        return misuse(Command::none, "unknown command '" + std::string(argv[optind]) + "'");

    // The command's options and its FILE, read from the command's name on.
    char** rest = argv + optind;
    const int count = argc - optind;
    const std::string prefix = std::string(name_of(line.command)) + ": ";
    if (!read_options(count, rest, "h", line)) {
        if (line.action == Action::misuse)
            line.problem = prefix + line.problem;
        return line;
    }
    if (optind == count)
        return misuse(line.command, prefix + "missing FILE operand");
    if (optind + 1 < count)
        return misuse(line.command, prefix + "extra operand '" + rest[optind + 1] + "'");
    line.action = Action::run;
    line.file = rest[optind];
    return line;
}

std::string help_text(Command command) {
    const std::string options = "  -h, --help     print this help and end\n"
                                "      --version  print the version and end\n"
                                "  --             end the options: what follows is FILE\n";
    const std::string limit = std::to_string(kStreamLimit >> 20) + " MiB";
    switch (command) {
    case Command::dump:
        return "Usage: quillmere-records dump [OPTION]... FILE\n"
               "Print the records of the record file FILE as JSON on standard output: an array\n"
               "of [key, record] pairs in the file's order, one pair per line. FILE '-' is\n"
               "standard input; it, a pipe or a device is read to its end, at most " +
               limit + ".\n\n" + options;
    case Command::write:
        return "Usage: quillmere-records write [OPTION]... FILE < records.json\n"
               "Read records as JSON on standard input, in the form dump prints, and write them\n"
               "to the record file FILE. A file takes the new content only once all of it is on\n"
               "disk, so on any error it is left as it was. FILE '-' is standard output; it, a\n"
               "pipe or a device takes the bytes as they are written; a terminal is refused.\n\n" +
               options;
    case Command::none:
        break;
    }
    return "Usage: quillmere-records COMMAND [OPTION]... FILE\n"
           "Look inside Quillmere record files (*.dat), and write them, with the program's\n"
           "own codec.\n\n"
           "Commands:\n"
           "  dump FILE    print FILE's records as JSON on standard output\n"
           "  write FILE   write FILE from such JSON on standard input\n\n"
           "FILE '-' is standard input for dump and standard output for write.\n\n" +
           options +
           "\n'quillmere-records COMMAND --help' tells more of each command, and\n"
           "'man quillmere-records' all of it.\n\n"
           "Exit status: 0 done, 1 a file or the input could not be read or written,\n"
           "2 the command line is wrong.\n";
}

std::string version_text() {
    return std::string(kProgram) + " (Quillmere) " QM_VERSION "\n";
}

std::string misuse_text(const CommandLine& line) {
    std::string help = kProgram;
    if (line.command != Command::none) {
        help += ' ';
        help += name_of(line.command);
    }
    return std::string(kProgram) + ": " + line.problem + "\nTry '" + help +
           " --help' for more information.\n";
}

} // namespace qm::tools
