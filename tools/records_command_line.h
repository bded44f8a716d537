#pragma once

// The tool's command line, read as GNU programs read theirs: a command, its options anywhere
// among its operands until `--`, and `-` an operand like any other.

#include <string>

namespace qm::tools {

inline constexpr const char* kProgram = "quillmere-records";

// The exit statuses.
inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;  // a file or the input could not be read or written
inline constexpr int kMisused = 2; // the command line is wrong

enum class Command { none, dump, write };

// What the command line asks for.
struct CommandLine {
    enum class Action { run, help, version, misuse };
    Action action = Action::misuse;
    Command command = Command::none;
    std::string file;    // FILE, for run
    std::string problem; // what is wrong, for misuse
};

CommandLine read_command_line(int argc, char** argv);

// What --help prints: the command's own help, or the program's for Command::none.
std::string help_text(Command command);
// What --version prints.
std::string version_text();
// What a misuse prints on standard error: the problem, then where to find the help.
std::string misuse_text(const CommandLine& line);

} // namespace qm::tools
