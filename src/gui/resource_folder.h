#pragma once

// The resource folder: where the data files lie at run time. Packaged, the program carries
// them and unpacks them into a private temporary folder that is removed when the program ends;
// unpackaged, it is the folder that holds the executable. A run that was killed leaves its
// folder behind; the next packaged start removes it.

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

class QSocketNotifier;
class QTemporaryDir;

namespace qm::gui {

// Owns a file descriptor.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    ~UniqueFd();
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Finds or unpacks the data files and, when it unpacked them, removes them again.
class ResourceFolder {
public:
    // Where a packaged build embeds its data files.
    static const QString kEmbeddedRoot;
    // The file in each unpack folder that its process holds locked (flock) while it lives.
    static const QString kLockName;

    // Unpacks the files under `embedded_root` when that resource folder exists, else takes the
    // executable's own folder (symbolic links resolved). A folder that cannot be made or filled
    // prints one line; the program then runs without data files: path() is empty, or an empty
    // private folder. Before unpacking, removes the stale unpack folders of dead runs.
    explicit ResourceFolder(const QString& embedded_root = kEmbeddedRoot);
    // Removes the unpack folder. It also goes when the process ends through exit() instead.
    ~ResourceFolder();
    ResourceFolder(const ResourceFolder&) = delete;
    ResourceFolder& operator=(const ResourceFolder&) = delete;

    const QString& path() const { return m_path; }
    bool is_unpacked() const { return m_unpacked != nullptr; }

    // Removes from `temp_folder` every unpack folder that provably belongs to a dead run of
    // this program: named quillmere-XXXXXX, a real folder of this user's that no one else may
    // enter, holding a lock file that no live process holds and otherwise only files named in
    // `data_names`. Anything else, however alike, is left alone.
    static void remove_stale(const QString& temp_folder, const QStringList& data_names);

private:
    QString m_path;
    // Closed last, so the lock is held until the folder is gone.
    UniqueFd m_lock;
    std::unique_ptr<QTemporaryDir> m_unpacked;
};

// Turns SIGINT, SIGTERM and SIGHUP into an ordinary end of the event loop, so the windows, the
// store and the unpack folder are cleaned up as after the window is closed. There is one per
// process, made after the application object.
class QuitOnSignals {
public:
    QuitOnSignals();
    // Restores the previous handlers; when a signal ended the run, ends the process by that
    // same signal, so whoever sent it sees the usual outcome. Declare it before the objects
    // that must be cleaned up first.
    ~QuitOnSignals();
    QuitOnSignals(const QuitOnSignals&) = delete;
    QuitOnSignals& operator=(const QuitOnSignals&) = delete;

    // The signal that ended the event loop, or 0.
    int caught() const { return m_caught; }

    // Whether one of the signals has arrived, though the event loop may not have seen it yet:
    // work that runs for long without returning to the loop (an import) stops early on it.
    static bool pending();

private:
    void on_readable();

    int m_caught = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace qm::gui
