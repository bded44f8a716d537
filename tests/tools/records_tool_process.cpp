#include "records_tool_process.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace qm::test {
namespace {

// Generous for a slow machine; a run that takes longer is a hang, reported as such.
constexpr int kLongestRun = 120000;

} // namespace

QString records_tool() {
    return QString::fromLocal8Bit(qgetenv("QM_BUILD_DIR")) + "/tools/quillmere-records";
}

ToolRun run_program(const QString& program, const QStringList& args, const QByteArray& input,
                    const QString& folder, const QProcessEnvironment& env) {
    const QString what = program + " " + args.join(' ');
    // Without a folder of the test's, one of its own, so that a faulty tool writes nothing
    // where the test was started.
    QTemporaryDir own;
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder.isEmpty() ? own.path() : folder);
    p.start(program, args);
    if (!p.waitForStarted(kLongestRun))
        return {-1, {}, (what + " did not start: " + p.errorString()).toUtf8()};
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(kLongestRun)) {
        p.kill();
        p.waitForFinished();
        return {-1, p.readAllStandardOutput(),
                (what + " did not finish within " + QString::number(kLongestRun / 1000) + " s")
                    .toUtf8()};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

ToolRun run_tool(const QStringList& args, const QByteArray& input, const QString& folder) {
    return run_program(records_tool(), args, input, folder);
}

ToolRun run_shell(const QString& script, const QString& folder, const QByteArray& input) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TOOL", records_tool());
    return run_program("bash", {"-c", script}, input, folder, env);
}

QByteArray bytes_of(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool put_file(const QString& path, const QByteArray& content) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size() && f.flush();
}

PseudoTerminal::PseudoTerminal() {
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    const char* name = ::grantpt(fd) == 0 && ::unlockpt(fd) == 0 ? ::ptsname(fd) : nullptr;
    if (!name || ::fcntl(fd, F_SETFL, O_NONBLOCK) != 0) {
        ::close(fd);
        return;
    }
    m_master = fd;
    m_name = QString::fromLocal8Bit(name);
    // Held open, so that what a program wrote stays readable after it has ended.
    m_terminal = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
}

PseudoTerminal::~PseudoTerminal() {
    if (m_terminal >= 0)
        ::close(m_terminal);
    if (m_master >= 0)
        ::close(m_master);
}

QByteArray PseudoTerminal::written() {
    QByteArray out;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, chunk, sizeof chunk);
        if (n > 0)
            out.append(chunk, n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return out; // EAGAIN: nothing more has been written
    }
}

} // namespace qm::test
