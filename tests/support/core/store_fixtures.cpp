/*
 * Creates the folder for a test's database file, but not the file itself, and hands out kAdmin on
 * request.
 */
#include "support/core/store_fixtures.h"

#include <QDir>

namespace qm::test {

AdminSource admin_source() {
    return [] { return std::optional<AdminCredentials>(kAdmin); };
}

TempStore::TempStore() {
    QDir(m_dir.path()).mkpath(QStringLiteral("database"));
    m_db_path = m_dir.filePath(QStringLiteral("database/database.db"));
}

} // namespace qm::test
