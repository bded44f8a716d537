#pragma once

// Opening a QSaveFile for a file that only its owner may read.

#include <QIODevice>

class QSaveFile;

namespace qm::gui {

// Opens `file` for writing. A file that replaces an existing one keeps that file's mode, as
// QSaveFile does; a new one gets mode 0600 whatever the umask. False when it cannot be opened
// or made private (nothing is left behind then).
bool open_private(QSaveFile& file, QIODevice::OpenMode mode = QIODevice::WriteOnly);

} // namespace qm::gui
