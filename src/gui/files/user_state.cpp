#include "gui/files/user_state.h"

#include "core/private_files.h"
#include "gui/files/private_save_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace qm::gui::user_state {

namespace {

// The folder's path exactly as the file system names it, with one line break after it.
const QString kLastExportFolder = QStringLiteral("last-export-folder");

QString file_path(const QString& name) {
    return folder() + QLatin1Char('/') + name;
}

} // namespace

QString folder() {
    // Only an absolute XDG_STATE_HOME counts; a relative or empty one means the default.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/quillmere");
}

QString last_export_folder() {
    QFile file(file_path(kLastExportFolder));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.read(64 * 1024);
    if (!bytes.endsWith('\n'))
        return {};
    bytes.chop(1);
    const QString remembered = QFile::decodeName(bytes);
    if (remembered.isEmpty() || !QFileInfo(remembered).isDir())
        return {};
    return remembered;
}

bool remember_export_folder(const QString& exported_to) {
    if (!private_files::make_folders(QFile::encodeName(folder()).toStdString()))
        return false;
    QSaveFile file(file_path(kLastExportFolder));
    if (!open_private(file))
        return false;
    const QByteArray bytes = QFile::encodeName(exported_to) + '\n';
    // Left uncommitted, a short write leaves the remembered folder as it was.
    return file.write(bytes) == bytes.size() && file.commit();
}

} // namespace qm::gui::user_state
