// quillmere-records with standard input, standard output, pipes and devices for FILE: real
// pipes (from the test, and between processes in a shell), named pipes, /dev/full, closed
// descriptors and a pseudo-terminal.

#include "core/codec/record_file.h"
#include "records_tool_process.h"
#include "support/realistic_rows.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

using namespace qm;
using test::bytes_of;
using test::run_shell;
using test::run_tool;
using test::ToolRun;

namespace {

// The most dump reads from a stream: 256 MiB.
constexpr qint64 kLimit = qint64{256} << 20;

// The whole of standard error for a refused dump, line end included. It is compared for equality,
// so an extra line or a changed word fails the test.
QString unreadable(const QString& reason) {
    return "quillmere-records: unreadable: " + reason + "\n";
}

} // namespace

// The slots share m_dir: initTestCase puts a.dat and in.json there, and the shell scripts run in
// it and name both without a path. out.dat and the pipe p are reused from row to row, so a row has
// to clear or overwrite what an earlier one left.
class TestRecordsStreams : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // a.dat holds these, and in.json the same as JSON.
    RecordSet m_records = test::realistic_rows(300, 7);
    // Taken from a dump of a.dat by name, so the stream tests compare one way of reading with the
    // other, not with a text kept here.
    QByteArray m_json;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Encoded in this process, without the tool: what write has to produce from in.json, byte for
    // byte.
    QByteArray file_bytes() const {
        return QByteArray::fromStdString(record_file::encode(m_records));
    }

