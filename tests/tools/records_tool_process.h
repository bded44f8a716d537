#pragma once

// quillmere-records run as users run it: a process of its own, with its standard input and
// output in pipes, in a shell, or on a terminal.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace qm::test {

// What one run gave. A run that did not start or finish has exit_code -1 and says so in err.
struct ToolRun {
    int exit_code = -1;
    QByteArray out;
    QByteArray err;
};

// Any program run to its end, in `folder` (else an empty one of its own), with `env` and `input`
// on its standard input through a pipe; its standard output is read through another.
ToolRun run_program(const QString& program, const QStringList& args, const QByteArray& input = {},
                    const QString& folder = {},
                    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

// The built tool's path.
QString records_tool();

// The tool with `args` in `folder` (else an empty one of its own), `input` written to its
// standard input through a pipe and its standard output read through another.
ToolRun run_tool(const QStringList& args, const QByteArray& input = {}, const QString& folder = {});

// A bash script in `folder`, with the tool's path in $TOOL and `input` on standard input.
ToolRun run_shell(const QString& script, const QString& folder, const QByteArray& input = {});

// A file's bytes, or an empty array when it cannot be read.
QByteArray bytes_of(const QString& path);
// Writes the bytes to a new file; false when that fails.
bool put_file(const QString& path, const QByteArray& content);

// A pseudo-terminal of the test's own, open on the controlling side, for a tool whose standard
// input or output is a terminal.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool is_open() const { return m_master >= 0 && m_terminal >= 0; }
    // The terminal's own side, as a program opens it: /dev/pts/N.
    const QString& name() const { return m_name; }
    // What programs wrote to the terminal so far, without waiting for more.
    QByteArray written();

private:
    int m_master = -1;
    int m_terminal = -1;
    QString m_name;
};

} // namespace qm::test
