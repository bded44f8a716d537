#include "gui/resource_folder.h"

#include "core/console.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qm::gui {

const QString ResourceFolder::kEmbeddedRoot = QStringLiteral(":/quillmere/data");

namespace {

// The unpack folder still on disk, for the exit() path that skips ResourceFolder's destructor
// (the toolkit ends the process that way when the display connection breaks).
QTemporaryDir* g_live_folder = nullptr;

void remove_live_folder() {
    if (g_live_folder)
        g_live_folder->remove();
}

void report_unpack_failure(const QString& where, const QString& reason) {
    trace({"Cannot unpack the data files into", where.toStdString() + ":",
           reason.toStdString() + ".", "Starting without them."});
}

// Copies every file of the embedded folder into `target`; returns why it failed, or nothing.
QString unpack(const QString& embedded_root, const QString& target) {
    const QDir source_dir(embedded_root);
    for (const QString& name : source_dir.entryList(QDir::Files, QDir::Name)) {
        QFile source(source_dir.filePath(name));
        if (!source.open(QIODevice::ReadOnly))
            return source.errorString();
        const QByteArray data = source.readAll();
        QFile out(QDir(target).filePath(name));
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return out.errorString();
        if (out.write(data) != data.size() || !out.flush())
            return out.errorString();
        out.close();
        if (out.error() != QFileDevice::NoError)
            return out.errorString();
    }
    return {};
}

// A half-unpacked folder is emptied, so the seeder finds no word lists rather than one.
void remove_contents(const QString& folder) {
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(name);
}

} // namespace

ResourceFolder::ResourceFolder(const QString& embedded_root) {
    if (!QDir(embedded_root).exists()) {
        m_path = QCoreApplication::applicationDirPath();
        return;
    }
    // The toolkit gives an empty temporary path when TMPDIR names no existing folder.
    const QString temp = QDir::tempPath();
    if (temp.isEmpty()) {
        report_unpack_failure(qEnvironmentVariable("TMPDIR"), QStringLiteral("No such folder"));
        return;
    }
    auto dir = std::make_unique<QTemporaryDir>(temp + QStringLiteral("/quillmere-XXXXXX"));
    if (!dir->isValid()) {
        report_unpack_failure(temp, dir->errorString());
        return;
    }
    const QString failure = unpack(embedded_root, dir->path());
    if (!failure.isEmpty()) {
        report_unpack_failure(dir->path(), failure);
        remove_contents(dir->path());
    }
    static const bool registered = std::atexit(remove_live_folder) == 0;
    (void)registered;
    m_path = dir->path();
    m_unpacked = std::move(dir);
    g_live_folder = m_unpacked.get();
}

ResourceFolder::~ResourceFolder() {
    if (g_live_folder == m_unpacked.get())
        g_live_folder = nullptr;
}

namespace {

constexpr std::array kQuitSignals{SIGINT, SIGTERM, SIGHUP};

// The handler's only work is one byte into this pipe; the event loop reads the other end.
std::array<int, 2> g_signal_pipe{-1, -1};
std::array<struct sigaction, kQuitSignals.size()> g_previous_actions{};
volatile std::sig_atomic_t g_pending = 0;

extern "C" void on_quit_signal(int signal_number) {
    const int saved_errno = errno;
    g_pending = 1;
    const auto byte = static_cast<unsigned char>(signal_number);
    [[maybe_unused]] const ssize_t written = ::write(g_signal_pipe[1], &byte, 1);
    errno = saved_errno;
}

} // namespace

QuitOnSignals::QuitOnSignals() {
    if (::pipe2(g_signal_pipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        trace({"Cannot watch for SIGINT and SIGTERM:", std::strerror(errno)});
        g_signal_pipe = {-1, -1};
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(g_signal_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { on_readable(); });
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
        ::sigaction(kQuitSignals[i], nullptr, &g_previous_actions[i]);
        // A signal ignored by whoever started the program (nohup) stays ignored.
        if (g_previous_actions[i].sa_handler != SIG_IGN)
            ::sigaction(kQuitSignals[i], &action, nullptr);
    }
}

bool QuitOnSignals::pending() {
    return g_pending != 0;
}

void QuitOnSignals::on_readable() {
    unsigned char byte = 0;
    while (::read(g_signal_pipe[0], &byte, 1) == 1) {
        if (m_caught == 0)
            m_caught = byte;
    }
    if (m_caught != 0)
        QCoreApplication::exit(128 + m_caught);
}

QuitOnSignals::~QuitOnSignals() {
    if (g_signal_pipe[0] < 0)
        return;
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i)
        ::sigaction(kQuitSignals[i], &g_previous_actions[i], nullptr);
    m_notifier.reset();
    ::close(g_signal_pipe[0]);
    ::close(g_signal_pipe[1]);
    g_signal_pipe = {-1, -1};
    g_pending = 0;
    if (m_caught != 0) {
        std::signal(m_caught, SIG_DFL);
        std::raise(m_caught);
    }
}

} // namespace qm::gui
