#pragma once

// The three installation values: the database location and the administrator's initial
// password and e-mail address. Read from the environment, else the user's settings file.

#include "core/store/admin_credentials.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace qm::gui {

class Dialogs;

// Why the program does not start, said in one console line; the program then ends with
// status 1.
class StartRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How each of those lines begins.
inline constexpr char kCannotStart[] = "Cannot start: ";

class Installation {
public:
    // Environment first (QUILLMERE_DB_LOCATION, QUILLMERE_ADMIN_PASSWORD, QUILLMERE_ADMIN_EMAIL),
    // then quillmere/quillmere.ini in the user's configuration folder (then in the system's),
    // then the built-in default location. An environment value is taken exactly as written, a
    // settings file's without the blanks around it; an empty password counts as none. Throws
    // StartRefused for a settings file that cannot be read or read exactly (a pipe or a file of
    // more than 1 MiB included), a value that is not UTF-8, and an empty or relative database
    // location. Prints one line for each settings file that gives sections or keys the program
    // does not know.
    static Installation load();
    // Fixed values, for a caller (a test, a tool) that knows them already.
    static Installation fixed(QString db_location, std::optional<AdminCredentials> admin);

    // The absolute path of the database file.
    const QString& db_location() const { return m_db_location; }

    std::optional<AdminCredentials> configured_admin() const;

    // The administrator's values as configured, or else asked for with the first-start dialog.
    // When the dialog is cancelled at start-up the source throws StartRefused; later (after Log
    // Out) it gives nothing, and the administrator row stays missing.
    AdminSource admin_source(Dialogs& dialogs, bool at_start) const;

    // Creates the built-in default location's folder; a configured location is left alone.
    void prepare_location() const;

private:
    QString m_db_location;
    // Whether the location is the built-in default, whose folder the program may create.
    bool m_default_location = false;
    std::optional<QString> m_admin_password;
    QString m_admin_email;
};

} // namespace qm::gui
