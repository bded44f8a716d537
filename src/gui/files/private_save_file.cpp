#include "gui/files/private_save_file.h"

#include <QFileInfo>
#include <QSaveFile>

namespace qm::gui {

bool open_private(QSaveFile& file, QIODevice::OpenMode mode) {
    const bool replaces = QFileInfo::exists(file.fileName());
    if (!file.open(mode))
        return false;
    // The new content lies in a file of its own until commit(); its mode goes with it.
    if (!replaces && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace qm::gui