private slots:
    // Qt Test runs this slot first and skips the others if it fails, so they can rely on both
    // files.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QVERIFY(record_file::write_file(path("a.dat").toStdString(), m_records, nullptr));
        const ToolRun dumped = run_tool({"dump", path("a.dat")});
        QCOMPARE(dumped.exit_code, 0);
        // A broken dump would agree with itself later, so its start is checked against fixed text
        // before it becomes the reference.
        QVERIFY(dumped.out.startsWith("[\n  [0,{\"employee_id\":"));
        m_json = dumped.out;
        QVERIFY(test::put_file(path("in.json"), m_json));
    }

    // Read as a stream, the file gives what dump gives when it reads it by name.
    void dump_reads_streams_data() {
        QTest::addColumn<QString>("script");
        QTest::newRow("- from a pipe") << R"(cat a.dat | "$TOOL" dump -)";
        QTest::newRow("/dev/stdin from a pipe") << R"(cat a.dat | "$TOOL" dump /dev/stdin)";
        QTest::newRow("/dev/fd/0 from a pipe") << R"(cat a.dat | "$TOOL" dump /dev/fd/0)";
        QTest::newRow("- from a file") << R"("$TOOL" dump - < a.dat)";
        QTest::newRow("/dev/stdin from a file") << R"("$TOOL" dump /dev/stdin < a.dat)";
        // The shell replaces <(...) with a name such as /dev/fd/63, so the tool gets a path that
        // leads to a pipe. This row needs a shell that knows the form, as bash does.
        QTest::newRow("a process substitution") << R"("$TOOL" dump <(cat a.dat))";
        // Opening a named pipe waits for the other end, so cat runs in the background; in the
        // foreground it would block before the tool could start. The first rm clears a p left
        // behind, on which mkfifo would fail, and s keeps the tool's status past the last rm.
        QTest::newRow("a named pipe")
            << R"(rm -f p && mkfifo p && { cat a.dat > p & } && "$TOOL" dump p; s=$?; rm p; exit $s)";
        QTest::newRow("-- then -") << R"(cat a.dat | "$TOOL" dump -- -)";
    }
    void dump_reads_streams() {
        QFETCH(QString, script);
        const ToolRun r = run_shell(script, m_dir.path());
        // Compared first, since a failed comparison ends the test: a refusal is then reported with
        // the tool's message and not as a bare status.
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.exit_code, 0);
        QCOMPARE(r.out, m_json);
    }

    // The file given on the test's own pipe, in a folder where nothing else could be read.
    void dump_reads_the_test_s_pipe() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const ToolRun r = run_tool({"dump", "-"}, file_bytes(), folder.path());
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.exit_code, 0);
        QCOMPARE(r.out, m_json);
    }

    // A stream is read up to the limit and no further: a longer one, an endless one included,
    // is refused without taking more memory, and one at the limit is decoded.
    void dump_refuses_what_a_stream_cannot_give_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("err");
        const QString too_long = " holds more than 256 MiB; save it to a file and dump that";
        QTest::newRow("an empty pipe")
            << R"(: | "$TOOL" dump -)" << unreadable("the file is empty");
        // 268435456 zero bytes. The message comes from decoding the first of them and not from the
        // limit, which shows that a stream of exactly this length is let through.
        QTest::newRow("a pipe at the limit")
            << QString(R"(head -c %1 /dev/zero | "$TOOL" dump -)").arg(kLimit)
            << unreadable("unknown opcode 0x00 at byte 0");
        QTest::newRow("a pipe a byte over the limit")
            << QString(R"(head -c %1 /dev/zero | "$TOOL" dump -)").arg(kLimit + 1)
            << unreadable("standard input" + too_long);
        // cat ends only when its pipe has no reader left, so this row finishes only if the tool
        // stops reading by itself.
        QTest::newRow("an endless pipe")
            << R"(cat /dev/zero | "$TOOL" dump -)" << unreadable("standard input" + too_long);
        QTest::newRow("an endless device")
            << R"("$TOOL" dump /dev/zero)" << unreadable("/dev/zero" + too_long);
        // The tool starts without descriptor 0. Reading it fails with EBADF, which must not pass
        // for an empty input.
        QTest::newRow("standard input closed")
            << R"("$TOOL" dump - <&-)"
            << unreadable("cannot read standard input: Bad file descriptor");
    }
    void dump_refuses_what_a_stream_cannot_give() {
        QFETCH(QString, script);
        QFETCH(QString, err);
        const ToolRun r = run_shell(script, m_dir.path());
        QCOMPARE(QString::fromUtf8(r.err), err);
        QCOMPARE(r.exit_code, 1);
        // Even a stream refused after 256 MiB leaves standard output empty, so a program
        // downstream cannot take part of a dump for a whole one.
        QCOMPARE(r.out, QByteArray());
    }

    // Standard output, and every other pipe or device, takes the bytes as they are written:
    // no file named '-', no new file beside it, nothing renamed over it.
    void write_writes_streams_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("file");      // where the bytes are looked for afterwards
        QTest::addColumn<QByteArray>("before"); // what that file held before them
        QTest::newRow("- to a file") << R"("$TOOL" write - < in.json > out.dat)"
                                     << "out.dat" << QByteArray();
        QTest::newRow("/dev/stdout to a file") << R"("$TOOL" write /dev/stdout < in.json > out.dat)"
                                               << "out.dat" << QByteArray();
        // A tool that truncated the file, or replaced it by renaming, would lose the three bytes
        // in `before`.
        QTest::newRow("- appended to a file")
            << R"(printf old > out.dat && "$TOOL" write - < in.json >> out.dat)"
            << "out.dat" << QByteArray("old");
        QTest::newRow("/dev/stdout appended to a file")
            << R"(printf old > out.dat && "$TOOL" write /dev/stdout < in.json >> out.dat)"
            << "out.dat" << QByteArray("old");
        // FILE names the very file that standard output is open on. Keeping "old" means that the
        // tool has to add to it as a stream here, where replacing a named file would drop the old
        // bytes.
        QTest::newRow("the file that is standard output, by its name")
            << R"(printf old > out.dat && "$TOOL" write out.dat < in.json >> out.dat)"
            << "out.dat" << QByteArray("old");
        QTest::newRow("- into a pipe") << R"("$TOOL" write - < in.json | cat > out.dat)"
                                       << "out.dat" << QByteArray();
        QTest::newRow("/dev/fd/1 into a pipe")
            << R"("$TOOL" write /dev/fd/1 < in.json | cat > out.dat)"
            << "out.dat" << QByteArray();
        // The background cat is the reader, and wait lets it finish out.dat before the test looks
        // at it. Status 9 tells that p is no longer a pipe, as when a regular file was renamed
        // over it.
        QTest::newRow("a named pipe, which stays one")
            << R"(rm -f p && mkfifo p && { cat p > out.dat & } && "$TOOL" write p < in.json;
                  s=$?; wait; [ -p p ] || exit 9; rm p; exit $s)"
            << "out.dat" << QByteArray();
        QTest::newRow("dump into write, through pipes")
            << R"(cat a.dat | "$TOOL" dump - | "$TOOL" write - | cat > out.dat)"
            << "out.dat" << QByteArray();
    }
    void write_writes_streams() {
        QFETCH(QString, script);
        QFETCH(QString, file);
        QFETCH(QByteArray, before);
        // An out.dat from the row before would be in the first listing but is taken out of the
        // second, so the two would differ.
        QFile::remove(path(file));
        // Hidden entries count too, as a temporary file beside the target may have a name that
        // starts with a dot.
        const QStringList entries = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden);
        const ToolRun r = run_shell(script, m_dir.path());
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.exit_code, 0);
        QCOMPARE(bytes_of(path(file)), before + file_bytes());
        QStringList now = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden);
        now.removeAll(file);
        QCOMPARE(now, entries);
    }

    // Into the test's own pipe, under each name of standard output.
    void write_fills_the_test_s_pipe_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("-") << "-";
        QTest::newRow("/dev/stdout") << "/dev/stdout";
        // Resolved by the process that opens it, so inside the tool this is the pipe to the test
        // and not the test's own standard output.
        QTest::newRow("/dev/fd/1") << "/dev/fd/1";
        QTest::newRow("/proc/self/fd/1") << "/proc/self/fd/1";
    }
    void write_fills_the_test_s_pipe() {
        QFETCH(QString, file);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const ToolRun r = run_tool({"write", file}, m_json, folder.path());
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.exit_code, 0);
        QCOMPARE(r.out, file_bytes());
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

    void write_reports_what_a_stream_cannot_take_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err_start"); // the one line on standard error begins so
        const QString me = "quillmere-records: ";
        QTest::newRow("/dev/null") << R"("$TOOL" write /dev/null < in.json)" << 0 << "";
        // /dev/full can be opened, but writes to it fail with ENOSPC, so the error shows only once
        // bytes are sent.
        QTest::newRow("- into a full device")
            << R"("$TOOL" write - < in.json > /dev/full)" << 1
            << me + "cannot write to standard output: No space left on device\n";
        QTest::newRow("a full device by its name")
            << R"("$TOOL" write /dev/full < in.json)" << 1
            << me + "cannot write to /dev/full: No space left on device\n";
        QTest::newRow("- with standard output closed")
            << R"("$TOOL" write - < in.json >&-)" << 1
            << me + "cannot write to standard output: Bad file descriptor\n";
        // The shell creates out.dat before the tool runs, so its existence proves nothing; -s asks
        // whether it holds any bytes, and 9 reports that it does.
        QTest::newRow("- of what is not JSON writes nothing")
            << R"(echo '[' | "$TOOL" write - > out.dat; s=$?; [ -s out.dat ] && exit 9; exit $s)"
            << 1 << me + "standard input is not valid JSON: ";
    }
    void write_reports_what_a_stream_cannot_take() {
        QFETCH(QString, script);
        QFETCH(int, status);
        QFETCH(QString, err_start);
        const ToolRun r = run_shell(script, m_dir.path());
        const QString err = QString::fromUtf8(r.err);
        // Every text starts with the empty one, so an empty err_start needs a comparison of its
        // own. In the other rows the end of the message is free, but its only newline must be its
        // last character.
        if (err_start.isEmpty())
            QCOMPARE(err, QString());
        else
            QVERIFY2(err.startsWith(err_start) && err.indexOf('\n') == err.size() - 1,
                     qPrintable(err));
        QCOMPARE(r.exit_code, status);
        QCOMPARE(r.out, QByteArray());
        QFile::remove(path("out.dat"));
    }

    // A record file is binary: none is read from a terminal, where dump would wait for a
    // person to type it, and none is written to one, whose controls its texts could drive.
    void terminals_are_refused_data() {
        // TERMINAL stands in args and err for the device's name, which is known only once the test
        // has opened one.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("terminal_is"); // "input", "output" or "FILE"
        QTest::addColumn<QString>("err");
        const QString me = "quillmere-records: ";
        QTest::newRow("dump - from a terminal")
            << QStringList{"dump", "-"} << "input"
            << me + "unreadable: standard input is a terminal; a record file is read from a "
                    "file or a pipe\n";
        QTest::newRow("dump of a terminal by its name")
            << QStringList{"dump", "TERMINAL"} << "FILE"
            << me + "unreadable: TERMINAL is a terminal; a record file is read from a file or a "
                    "pipe\n";
        QTest::newRow("write - to a terminal")
            << QStringList{"write", "-"} << "output"
            << me + "standard output is a terminal; a record file goes to a file or a pipe\n";
        QTest::newRow("write /dev/stdout to a terminal")
            << QStringList{"write", "/dev/stdout"} << "output"
            << me + "standard output is a terminal; a record file goes to a file or a pipe\n";
        QTest::newRow("write to a terminal by its name")
            << QStringList{"write", "TERMINAL"} << "FILE"
            << me + "TERMINAL is a terminal; a record file goes to a file or a pipe\n";
    }
    void terminals_are_refused() {
        QFETCH(QStringList, args);
        QFETCH(QString, terminal_is);
        QFETCH(QString, err);
        test::PseudoTerminal terminal;
        QVERIFY2(terminal.is_open(), "no pseudo-terminal could be opened");
        args.replaceInStrings("TERMINAL", terminal.name());
        QTemporaryDir folder; // where a file named '-' would appear
        QVERIFY(folder.isValid());
        QProcess p;
        p.setWorkingDirectory(folder.path());
        // In the "FILE" rows neither stream is the terminal: both stay pipes, and the tool reaches
        // the device by its name alone.
        if (terminal_is == "input")
            p.setStandardInputFile(terminal.name());
        if (terminal_is == "output")
            p.setStandardOutputFile(terminal.name());
        p.start(test::records_tool(), args);
        QVERIFY2(p.waitForStarted(60000), qPrintable(p.errorString()));
        // With the terminal as input there is no pipe to fill. The write rows get valid JSON, so
        // that only the terminal can be the reason for the refusal.
        if (terminal_is != "input")
            p.write(m_json);
        p.closeWriteChannel();
        QVERIFY2(p.waitForFinished(120000), "the tool did not end: it waits for the terminal");
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()),
                 QString(err).replace("TERMINAL", terminal.name()));
        QCOMPARE(p.exitCode(), 1);
        QCOMPARE(p.readAllStandardOutput(), QByteArray());
        // When standard output is the terminal, the pipe read above has nothing to show; what
        // reached the device is seen from its other end.
        QCOMPARE(terminal.written(), QByteArray());
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // Started with core files allowed, the tool turns them off before it reads a byte: what it
    // holds in memory (passwords, SSNs) never lands in a core file.
    void the_tool_allows_no_core_file() {
        rlimit allowed{};
        QVERIFY(getrlimit(RLIMIT_CORE, &allowed) == 0);
        // An ordinary process cannot raise a hard limit of 0, so the child would start at 0 and
        // the check below would pass without the tool doing anything.
        if (allowed.rlim_max == 0)
            QSKIP("core files are not allowed here at all, so the tool cannot be seen to refuse "
                  "them");
        QProcess p;
        // Runs in the child before the tool's program is loaded, and the limits carry over to it.
        // The soft limit is raised to the hard one, which is not 0 here, so a 0 seen later comes
        // from the tool.
        p.setChildProcessModifier([max = allowed.rlim_max] {
            const rlimit any{max, max};
            setrlimit(RLIMIT_CORE, &any);
        });
        p.start(test::records_tool(), {"dump", "-"});
        QVERIFY2(p.waitForStarted(60000), qPrintable(p.errorString()));
        const QString limits = QString("/proc/%1/limits").arg(p.processId());
        // An empty result, when the file cannot be opened or lacks the line, only makes the
        // comparison below try again.
        const auto core_limit = [&limits] {
            QFile file(limits);
            if (!file.open(QIODevice::ReadOnly))
                return QByteArray();
            // The columns are padded with spaces, which simplified() reduces to one each. The two
            // zeros compared below are the soft limit and then the hard one.
            for (const QByteArray& line : file.readAll().split('\n'))
                if (line.startsWith("Max core file size"))
                    return line.simplified();
            return QByteArray();
        };
        // The tool waits on its input meanwhile, so its limits can be read while it runs.
        QTRY_COMPARE_WITH_TIMEOUT(core_limit(), QByteArray("Max core file size 0 0 bytes"), 60000);
        // Sent only now: with its input complete the tool could end, and its /proc entry go,
        // before the limits were read.
        p.write(file_bytes());
        p.closeWriteChannel();
        QVERIFY2(p.waitForFinished(120000), "the tool did not end");
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardOutput(), m_json);
    }
};

// There is no application object and no running event loop, so the tests drive QProcess through
// its blocking waitFor calls.
QTEST_APPLESS_MAIN(TestRecordsStreams)
#include "test_records_streams.moc"
