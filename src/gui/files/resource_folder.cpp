#include "gui/files/resource_folder.h"

#include "core/system/private_files.h"
#include "core/system/unique_fd.h"
#include "core/trace/console.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::gui {

const QString ResourceFolder::kEmbeddedRoot = QStringLiteral(":/quillmere/data");
const QString ResourceFolder::kLockName = QStringLiteral(".quillmere.lock");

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

// Copies every file of the embedded folder into `target`, each its owner's alone whatever the
// umask, as the database it may hold is; returns why it failed, or nothing.
QString unpack(const QString& embedded_root, const QString& target) {
    const QDir source_dir(embedded_root);
    for (const QString& name : source_dir.entryList(QDir::Files, QDir::Name)) {
        QFile source(source_dir.filePath(name));
        if (!source.open(QIODevice::ReadOnly))
            return source.errorString();
        const QByteArray data = source.readAll();
        // The system's own reason: a disk that fills part-way is no "Unknown error".
        if (!private_files::write_new_file(
                QFile::encodeName(QDir(target).filePath(name)).toStdString(),
                std::string_view(data.constData(), static_cast<std::size_t>(data.size()))))
            return QString::fromLocal8Bit(std::strerror(errno));
    }
    return {};
}

// A half-unpacked folder is emptied, so the seeder finds no word lists rather than one. The
// lock stays: it marks the folder as this run's until the run ends.
void remove_contents(const QString& folder) {
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name != ResourceFolder::kLockName)
            dir.remove(name);
}

// Locks the folder's lock file for as long as the descriptor stays open. The file is locked
// under another name and only then given its own, so that no other start ever finds it
// unlocked while this run lives. An invalid descriptor when the folder takes no file.
UniqueFd hold_lock(const QString& folder) {
    const UniqueFd dir(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir)
        return UniqueFd();
    const QByteArray name = QFile::encodeName(ResourceFolder::kLockName);
    const QByteArray pending = name + ".new";
    UniqueFd lock(::openat(dir.get(), pending.constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock)
        return UniqueFd();
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0 ||
        ::renameat(dir.get(), pending.constData(), dir.get(), name.constData()) != 0) {
        ::unlinkat(dir.get(), pending.constData(), 0);
        return UniqueFd();
    }
    return lock;
}

// The name QTemporaryDir gives an unpack folder: "quillmere-" and six letters or digits.
bool is_unpack_folder_name(std::string_view name) {
    constexpr std::string_view prefix = "quillmere-";
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix))
        return false;
    return std::all_of(name.begin() + prefix.size(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Removes the folder `name` of `temp` when it is a dead run's unpack folder (see
// ResourceFolder::remove_stale); leaves it untouched otherwise.
void remove_if_stale(int temp, const std::string& name, const std::set<std::string>& data_names) {
    struct stat seen {};
    const UniqueFd folder =
        private_files::open_own(temp, name, S_IFDIR, O_RDONLY | O_DIRECTORY, &seen);
    if (!folder || (seen.st_mode & 077) != 0)
        return;
    const std::string lock_name = QFile::encodeName(ResourceFolder::kLockName).toStdString();
    const UniqueFd lock = private_files::open_own(folder.get(), lock_name, S_IFREG, O_RDONLY);
    if (!lock)
        return;
    // A live run holds its lock; the kernel let go of a dead one's.
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    const auto names = private_files::entries_of(folder.get());
    if (!names)
        return;
    for (const std::string& entry : *names) {
        struct stat file {};
        if ((entry != lock_name && data_names.count(entry) == 0) ||
            ::fstatat(folder.get(), entry.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(file.st_mode))
            return;
    }
    for (const std::string& entry : *names)
        if (entry != lock_name)
            ::unlinkat(folder.get(), entry.c_str(), 0);
    ::unlinkat(folder.get(), lock_name.c_str(), 0);
    ::unlinkat(temp, name.c_str(), AT_REMOVEDIR);
}

} // namespace

ResourceFolder::ResourceFolder(const QString& embedded_root) {
    const QDir embedded(embedded_root);
    if (!embedded.exists()) {
        m_path = QCoreApplication::applicationDirPath();
        return;
    }
    // The toolkit gives an empty temporary path when TMPDIR names no existing folder.
    const QString temp = QDir::tempPath();
    if (temp.isEmpty()) {
        report_unpack_failure(qEnvironmentVariable("TMPDIR"), QStringLiteral("No such folder"));
        return;
    }
    remove_stale(temp, embedded.entryList(QDir::Files, QDir::Name));
    auto dir = std::make_unique<QTemporaryDir>(temp + QStringLiteral("/quillmere-XXXXXX"));
    if (!dir->isValid()) {
        report_unpack_failure(temp, dir->errorString());
        return;
    }
    // Locked before anything is unpacked: a folder without its lock is never taken for stale.
    m_lock = hold_lock(dir->path());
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

void ResourceFolder::remove_stale(const QString& temp_folder, const QStringList& data_names) {
    std::set<std::string> names;
    for (const QString& name : data_names)
        names.insert(QFile::encodeName(name).toStdString());
    const UniqueFd temp(
        ::open(QFile::encodeName(temp_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!temp)
        return;
    const auto entries = private_files::entries_of(temp.get());
    if (!entries)
        return;
    for (const std::string& name : *entries)
        if (is_unpack_folder_name(name))
            remove_if_stale(temp.get(), name, names);
}

} // namespace qm::gui
