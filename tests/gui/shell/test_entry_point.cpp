// The program as a process: its start-up lines and how it ends when the store cannot open.

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

class TestEntryPoint : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString program() const {
        return QString::fromLocal8Bit(qgetenv("QM_BUILD_DIR")) + "/src/quillmere";
    }

    // The program's environment: its own home and settings folders, and the installation
    // values in the environment unless `db` is empty.
    QProcessEnvironment environment(const QString& db) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("QUILLMERE_DB_LOCATION");
        env.remove("QUILLMERE_ADMIN_PASSWORD");
        env.remove("QUILLMERE_ADMIN_EMAIL");
        if (!db.isEmpty()) {
            env.insert("QUILLMERE_DB_LOCATION", db);
            env.insert("QUILLMERE_ADMIN_PASSWORD", "entry-secret");
        }
        env.insert("HOME", m_dir.path());
        env.insert("XDG_CONFIG_HOME", m_dir.path() + "/config");
        env.insert("XDG_CONFIG_DIRS", m_dir.path() + "/system-config");
        return env;
    }

    // Starts the program on the given database path.
    std::unique_ptr<QProcess> start(const QString& db) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment(db));
        process->setWorkingDirectory(m_dir.path());
        process->start(program(), {});
        return process;
    }

    static QStringList read_lines_until(QProcess& p, const QString& last) {
        QByteArray out;
        for (int i = 0; i < 200 && !out.contains(last.toUtf8()); ++i) {
            if (!p.waitForReadyRead(100) && p.state() == QProcess::NotRunning)
                break;
            out += p.readAllStandardOutput();
        }
        out += p.readAllStandardOutput();
        return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    }

private slots:
    // Started where no windowing system can be reached, the program says so in one line on
    // standard error and ends with status 1, before it touches the database.
    void no_display_is_one_line_and_status_1_data() {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::newRow("no display named") << QString() << QString();
        QTest::newRow("empty DISPLAY") << "DISPLAY" << QString();
        QTest::newRow("X display that does not answer") << "DISPLAY"
                                                        << "unix:/nonexistent/quillmere-x11";
        QTest::newRow("Wayland display that does not answer") << "WAYLAND_DISPLAY"
                                                              << "quillmere-no-such-wayland";
    }
    void no_display_is_one_line_and_status_1() {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        const QString db = m_dir.path() + "/no-display/database.db";
        QDir(m_dir.path()).mkpath("no-display");
        QProcessEnvironment env;
        env.insert("PATH", qEnvironmentVariable("PATH"));
        env.insert("HOME", m_dir.path());
        env.insert("XDG_CONFIG_HOME", m_dir.path() + "/config");
        env.insert("XDG_RUNTIME_DIR", m_dir.path());
        env.insert("QUILLMERE_DB_LOCATION", db);
        if (!variable.isEmpty())
            env.insert(variable, value);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program(), {});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(p.readAllStandardError(),
                 QByteArray("no display: set DISPLAY or run on a desktop\n"));
        QCOMPARE(p.readAllStandardOutput(), QByteArray());
        QVERIFY(!QFile::exists(db));
    }

    void start_up_lines_in_order() {
        QDir(m_dir.path()).mkpath("ok/database");
        const QString db = m_dir.path() + "/ok/database/database.db";
        auto p = start(db);
        const QStringList lines = read_lines_until(*p, "Database created successfully");
        p->terminate();
        p->waitForFinished(5000);
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], "DATABASELOCATION " + db);
        QVERIFY(lines[1].startsWith("app /") && lines[1].endsWith("/src/gui/shell/app.cpp"));
        QCOMPARE(lines.mid(2),
                 (QStringList{"Created admin successfully", "Database closed successfully.",
                              "Database created successfully"}));
        for (const QString& line : lines)
            QVERIFY(!line.contains("entry-secret"));
    }

    void missing_database_folder_ends_the_program() {
        const QString db = m_dir.path() + "/no-such-folder/database.db";
        auto p = start(db);
        QVERIFY(p->waitForFinished(10000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QVERIFY(p->exitCode() != 0);
        const QStringList lines =
            QString::fromUtf8(p->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], "DATABASELOCATION " + db);
        QCOMPARE(
            lines[2],
            QString("Something went wrong connecting to database. unable to open database file"));
        QVERIFY(!QFile::exists(db));
    }

    // A settings file written by hand whose password cannot be taken as written: the program
    // ends with status 1 after one line that names the key, and creates no database.
    void unreadable_settings_file_ends_the_program() {
        QDir(m_dir.path()).mkpath("ini/database");
        QDir(m_dir.path()).mkpath("config/quillmere");
        const QString db = m_dir.path() + "/ini/database/database.db";
        QFile ini(m_dir.path() + "/config/quillmere/quillmere.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[database]\nlocation=" + db.toUtf8() +
                  "\n[admin]\npassword=Tr0u\x01"
                  "b4dor\n");
        ini.close();
        auto p = start({});
        const bool finished = p->waitForFinished(10000);
        ini.remove();
        QVERIFY(finished);
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 1);
        const QStringList lines =
            QString::fromUtf8(p->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        const QString why = "Cannot start: " + ini.fileName() +
                            ": [admin] password holds a control character (line 4)";
        QCOMPARE(lines, QStringList{why});
        // Standard error has it too, for a start from a terminal whose output goes elsewhere.
        const QStringList errors =
            QString::fromUtf8(p->readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        QVERIFY2(errors.contains(why), qPrintable(errors.join('\n')));
        QVERIFY(!QFile::exists(db));
    }

    // A signal while the first-start dialog waits for the administrator's values ends the
    // dialog as it ends the program; the line says so, rather than that someone cancelled it,
    // and the program ends by that signal.
    void signal_during_the_first_start_dialog_is_named() {
        QDir(m_dir.path()).mkpath("dialog/database");
        const QString db = m_dir.path() + "/dialog/database/database.db";
        QProcessEnvironment env = environment({});
        env.insert("QUILLMERE_DB_LOCATION", db);
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_dir.path());
        p.start(program(), {});
        // The administrator row is missing, so building the login page asks for its values;
        // a signal sent before the dialog's loop runs is acted on as soon as it does.
        const QStringList started = read_lines_until(p, "app /");
        QVERIFY2(!started.isEmpty() && started.last().startsWith("app /"),
                 qPrintable(started.join('\n')));
        p.terminate();
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        QCOMPARE(p.exitCode(), SIGTERM);
        const QStringList lines =
            QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines, QStringList{"Cannot start: SIGTERM arrived while the first-start dialog "
                                    "was open"});
    }

    void file_that_is_not_a_database_still_starts() {
        QDir(m_dir.path()).mkpath("text/database");
        const QString db = m_dir.path() + "/text/database/database.db";
        QFile f(db);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(200, 'x'));
        f.close();
        auto p = start(db);
        const QStringList lines = read_lines_until(*p, "Database already exists");
        QVERIFY(p->state() == QProcess::Running);
        p->terminate();
        p->waitForFinished(5000);
        QCOMPARE(lines.last(), QString("Database already exists file is not a database"));
    }
};

QTEST_GUILESS_MAIN(TestEntryPoint)
#include "test_entry_point.moc"
