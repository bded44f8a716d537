#include "gui/files/installation.h"

#include "core/private_files.h"
#include "gui/dialogs/dialogs.h"

#include "core/settings_file.h"
#include "core/utf8.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <vector>

#ifndef QM_DB_LOCATION
#define QM_DB_LOCATION ""
#endif

namespace qm::gui {

namespace {

constexpr char kRefused[] = "Cannot start: ";

// A configured value and where it was found, for the line that refuses it.
struct Setting {
    QString value;
    std::string where;
};

std::string text_of(const QString& s) {
    return s.toStdString();
}

// The settings files that exist, the user's first.
std::vector<SettingsFile> read_settings_files() {
    std::vector<SettingsFile> files;
    for (const QString& dir :
         QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        const QString path = dir + QStringLiteral("/quillmere/quillmere.ini");
        QFile file(path);
        if (!file.exists())
            continue;
        QByteArray text;
        if (file.open(QIODevice::ReadOnly))
            text = file.readAll();
        if (!file.isOpen() || file.error() != QFileDevice::NoError)
            throw StartRefused(kRefused + ("cannot read the settings file " + text_of(path)) +
                               ": " + text_of(file.errorString()));
        try {
            files.push_back(SettingsFile::parse(
                std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                text_of(path)));
        } catch (const SettingsError& e) {
            throw StartRefused(kRefused + std::string(e.what()));
        }
    }
    return files;
}

// The environment's value, else the first settings file's that gives the key. With
// `empty_is_unset`, an empty environment value leaves the settings files to say.
std::optional<Setting> configured(const char* env, const std::vector<SettingsFile>& files,
                                  std::string_view section, std::string_view key,
                                  bool empty_is_unset = false) {
    const QByteArray bytes = qgetenv(env);
    if (qEnvironmentVariableIsSet(env) && !(empty_is_unset && bytes.isEmpty())) {
        if (!is_valid_utf8(
                std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
            throw StartRefused(kRefused + std::string(env) + " is not UTF-8 text");
        return Setting{QString::fromUtf8(bytes), env};
    }
    for (const SettingsFile& file : files) {
        if (auto value = file.value(section, key)) {
            std::string where = "[";
            where.append(section).append("] ").append(key).append(" in ").append(file.name());
            return Setting{QString::fromStdString(*value), std::move(where)};
        }
    }
    return std::nullopt;
}

// A database location is an absolute path; anything else would open another file than the
// one meant (or, when empty, a throw-away temporary database).
QString checked_location(const Setting& location) {
    if (location.value.isEmpty())
        throw StartRefused(kRefused + location.where +
                           " is empty; it must be the absolute path of the database file");
    if (!QDir::isAbsolutePath(location.value))
        throw StartRefused(kRefused + location.where +
                           " is not an absolute path: " + text_of(location.value));
    return location.value;
}

} // namespace

Installation Installation::load() {
    const std::vector<SettingsFile> files = read_settings_files();
    Installation inst;
    if (auto location = configured("QUILLMERE_DB_LOCATION", files, "database", "location")) {
        inst.m_db_location = checked_location(*location);
    } else if (const QString built_in = QStringLiteral(QM_DB_LOCATION); !built_in.isEmpty()) {
        inst.m_db_location = checked_location({built_in, "the built-in QM_DB_LOCATION"});
    } else {
        inst.m_db_location = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                             QStringLiteral("/quillmere/database/database.db");
        inst.m_default_location = true;
    }
    // An empty password is no password, as the first-start dialog refuses one too.
    const auto password = configured("QUILLMERE_ADMIN_PASSWORD", files, "admin", "password", true);
    if (password && !password->value.isEmpty())
        inst.m_admin_password = password->value;
    if (auto email = configured("QUILLMERE_ADMIN_EMAIL", files, "admin", "email"))
        inst.m_admin_email = email->value;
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
    if (!m_admin_password)
        return std::nullopt;
    return AdminCredentials{m_admin_password->toStdString(), m_admin_email.toStdString()};
}

AdminSource Installation::admin_source(Dialogs& dialogs, bool at_start) const {
    return [this, &dialogs, at_start]() -> std::optional<AdminCredentials> {
        if (auto configured = configured_admin())
            return configured;
        auto chosen = dialogs.ask_admin_credentials(nullptr);
        // At start-up nobody could sign in to a new database without the administrator.
        if (!chosen && at_start)
            throw StartRefused(std::string(kRefused) +
                               "the first-start dialog was cancelled, so there is no "
                               "administrator password to sign in with");
        return chosen;
    };
}

void Installation::prepare_location() const {
    // The folder of the register is its owner's alone; folders that exist keep their modes.
    if (m_default_location)
        private_files::make_folders(
            QFile::encodeName(QFileInfo(m_db_location).absolutePath()).toStdString());
}

} // namespace qm::gui
