#pragma once

// The three installation values: the database location and the administrator's initial
// password and e-mail address. Read from the environment, else the user's settings file.

#include "core/database.h"

#include <QString>

#include <optional>

namespace qm::gui {

class Dialogs;

class Installation {
public:
    // Environment first (QUILLMERE_DB_LOCATION, QUILLMERE_ADMIN_PASSWORD, QUILLMERE_ADMIN_EMAIL),
    // then the INI file in the user's configuration folder, then the built-in default location.
    static Installation load();
    // Fixed values, for a caller (a test, a tool) that knows them already.
    static Installation fixed(QString db_location, std::optional<AdminCredentials> admin);

    // The absolute path of the database file.
    const QString& db_location() const { return m_db_location; }
    // Whether the location is the built-in default, whose folder the program may create.
    bool is_default_location() const { return m_default_location; }

    std::optional<AdminCredentials> configured_admin() const;

    // The administrator's values as configured, or else asked for with the first-start dialog.
    AdminSource admin_source(Dialogs& dialogs) const;

    // Creates the built-in default location's folder; a configured location is left alone.
    void prepare_location() const;

private:
    QString m_db_location;
    bool m_default_location = false;
    std::optional<QString> m_admin_password;
    QString m_admin_email;
};

} // namespace qm::gui
