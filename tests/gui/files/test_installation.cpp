// Where the installation values come from: the environment, the settings file written by hand,
// the default; and the values the program refuses to start with.

#include "gui/files/installation.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using qm::gui::Installation;
using qm::gui::StartRefused;

class TestInstallation : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString ini_path(const QString& config = "config") const {
        return m_dir.path() + "/" + config + "/quillmere/quillmere.ini";
    }

    // The settings file with exactly these bytes, as a person types it in an editor.
    void write_ini(const QByteArray& text, const QString& config = "config") {
        QDir().mkpath(QFileInfo(ini_path(config)).absolutePath());
        QFile f(ini_path(config));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(text), text.size());
    }

    // Why load() refuses to start, or an empty text when it does not.
    static QString refusal() {
        try {
            Installation::load();
        } catch (const StartRefused& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

private slots:
    void init() {
        qputenv("XDG_CONFIG_HOME", (m_dir.path() + "/config").toUtf8());
        qputenv("XDG_CONFIG_DIRS", (m_dir.path() + "/system").toUtf8());
        qputenv("XDG_DATA_HOME", (m_dir.path() + "/data").toUtf8());
        qunsetenv("QUILLMERE_DB_LOCATION");
        qunsetenv("QUILLMERE_ADMIN_PASSWORD");
        qunsetenv("QUILLMERE_ADMIN_EMAIL");
        QDir(m_dir.path() + "/config").removeRecursively();
        QDir(m_dir.path() + "/system").removeRecursively();
    }

    void nothing_configured() {
        const Installation inst = Installation::load();
        QVERIFY(inst.is_default_location());
        QCOMPARE(inst.db_location(), m_dir.path() + "/data/quillmere/database/database.db");
        QVERIFY(!inst.configured_admin());
        inst.prepare_location();
        QVERIFY(QDir(m_dir.path() + "/data/quillmere/database").exists());
    }

    // Each value is everything after the first "=" up to the end of its line, byte for byte.
    void values_are_read_exactly_as_written_data() {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QString>("password");
        QTest::newRow("comma and ampersand") << QByteArray("Tr0ub4dor,&3") << "Tr0ub4dor,&3";
        QTest::newRow("semicolon") << QByteArray("pa;ss") << "pa;ss";
        QTest::newRow("hash") << QByteArray("pa#ss") << "pa#ss";
        QTest::newRow("backslash") << QByteArray("back\\slash") << "back\\slash";
        QTest::newRow("escapes stay as typed") << QByteArray("a\\nb\\x41") << "a\\nb\\x41";
        QTest::newRow("spaces on both sides") << QByteArray("  two words  ") << "  two words  ";
        QTest::newRow("a tab") << QByteArray("a\tb") << "a\tb";
        QTest::newRow("quotes") << QByteArray("\"quoted\"") << "\"quoted\"";
        QTest::newRow("equals signs") << QByteArray("a=b==") << "a=b==";
        QTest::newRow("percent and at") << QByteArray("%40@%") << "%40@%";
        QTest::newRow("beyond ASCII") << QByteArray("z\xc3\xb6\xc3\xab") << "zöë";
    }

    void values_are_read_exactly_as_written() {
        QFETCH(QByteArray, written);
        QFETCH(QString, password);
        const QByteArray location = (m_dir.path() + "/a;b,c/data base.db").toUtf8();
        write_ini("; written by hand\n"
                  "[database]\n"
                  "location=" +
                  location +
                  "\n"
                  "\n"
                  "  # another comment\n"
                  "[admin]\n"
                  "password=" +
                  written +
                  "\n"
                  "email = the.boss@example.test\n");
        const Installation inst = Installation::load();
        QCOMPARE(inst.db_location(), QString::fromUtf8(location));
        QVERIFY(!inst.is_default_location());
        QCOMPARE(QString::fromStdString(inst.configured_admin()->password), password);
        QCOMPARE(inst.configured_admin()->email, std::string(" the.boss@example.test"));
        // A configured location's folder is never created by the program.
        inst.prepare_location();
        QVERIFY(!QDir(m_dir.path() + "/a;b,c").exists());
    }

    // A value that cannot be taken exactly as written stops the start with one line that names
    // the key (or the line), and never shows the password.
    void unreadable_values_refuse_to_start_data() {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QString>("named");
        QTest::newRow("line without =")
            << QByteArray("[admin]\npassword Tr0ub4dor\n") << "quillmere.ini, line 2 is neither";
        QTest::newRow("key given twice")
            << QByteArray("[admin]\npassword=Tr0ub4dor\n[admin]\npassword=Tr0ub4dor2\n")
            << "quillmere.ini: [admin] password is given twice (again on line 4)";
        QTest::newRow("carriage return")
            << QByteArray("[admin]\r\npassword=Tr0ub4dor\r\n")
            << "quillmere.ini: [admin] password holds a control character (line 2)";
        QTest::newRow("escape character") << QByteArray("[admin]\nemail=a\x1b@b.cd\n")
                                          << "quillmere.ini: [admin] email holds a control";
        QTest::newRow("not UTF-8") << QByteArray("[admin]\npassword=Tr0ub4dor\xff\n")
                                   << "quillmere.ini: [admin] password is not UTF-8 text (line 2)";
        QTest::newRow("empty location")
            << QByteArray("[database]\nlocation=\n") << "[database] location in ";
        QTest::newRow("relative location")
            << QByteArray("[database]\nlocation=data/database.db\n")
            << "quillmere.ini is not an absolute path: data/database.db";
        QTest::newRow("location with a space in front")
            << QByteArray("[database]\nlocation= /srv/database.db\n")
            << "is not an absolute path:  /srv/database.db";
    }

    void unreadable_values_refuse_to_start() {
        QFETCH(QByteArray, written);
        QFETCH(QString, named);
        write_ini(written);
        const QString why = refusal();
        QVERIFY2(why.startsWith("Cannot start: ") && why.contains(named), qPrintable(why));
        QVERIFY(!why.contains("Tr0ub4dor"));
        QVERIFY(!why.contains('\n'));
    }

    void unreadable_settings_file_refuses_to_start() {
        QDir().mkpath(ini_path());
        const QString why = refusal();
        QVERIFY2(why.startsWith("Cannot start: cannot read the settings file " + ini_path()),
                 qPrintable(why));
    }

    void environment_wins_over_settings_file() {
        write_ini("[database]\nlocation=" + (m_dir.path() + "/ini/database.db").toUtf8() +
                  "\n[admin]\npassword=from-ini\nemail=ini@example.test\n");
        qputenv("QUILLMERE_DB_LOCATION", (m_dir.path() + "/env/database.db").toUtf8());
        qputenv("QUILLMERE_ADMIN_PASSWORD", "from-env");
        qputenv("QUILLMERE_ADMIN_EMAIL", "");
        const Installation inst = Installation::load();
        QCOMPARE(inst.db_location(), m_dir.path() + "/env/database.db");
        QCOMPARE(inst.configured_admin()->password, std::string("from-env"));
        QCOMPARE(inst.configured_admin()->email, std::string());
    }

    void environment_location_must_be_absolute_data() {
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<QString>("why");
        QTest::newRow("empty") << QByteArray()
                               << "Cannot start: QUILLMERE_DB_LOCATION is empty; it must be the "
                                  "absolute path of the database file";
        QTest::newRow("relative")
            << QByteArray("database/database.db")
            << "Cannot start: QUILLMERE_DB_LOCATION is not an absolute path: database/database.db";
        QTest::newRow("not UTF-8") << QByteArray("/srv/\xff.db")
                                   << "Cannot start: QUILLMERE_DB_LOCATION is not UTF-8 text";
    }

    void environment_location_must_be_absolute() {
        QFETCH(QByteArray, location);
        qputenv("QUILLMERE_DB_LOCATION", location);
        QTEST(refusal(), "why");
    }

    // An empty password is no password, from either place, as the first-start dialog refuses one.
    void empty_password_counts_as_not_configured() {
        qputenv("QUILLMERE_ADMIN_PASSWORD", "");
        QVERIFY(!Installation::load().configured_admin());
        write_ini("[admin]\npassword=from-ini\n");
        QCOMPARE(Installation::load().configured_admin()->password, std::string("from-ini"));
        write_ini("[admin]\npassword=\n");
        QVERIFY(!Installation::load().configured_admin());
    }

    // The system's settings file serves where the user's gives no value.
    void system_settings_file_fills_in() {
        write_ini("[admin]\npassword=from-system\nemail=system@example.test\n", "system");
        write_ini("[admin]\nemail=user@example.test\n");
        const auto admin = Installation::load().configured_admin();
        QVERIFY(admin);
        QCOMPARE(admin->password, std::string("from-system"));
        QCOMPARE(admin->email, std::string("user@example.test"));
    }
};

QTEST_GUILESS_MAIN(TestInstallation)
#include "test_installation.moc"
