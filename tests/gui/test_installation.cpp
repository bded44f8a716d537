// Where the installation values come from: the environment, the settings file, the default.

#include "gui/installation.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using qm::gui::Installation;

// Each test sets environment variables or writes a settings file, then calls Installation::load()
// and checks what it took from where. All files lie below one temporary folder, which lives as
// long as the test object.
class TestInstallation : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    void write_ini(const QMap<QString, QString>& values) {
        // This has to name the same settings file that Installation::load() reads. It is cleared
        // first, so that keys from an earlier test do not remain, and sync() writes the values out
        // before they are loaded.
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "quillmere", "quillmere");
        s.clear();
        for (auto it = values.begin(); it != values.end(); ++it)
            s.setValue(it.key(), it.value());
        s.sync();
    }

private slots:
    // Qt calls this before each test function, so variables set by one test do not reach the next.
    // The XDG variables must be set before write_ini(), which would otherwise clear the settings
    // file in the user's own configuration folder.
    void init() {
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (m_dir.path() + "/data").toUtf8());
        qunsetenv("QUILLMERE_DB_LOCATION");
        qunsetenv("QUILLMERE_ADMIN_PASSWORD");
        qunsetenv("QUILLMERE_ADMIN_EMAIL");
        write_ini({});
    }

    void nothing_configured() {
        const Installation inst = Installation::load();
        QVERIFY(inst.is_default_location());
        QCOMPARE(inst.db_location(), m_dir.path() + "/data/quillmere/database/database.db");
        QVERIFY(!inst.configured_admin());
        // For the default location the folder is made here, parents included;
        // settings_file_values() shows the opposite for a configured one.
        inst.prepare_location();
        QVERIFY(QDir(m_dir.path() + "/data/quillmere/database").exists());
    }

    void settings_file_values() {
        write_ini({{"database/location", m_dir.path() + "/ini/database.db"},
                   {"admin/password", "from-ini"},
                   {"admin/email", "ini@example.test"}});
        const Installation inst = Installation::load();
        QCOMPARE(inst.db_location(), m_dir.path() + "/ini/database.db");
        QVERIFY(!inst.is_default_location());
        QCOMPARE(inst.configured_admin()->password, std::string("from-ini"));
        QCOMPARE(inst.configured_admin()->email, std::string("ini@example.test"));
        // A configured location's folder is never created by the program.
        inst.prepare_location();
        QVERIFY(!QDir(m_dir.path() + "/ini").exists());
    }

    void environment_wins_over_settings_file() {
        // The file gives no email and neither does the environment, so the password from the
        // environment comes with an empty email and does not need one to count.
        write_ini({{"database/location", m_dir.path() + "/ini/database.db"},
                   {"admin/password", "from-ini"}});
        qputenv("QUILLMERE_DB_LOCATION", (m_dir.path() + "/env/database.db").toUtf8());
        qputenv("QUILLMERE_ADMIN_PASSWORD", "from-env");
        const Installation inst = Installation::load();
        QCOMPARE(inst.db_location(), m_dir.path() + "/env/database.db");
        QCOMPARE(inst.configured_admin()->password, std::string("from-env"));
        QCOMPARE(inst.configured_admin()->email, std::string());
    }

    void relative_location_is_made_absolute() {
        // Only that the path becomes absolute is checked, not which folder it is resolved against.
        qputenv("QUILLMERE_DB_LOCATION", "database/database.db");
        QVERIFY(QFileInfo(Installation::load().db_location()).isAbsolute());
    }
};

// Runs with a QCoreApplication, so this test needs no display.
QTEST_GUILESS_MAIN(TestInstallation)
#include "test_installation.moc"
