#pragma once

// The resource folder: where the data files lie at run time. Packaged, the program carries
// them and unpacks them into a private temporary folder that is removed when the program ends;
// unpackaged, it is the folder that holds the executable. A run that was killed leaves its
// folder behind; the next packaged start removes it.

#include "core/system/unique_fd.h"

#include <QString>
#include <QStringList>

#include <memory>

class QTemporaryDir;

namespace qm::gui {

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

} // namespace qm::gui
