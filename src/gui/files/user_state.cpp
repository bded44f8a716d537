#include "gui/files/user_state.h"

#include "core/system/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <string>
#include <string_view>

namespace qm::gui::user_state {

namespace {

// The folder's path exactly as the file system names it, with one line break after it.
const QString kLastExportFolder = QStringLiteral("last-export-folder");

// More than any path the file system takes.
constexpr std::size_t kMaxBytes = 64 * 1024;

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
    // A pipe in the file's place is refused instead of waited on.
    std::optional<std::string> bytes = private_files::read_regular_file(
        QFile::encodeName(file_path(kLastExportFolder)).toStdString(), kMaxBytes, nullptr);
    if (!bytes || !bytes->ends_with('\n'))
        return {};
    bytes->pop_back();
    const QString remembered = QFile::decodeName(QByteArray::fromStdString(*bytes));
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

void remove_leftovers() {
    for (const QString& where : {folder(), last_export_folder()})
        if (!where.isEmpty())
            private_files::remove_leftovers(QFile::encodeName(where).toStdString());
}

} // namespace qm::gui::user_state
