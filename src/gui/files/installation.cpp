#include "gui/files/installation.h"

#include "core/store/settings_file.h"
#include "core/system/private_files.h"
#include "core/text/utf8.h"
#include "core/trace/console.h"
#include "gui/dialogs/dialogs.h"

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

// A configured value and where it was found, for the line that refuses it.
struct Setting {
    QString value;
    std::string where;
};

std::string text_of(const QString& s) {
    return s.toStdString();
}

// The keys the program reads; anything else in a settings file is a slip worth a warning.
constexpr SettingsFile::Known kKnownSettings[] = {
    {"database", "location"}, {"admin", "password"}, {"admin", "email"}};
// Far more than three values need; a larger file is not one written for this program.
constexpr std::size_t kMaxSettingsBytes = 1024 * 1024;
// How many of the unknown sections and keys the warning names.
constexpr std::size_t kUnknownNamed = 5;

// One line for the sections and keys of a settings file that the program does not know.
void warn_of_unknown(const SettingsFile& file) {
    const std::vector<SettingsFile::Unknown> unknown = file.unknown(kKnownSettings);
    if (unknown.empty())
        return;
    std::string names;
    for (std::size_t i = 0; i < unknown.size() && i < kUnknownNamed; ++i)
        names +=
            (i ? ", " : "") + unknown[i].name + " (line " + std::to_string(unknown[i].line) + ")";
    if (unknown.size() > kUnknownNamed)
        names += " and " + std::to_string(unknown.size() - kUnknownNamed) + " more";
    trace({"Ignored in the settings file " + file.name() + ":", names});
}

// The settings files that exist, the user's first.
std::vector<SettingsFile> read_settings_files() {
    std::vector<SettingsFile> files;
    for (const QString& dir :
         QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        const QString path = dir + QStringLiteral("/quillmere/quillmere.ini");
        if (!QFileInfo::exists(path))
            continue;
        std::string why;
        const std::optional<std::string> text = private_files::read_regular_file(
            QFile::encodeName(path).toStdString(), kMaxSettingsBytes, &why);
        if (!text)
            throw StartRefused(kCannotStart + ("cannot read the settings file " + text_of(path)) +
                               ": " + why);
        try {
            files.push_back(SettingsFile::parse(*text, text_of(path)));
        } catch (const SettingsError& e) {
            throw StartRefused(kCannotStart + std::string(e.what()));
        }
        warn_of_unknown(files.back());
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
            throw StartRefused(kCannotStart + std::string(env) + " is not UTF-8 text");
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
        throw StartRefused(kCannotStart + location.where +
                           " is empty; it must be the absolute path of the database file");
    if (!QDir::isAbsolutePath(location.value))
        throw StartRefused(kCannotStart + location.where +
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
            throw StartRefused(std::string(kCannotStart) +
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
