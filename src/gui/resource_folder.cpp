#include "gui/resource_folder.h"

#include "core/console.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace qm::gui {

namespace {
// Where a packaged build embeds its data files.
const QString kEmbedded = QStringLiteral(":/quillmere/data");
const char* const kDataFiles[] = {"database.db", "names.txt", "positions.txt"};
} // namespace

ResourceFolder::ResourceFolder() {
    if (!QDir(kEmbedded).exists()) {
        m_path = QCoreApplication::applicationDirPath();
        return;
    }
    auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quillmere-XXXXXX"));
    QString failure;
    if (!dir->isValid()) {
        failure = dir->errorString();
    } else {
        for (const char* name : kDataFiles) {
            const QString target = dir->filePath(QString::fromLatin1(name));
            QFile source(kEmbedded + QLatin1Char('/') + QString::fromLatin1(name));
            QFile out(target);
            if (!source.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) ||
                out.write(source.readAll()) != source.size() || !out.flush()) {
                failure = out.errorString();
                break;
            }
        }
    }
    if (!failure.isEmpty()) {
        trace({"Cannot unpack the data files into", QDir::tempPath().toStdString() + ":",
               failure.toStdString()});
    }
    // A folder that could not be made leaves the program without a resource folder (empty
    // path): it starts all the same, and the seeder finds no word lists.
    if (dir->isValid()) {
        m_path = dir->path();
        m_unpacked = std::move(dir);
    }
}

ResourceFolder::~ResourceFolder() = default;

} // namespace qm::gui
