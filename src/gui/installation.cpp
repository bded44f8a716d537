/*
 * Works out where the database lies and which administrator values are configured. load() settles
 * each value on its own, environment before settings file, while fixed() takes them as given.
 * prepare_location() has to run before the database is opened, since it may create the folder, and
 * admin_source() supplies the administrator's values on demand.
 */
#include "gui/installation.h"

#include "core/private_files.h"
#include "gui/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#ifndef QM_DB_LOCATION
#define QM_DB_LOCATION ""
#endif

namespace qm::gui {

namespace {

std::optional<QString> from_env_or_settings(const char* env, QSettings& settings,
                                            const QString& key) {
    // A variable that is set but empty still wins over the settings file.
    if (qEnvironmentVariableIsSet(env))
        return qEnvironmentVariable(env);
    if (settings.contains(key))
        return settings.value(key).toString();
    return std::nullopt;
}

} // namespace

Installation Installation::load() {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("quillmere"),
                       QStringLiteral("quillmere"));
    Installation inst;
    if (auto location = from_env_or_settings("QUILLMERE_DB_LOCATION", settings,
                                             QStringLiteral("database/location"))) {
        // A relative location is resolved against the current working directory: data/q.db with
        // the program started in /srv becomes /srv/data/q.db.
        inst.m_db_location = QFileInfo(*location).absoluteFilePath();
    } else if (const QString built_in = QStringLiteral(QM_DB_LOCATION); !built_in.isEmpty()) {
        inst.m_db_location = QFileInfo(built_in).absoluteFilePath();
    } else {
        inst.m_db_location = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                             QStringLiteral("/quillmere/database/database.db");
        // The flag is set only here, so prepare_location() creates nothing for a location from the
        // other branches or from fixed().
        inst.m_default_location = true;
    }
    inst.m_admin_password = from_env_or_settings("QUILLMERE_ADMIN_PASSWORD", settings,
                                                 QStringLiteral("admin/password"));
    inst.m_admin_email =
        from_env_or_settings("QUILLMERE_ADMIN_EMAIL", settings, QStringLiteral("admin/email"))
            .value_or(QString());
    return inst;
}

Installation Installation::fixed(QString db_location, std::optional<AdminCredentials> admin) {
    Installation inst;
    inst.m_db_location = std::move(db_location);
    if (admin) {
        inst.m_admin_password = QString::fromStdString(admin->password);
        inst.m_admin_email = QString::fromStdString(admin->email);
    }
    return inst;
}

std::optional<AdminCredentials> Installation::configured_admin() const {
    // The password alone decides: an e-mail address configured without one is ignored, and a
    // password without an address goes with an empty address.
    if (!m_admin_password)
        return std::nullopt;
    return AdminCredentials{m_admin_password->toStdString(), m_admin_email.toStdString()};
}

AdminSource Installation::admin_source(Dialogs& dialogs) const {
    // The lambda refers to this object and to the dialogs, so both must outlive the source. The
    // values are looked up when it is called, and the dialog appears only if no password is
    // configured.
    return [this, &dialogs]() -> std::optional<AdminCredentials> {
        if (auto configured = configured_admin())
            return configured;
        return dialogs.ask_admin_credentials(nullptr);
    };
}

void Installation::prepare_location() const {
    // The folder of the register is its owner's alone; folders that exist keep their modes.
    if (m_default_location)
        private_files::make_folders(
            QFile::encodeName(QFileInfo(m_db_location).absolutePath()).toStdString());
}

} // namespace qm::gui
