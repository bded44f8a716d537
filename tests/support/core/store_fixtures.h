#pragma once

// Store fixtures for tests of either layer: the administrator's values and a temporary folder
// for a real database file. Needs only the core library.

#include "core/store/database.h"

#include <QString>
#include <QTemporaryDir>

#include <string>

namespace qm::test {

// The administrator the tests' stores are created with.
inline const AdminCredentials kAdmin{"test-admin-secret", "admin@example.test"};

// Answers the store's question for the administrator's values with kAdmin.
AdminSource admin_source();

// A temporary folder holding the database file at <dir>/database/database.db.
class TempStore {
public:
    TempStore();
    QString db_path() const { return m_db_path; }
    QString dir() const { return m_dir.path(); }
    std::string path() const { return m_db_path.toStdString(); }

private:
    QTemporaryDir m_dir;
    QString m_db_path;
};

} // namespace qm::test
