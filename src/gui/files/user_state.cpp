#include "gui/files/user_state.h"

#include "core/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string_view>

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
    const QByteArray bytes = QFile::encodeName(exported_to) + '\n';
    // A short write leaves the remembered folder as it was.
    return private_files::replace_content(
        QFile::encodeName(file_path(kLastExportFolder)).toStdString(),
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), nullptr);
}

} // namespace qm::gui::user_state
