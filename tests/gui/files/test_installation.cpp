// Where the installation values come from: the environment, the settings file written by hand,
// the default; and the values the program refuses to start with.

#include "gui/files/installation.h"

#include "core/trace/console.h"
#include "support/core/fifo_watch.h"
#include "support/core/trace_capture.h"
#include "support/core/trace_lines.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace qm;
using qm::gui::Installation;
using qm::gui::StartRefused;
using qm::test::lines_of;

// Drives Installation::load() with settings files and environment variables made up for each case,
// then checks the values it returns, the console lines it prints or the text of the StartRefused
// it throws. One temporary folder stands in for the user's configuration, the system's and the
// data folder; init() points the XDG variables there and clears both configuration folders before
// each test or data row, so no case sees another's settings. write_ini() plants a file, refusal()
// turns a thrown refusal into text, and the tests compare the outcome. Whatever a case needs in a
// file or the environment must be in place before load() is called.
class TestInstallation : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // "config" is the user's folder and "system" the system-wide one, matching the names init()
    // gives to XDG_CONFIG_HOME and XDG_CONFIG_DIRS. A change to either name has to be made in both
    // places, or load() looks where no test writes.
    QString ini_path(const QString& config = "config") const {
        return m_dir.path() + "/" + config + "/quillmere/quillmere.ini";
    }

    // The settings file with exactly these bytes, as a person types it in an editor.
    void write_ini(const QByteArray& text, const QString& config = "config") {
        // init() has removed the whole configuration folder, so the path down to the file has to
        // be made again before it can be opened.
        QDir().mkpath(QFileInfo(ini_path(config)).absolutePath());
        QFile f(ini_path(config));
        // These check macros leave the function with a plain return on failure, so the helper has
        // to return void. Truncating lets one test write the file several times without remains of
        // a longer earlier text.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(text), text.size());
    }

    // Why load() refuses to start, or an empty text when it does not.
    static QString refusal() {
        // Only StartRefused is turned into text; an exception of another type passes through and
        // fails the test instead of being taken for a refusal.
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
        // These are unset, not set to nothing, because the two differ: an empty
        // QUILLMERE_DB_LOCATION makes load() refuse, while an absent one lets the settings file or
        // the default decide.
        qunsetenv("QUILLMERE_DB_LOCATION");
        qunsetenv("QUILLMERE_ADMIN_PASSWORD");
        qunsetenv("QUILLMERE_ADMIN_EMAIL");
        // Removing the folders whole also clears what is no plain file, such as the folder or the
        // pipe that some tests put at the path of quillmere.ini.
        QDir(m_dir.path() + "/config").removeRecursively();
        QDir(m_dir.path() + "/system").removeRecursively();
    }

    void nothing_configured() {
        const Installation inst = Installation::load();
        // The expected path lies under XDG_DATA_HOME as set by init(), so the default location is
        // tested without touching the real data folder of whoever runs the test.
        QCOMPARE(inst.db_location(), m_dir.path() + "/data/quillmere/database/database.db");
        QVERIFY(!inst.configured_admin());
        // For the default location the folder is made here, the reverse of a configured location,
        // whose missing folder stays missing.
        inst.prepare_location();
        QVERIFY(QDir(m_dir.path() + "/data/quillmere/database").exists());
    }

    // Each value is everything after the first "=" up to the end of its line, byte for byte,
    // but for the blanks around it.
    void values_are_read_as_written_data() {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QString>("password");
        QTest::newRow("comma and ampersand") << QByteArray("Tr0ub4dor,&3") << "Tr0ub4dor,&3";
        QTest::newRow("semicolon") << QByteArray("pa;ss") << "pa;ss";
        // Only a line that begins with a comment mark, after blanks at most, is a comment. Within
        // a value, "#" and ";" are kept, so "pa#ss" does not shrink to "pa".
        QTest::newRow("hash") << QByteArray("pa#ss") << "pa#ss";
        QTest::newRow("backslash") << QByteArray("back\\slash") << "back\\slash";
        // The doubled backslashes are C++ escapes: the file holds a, backslash, n, b, backslash,
        // x41, and the same eight characters must come back, with no line break and no "A" made of
        // them.
        QTest::newRow("escapes stay as typed") << QByteArray("a\\nb\\x41") << "a\\nb\\x41";
        QTest::newRow("spaces on both sides") << QByteArray("  two words  ") << "two words";
        QTest::newRow("tabs and spaces on both sides") << QByteArray("\t p1 \t") << "p1";
        QTest::newRow("blanks inside")
            << QByteArray("two  words\tand a tab") << "two  words\tand a tab";
        QTest::newRow("a tab") << QByteArray("a\tb") << "a\tb";
        QTest::newRow("quotes") << QByteArray("\"quoted\"") << "\"quoted\"";
        // Splitting happens at the first "=" only: "password=a=b==" gives the value "a=b==".
        QTest::newRow("equals signs") << QByteArray("a=b==") << "a=b==";
        QTest::newRow("percent and at") << QByteArray("%40@%") << "%40@%";
        QTest::newRow("beyond ASCII") << QByteArray("z\xc3\xb6\xc3\xab") << "zöë";
    }

    void values_are_read_as_written() {
        QFETCH(QByteArray, written);
        QFETCH(QString, password);
        // The path holds a semicolon, a comma and a space, so the location is put to the same
        // byte-for-byte rule as the password. Its folder is never made by the test, which the last
        // check relies on.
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
        QCOMPARE(QString::fromStdString(inst.configured_admin()->password), password);
        QCOMPARE(inst.configured_admin()->email, std::string("the.boss@example.test"));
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
        // The "\r" before each "\n" belongs to the line ending and is accepted, so the one that
        // counts is in the middle of the password.
        QTest::newRow("carriage return inside a value")
            << QByteArray("[admin]\r\npassword=Tr0u\rb4dor\r\n")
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
    }

    void unreadable_values_refuse_to_start() {
        QFETCH(QByteArray, written);
        QFETCH(QString, named);
        write_ini(written);
        const QString why = refusal();
        // The column holds only a fragment of the message, since the full text may include the
        // path of the temporary folder, which changes with each run.
        QVERIFY2(why.startsWith("Cannot start: ") && why.contains(named), qPrintable(why));
        QVERIFY(!why.contains("Tr0ub4dor"));
        QVERIFY(!why.contains('\n'));
    }

    // Files as editors and people write them: blanks around keys and values, CR LF line endings,
    // a byte-order mark at the start, no line break at the end. "%1" is the database's path.
    void files_as_people_write_them_data() {
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("blanks around keys and values") << QByteArray(
            "[database]\nlocation = %1\n[admin]\n  password = p1 \nemail\t=\tboss@x.test\t\n");
        QTest::newRow("CR LF line endings") << QByteArray(
            "[database]\r\nlocation=%1\r\n[admin]\r\npassword=p1\r\nemail=boss@x.test\r\n");
        QTest::newRow("a byte-order mark") << QByteArray(
            "\xEF\xBB\xBF[database]\nlocation=%1\n[admin]\npassword=p1\nemail=boss@x.test\n");
        // The byte-order mark stands before a comment here, not a section, and the section name
        // has blanks inside its brackets; "[ database ]" must still be taken as "[database]".
        QTest::newRow("all of them, as a Windows editor saves it") << QByteArray(
            "\xEF\xBB\xBF; settings\r\n[ database ]\r\nlocation = %1\r\n\r\n[admin]\r\n"
            "password = p1\r\nemail = boss@x.test\r\n");
        QTest::newRow("no line break at the end")
            << QByteArray("[database]\nlocation=%1\n[admin]\nemail=boss@x.test\npassword=p1");
    }
    void files_as_people_write_them() {
        QFETCH(QByteArray, written);
        const QByteArray location = (m_dir.path() + "/db/database.db").toUtf8();
        // The rows are built without the temporary folder's path, so "%1" is filled in here, in
        // this row's own copy of the bytes.
        write_ini(written.replace("%1", location));
        TraceCapture trace;
        const Installation inst = Installation::load();
        QCOMPARE(inst.db_location(), QString::fromUtf8(location));
        QCOMPARE(inst.configured_admin()->password, std::string("p1"));
        QCOMPARE(inst.configured_admin()->email, std::string("boss@x.test"));
        // Silence matters as much as the values: a byte-order mark or carriage return left on a
        // section or key name would make it unknown and show up as a warning.
        QCOMPARE(lines_of(trace), QStringList());
    }

    // Sections and keys the program does not know, slips of the pen most likely, are named on
    // one line of the console, which stays one line however many there are.
    void unknown_sections_and_keys_get_one_warning_line_data() {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QString>("named");
        QTest::newRow("only known keys")
            << QByteArray("[database]\nlocation=/srv/db.db\n[admin]\npassword=p1\nemail=a@b.cd\n")
            << QString();
        // Names are matched with their case. An unknown section is reported once by its own line,
        // and the location key inside it is not listed as well.
        QTest::newRow("a section in capitals")
            << QByteArray("[Database]\nlocation=/srv/db.db\n") << "[Database] (line 1)";
        QTest::newRow("a misspelt key")
            << QByteArray("[admin]\npasswd=p1\nemail=a@b.cd\n") << "[admin] passwd (line 2)";
        QTest::newRow("a key before any section")
            << QByteArray("; top\nlocation=/srv/db.db\n") << "[] location (line 2)";
        QTest::newRow("an empty section") << QByteArray("[admin]\n[extra]\n") << "[extra] (line 2)";
        QTest::newRow("seven of them")
            << QByteArray("[a]\nx=1\n[b]\n[admin]\np=1\nq=2\n[c]\n[d]\n[e]\ny=1\n[a]\nz=1\n")
            << "[a] (line 1), [b] (line 3), [admin] p (line 5), [admin] q (line 6), [c] (line 7) "
               "and 2 more";
    }
    void unknown_sections_and_keys_get_one_warning_line() {
        QFETCH(QByteArray, written);
        QFETCH(QString, named);
        write_ini(written);
        // The capture has to begin before load() runs, as the warning is printed during that call.
        TraceCapture trace;
        Installation::load();
        QCOMPARE(lines_of(trace), named.isEmpty() ? QStringList()
                                                  : QStringList{"Ignored in the settings file " +
                                                                ini_path() + ": " + named});
    }

    // A settings file far larger than three values need is refused before it is read, and so is
    // a pipe in its place, which would otherwise keep the program waiting for a writer.
    void what_is_no_settings_file_refuses_to_start_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        QTest::newRow("a file of 1 MiB and one byte") << "large"
                                                      << "larger than 1048576 bytes";
        QTest::newRow("a pipe") << "pipe"
                                << "not a regular file";
    }
    void what_is_no_settings_file_refuses_to_start() {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        // Filled only for the pipe row, and declared out here so that the watch lives past the
        // call to refusal() and can still be asked afterwards.
        std::optional<test::FifoWatch> pipe;
        if (kind == "pipe") {
            QVERIFY(QDir().mkpath(QFileInfo(ini_path()).path()));
            pipe.emplace(ini_path());
            QVERIFY(pipe->made());
        } else {
            // The two lines at the front take 8 + 12 = 20 bytes, the "#" filler 1048576 - 20, and
            // the final line break one more: 1048577 bytes, the smallest size over the limit.
            write_ini("[admin]\npassword=p1\n" + QByteArray(1024 * 1024 - 20, '#') + "\n");
        }
        // The whole message is compared, so the row also fails if the file is refused for a
        // different reason, such as the filler line having no "=".
        QCOMPARE(refusal(),
                 "Cannot start: cannot read the settings file " + ini_path() + ": " + why);
        if (pipe)
            QVERIFY2(!pipe->released(),
                     "the program waited on the pipe until its other end opened");
    }

    // Up to its limit a file is read whole, in time that grows with its length alone: 50,000
    // keys that the program does not know take one warning line.
    void a_file_up_to_1_mib_is_read() {
        QByteArray written = "[admin]\npassword=p1\n";
        for (int i = 0; i < 50000; ++i)
            written += "k" + QByteArray::number(i) + "= \n";
        write_ini(written);
        // Guards the test's own input: past the limit, load() would refuse the file for its size
        // and the test would no longer be about reading it.
        QVERIFY(written.size() <= 1024 * 1024);
        TraceCapture trace;
        QCOMPARE(Installation::load().configured_admin()->password, std::string("p1"));
        QCOMPARE(lines_of(trace),
                 QStringList{"Ignored in the settings file " + ini_path() +
                             ": [admin] k0 (line 3), [admin] k1 (line 4), [admin] k2 (line 5), "
                             "[admin] k3 (line 6), [admin] k4 (line 7) and 49995 more"});
    }

    void unreadable_settings_file_refuses_to_start() {
        // Makes a folder with the name of the settings file, which cannot be read as a file
        // whatever rights the user running the test has, whereas root could still read a file
        // without read permission.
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
        // QTEST compares with the "why" column of the current row, here the complete message.
        QTEST(refusal(), "why");
    }

    // An empty password is no password, from either place, as the first-start dialog refuses one.
    void empty_password_counts_as_not_configured() {
        qputenv("QUILLMERE_ADMIN_PASSWORD", "");
        QVERIFY(!Installation::load().configured_admin());
        // The empty environment variable is still set at this point, so this shows that an empty
        // password there falls through to the settings file instead of hiding it.
        write_ini("[admin]\npassword=from-ini\n");
        QCOMPARE(Installation::load().configured_admin()->password, std::string("from-ini"));
        write_ini("[admin]\npassword=\n");
        QVERIFY(!Installation::load().configured_admin());
    }

    // The system's settings file serves where the user's gives no value.
    void system_settings_file_fills_in() {
        // The two files are merged key by key: the user's file gives only an email, which replaces
        // the system's, while the password it lacks comes from the system's file.
        write_ini("[admin]\npassword=from-system\nemail=system@example.test\n", "system");
        write_ini("[admin]\nemail=user@example.test\n");
        const auto admin = Installation::load().configured_admin();
        QVERIFY(admin);
        QCOMPARE(admin->password, std::string("from-system"));
        QCOMPARE(admin->email, std::string("user@example.test"));
    }
};

// The guiless main sets up a QCoreApplication only, so these tests run without a display.
QTEST_GUILESS_MAIN(TestInstallation)
#include "test_installation.moc"
