// quillmere-records' command line as a process: options, their errors and exit statuses, `--`,
// and the manual page, checked and installed where man finds it.

#include "core/codec/record_file.h"
#include "records_tool_process.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace qm;
using test::bytes_of;
using test::run_program;
using test::run_tool;
using test::ToolRun;

namespace {

// The project version is joined in by the preprocessor, so QM_PROJECT_VERSION must be defined as a
// string literal.
const QByteArray kVersion = "quillmere-records (Quillmere) " QM_PROJECT_VERSION "\n";

// The last line of a usage error. With "dump" it reads "Try 'quillmere-records dump --help' for
// more information."; without a command the tool's own help is named.
QByteArray try_help(const QString& command = {}) {
    const QString help = command.isEmpty() ? "quillmere-records" : "quillmere-records " + command;
    return ("Try '" + help + " --help' for more information.\n").toUtf8();
}

// Read from the source tree, so QM_SOURCE_ROOT must be set in the test's environment.
QString manual_page() {
    return QString::fromLocal8Bit(qgetenv("QM_SOURCE_ROOT")) + "/packaging/quillmere-records.1";
}

// The manual page as man shows it, on lines wide enough that no tag or option is broken.
QString rendered_page(const QStringList& man_args, const QProcessEnvironment& env) {
    QProcessEnvironment plain = env;
    plain.insert("MANWIDTH", "200");
    // With cat as the pager, man writes the page straight through and never waits for a key.
    plain.insert("MANPAGER", "cat");
    // A UTF-8 locale makes the output match the fromUtf8 decoding below, whatever the locale of
    // the machine.
    plain.insert("LC_ALL", "C.UTF-8");
    const ToolRun r = run_program("man", man_args, {}, {}, plain);
    // A failed man gives an empty text, which the callers' contains and startsWith checks then
    // reject.
    return r.exit_code == 0 ? QString::fromUtf8(r.out) : QString();
}

} // namespace

// Qt Test pairs each slot with the one of the same name ending in _data and runs it once per row.
// Every run of the tool is a separate process, so rows share no state.
class TestRecordsCommandLine : public QObject {
    Q_OBJECT

private slots:
    // Every run happens in an empty folder, which it must leave empty: no option or misuse
    // writes a file, under its own name or any other.
    void options_and_misuse_data() {
        // The column names and types must match the QFETCH lines of the test, which look them up
        // by name at run time.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("out_start"); // what standard output begins with
        QTest::addColumn<QByteArray>("err");

        // Only the first line of each help is pinned, so the text below it can change without
        // touching these rows.
        const QByteArray help = "Usage: quillmere-records COMMAND [OPTION]... FILE\n";
        const QByteArray dump = "Usage: quillmere-records dump [OPTION]... FILE\n";
        const QByteArray write = "Usage: quillmere-records write [OPTION]... FILE < records.json\n";
        QTest::newRow("--help") << QStringList{"--help"} << 0 << help << QByteArray();
        QTest::newRow("-h") << QStringList{"-h"} << 0 << help << QByteArray();
        // A long option may be cut to a prefix that fits no other, as getopt_long allows.
        QTest::newRow("--he, shortened") << QStringList{"--he"} << 0 << help << QByteArray();
        QTest::newRow("--help before a command")
            << QStringList{"--help", "dump"} << 0 << help << QByteArray();
        QTest::newRow("dump --help") << QStringList{"dump", "--help"} << 0 << dump << QByteArray();
        QTest::newRow("dump -h") << QStringList{"dump", "-h"} << 0 << dump << QByteArray();
        // No x.dat exists in the run's folder, so the row passes only if the help is printed
        // without the file being needed.
        QTest::newRow("dump FILE --help")
            << QStringList{"dump", "x.dat", "--help"} << 0 << dump << QByteArray();
        QTest::newRow("write --help")
            << QStringList{"write", "--help"} << 0 << write << QByteArray();
        QTest::newRow("write -h FILE")
            << QStringList{"write", "-h", "x.dat"} << 0 << write << QByteArray();
        QTest::newRow("--version") << QStringList{"--version"} << 0 << kVersion << QByteArray();
        QTest::newRow("--vers, shortened")
            << QStringList{"--vers"} << 0 << kVersion << QByteArray();
        QTest::newRow("dump --version")
            << QStringList{"dump", "--version"} << 0 << kVersion << QByteArray();
        QTest::newRow("write FILE --version")
            << QStringList{"write", "x.dat", "--version"} << 0 << kVersion << QByteArray();

        // A misuse row expects status 2, nothing on standard output, and exactly two lines on
        // standard error. "dump without FILE" thus expects "quillmere-records: dump: missing FILE
        // operand", then the hint for dump. The command argument is left out where the error
        // arises before a command is accepted.
        auto misuse = [](const char* name, const QStringList& args, const QByteArray& problem,
                         const QString& command = {}) {
            QTest::newRow(name) << args << 2 << QByteArray()
                                << "quillmere-records: " + problem + "\n" + try_help(command);
        };
        misuse("no command", {}, "missing command");
        misuse("an unknown command", {"show", "x.dat"}, "unknown command 'show'");
        // Once the options have ended, --help is an ordinary operand and lands in the command's
        // place.
        misuse("-- before the command ends the options", {"--", "--help"},
               "unknown command '--help'");
        misuse("an unknown long option", {"--bogus"}, "unrecognized option '--bogus'");
        misuse("an unknown short option", {"-x"}, "invalid option -- 'x'");
        misuse("dump without FILE", {"dump"}, "dump: missing FILE operand", "dump");
        misuse("write without FILE", {"write"}, "write: missing FILE operand", "write");
        misuse("dump -- without FILE", {"dump", "--"}, "dump: missing FILE operand", "dump");
        misuse("two files", {"dump", "a.dat", "b.dat"}, "dump: extra operand 'b.dat'", "dump");
        misuse("an unknown option before FILE", {"dump", "--frob", "a.dat"},
               "dump: unrecognized option '--frob'", "dump");
        misuse("an unknown option after FILE", {"write", "a.dat", "--frob"},
               "write: unrecognized option '--frob'", "write");
        misuse("an unknown short option of a command", {"write", "-q", "a.dat"},
               "write: invalid option -- 'q'", "write");
        // Letters in a cluster are read from left to right: x is refused before h can ask for the
        // help.
        misuse("a short option among others", {"dump", "-xh", "a.dat"},
               "dump: invalid option -- 'x'", "dump");
        misuse("an argument to --help", {"dump", "--help=yes", "a.dat"},
               "dump: option '--help' doesn't allow an argument", "dump");
        // The mirror of the help rows: a valid --help does not rescue an unknown option that
        // stands before it.
        misuse("the first of two options decides", {"dump", "--frob", "--help"},
               "dump: unrecognized option '--frob'", "dump");
    }
    void options_and_misuse() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QByteArray, out_start);
        QFETCH(QByteArray, err);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Every row gets valid records on standard input, so a write that wrongly went ahead would
        // have something to store and would leave a file for the last check to find.
        const ToolRun r = run_tool(args, R"([[0, {"a": 1}]])", folder.path());
        QCOMPARE(r.err, err);
        QCOMPARE(r.exit_code, status);
        QVERIFY2(r.out.startsWith(out_start), r.out.constData());
        // Every text starts with the empty one, so the check above proves nothing for the misuse
        // rows; they need this exact comparison.
        if (out_start.isEmpty())
            QCOMPARE(r.out, QByteArray());
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // As GNU programs do, the tool reads options among the operands unless POSIXLY_CORRECT
    // asks it not to; then the first operand ends them.
    void posixly_correct_ends_the_options_at_the_first_operand() {
        // The variable is set in the child's environment alone, so the other tests keep the
        // default order of options and operands.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("POSIXLY_CORRECT", "1");
        const ToolRun r =
            run_program(test::records_tool(), {"dump", "x.dat", "--help"}, {}, {}, env);
        // x.dat ends the options here, so --help counts as a second file.
        QCOMPARE(r.err, "quillmere-records: dump: extra operand '--help'\n" + try_help("dump"));
        QCOMPARE(r.exit_code, 2);
        // The same words with the option first: it is still read as an option, which shows that
        // the variable changes only what follows an operand.
        const ToolRun before =
            run_program(test::records_tool(), {"dump", "--help", "x.dat"}, {}, {}, env);
        QCOMPARE(before.exit_code, 0);
        QVERIFY(before.out.startsWith("Usage: quillmere-records dump "));
    }

    // After `--`, and only then, a name that begins with '-' is a file's.
    void names_that_look_like_options_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("file"); // the file dump reads, or write makes

        QTest::newRow("dump -- --help") << QStringList{"dump", "--", "--help"} << "--help";
        QTest::newRow("dump -- -h") << QStringList{"dump", "--", "-h"} << "-h";
        // The argument and the file's name differ in this row: ./- leads to a file called - in the
        // run's folder.
        QTest::newRow("dump ./-") << QStringList{"dump", "./-"} << "-";
        QTest::newRow("write -- --version")
            << QStringList{"write", "--", "--version"} << "--version";
        QTest::newRow("write -- -x") << QStringList{"write", "--", "-x"} << "-x";
    }
    void names_that_look_like_options() {
        QFETCH(QStringList, args);
        QFETCH(QString, file);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(file);
        // The same single record as the JSON below: identifier 0 with the field a set to 1. Dump
        // must turn the one form into the other, and write must do the reverse.
        const RecordSet records{{0, {{"a", std::int64_t{1}}}}};
        // The command decides which side is prepared: dump needs the file beforehand, while write
        // has to create it.
        const bool dumps = args.first() == "dump";
        if (dumps)
            QVERIFY(record_file::write_file(path.toStdString(), records, nullptr));
        const ToolRun r = run_tool(args, R"([[0, {"a": 1}]])", folder.path());
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.exit_code, 0);
        if (dumps) {
            // Dump puts each record on a line of its own, indented by two spaces and without
            // spaces inside.
            QCOMPARE(r.out, QByteArray("[\n  [0,{\"a\":1}]\n]\n"));
        } else {
            QCOMPARE(r.out, QByteArray());
            // The file must equal the codec's own encoding byte for byte, not merely decode to the
            // same record.
            QCOMPARE(bytes_of(path).toStdString(), record_file::encode(records));
        }
    }

    // mandoc's and groff's strictest checks find nothing to say about the page.
    void manual_page_passes_the_checkers_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        // The style level makes mandoc report even its mildest remarks.
        QTest::newRow("mandoc -Tlint") << "mandoc" << QStringList{"-Tlint", "-W", "style"};
        // -ww turns on all of groff's warnings and -z drops the formatted page, so whatever is
        // printed is a complaint.
        QTest::newRow("groff -man -ww") << "groff" << QStringList{"-man", "-ww", "-z", "-Tutf8"};
    }
    void manual_page_passes_the_checkers() {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        // The page goes last, after the checker's options; args is this row's own copy, so
        // appending to it changes no other row.
        const ToolRun r = run_program(program, args << manual_page());
        // run_program gives -1 when the program did not start, so an absent checker is reported as
        // such and not as a faulty page.
        QVERIFY2(r.exit_code != -1, qPrintable(program +
                                               " is missing: run scripts/install-deps.sh "
                                               "test (" +
                                               r.err + ")"));
        // Both streams are joined, since a finding counts whichever one the checker writes it to.
        QCOMPARE(r.out + r.err, QByteArray());
        QCOMPARE(r.exit_code, 0);
    }

    // Each option and command that the help lists is described in the page.
    void manual_page_names_what_the_help_lists() {
        // -l makes man format the given file instead of searching for a page of that name.
        const QString page =
            rendered_page({"-l", manual_page()}, QProcessEnvironment::systemEnvironment());
        QVERIFY2(page.contains("quillmere-records - "), "man -l could not show the page");
        QStringList listed;
        // The empty name stands for the tool's general help, the others for the help of a command.
        for (const QString& command : {QString(), QString("dump"), QString("write")}) {
            const QStringList args =
                command.isEmpty() ? QStringList{"--help"} : QStringList{command, "--help"};
            const ToolRun help = run_tool(args);
            QCOMPARE(help.exit_code, 0);
            // Matches an indented line that starts with an option or a command, and captures the
            // long form: "  -h, --help  ..." gives "--help". The second dash and the letters are
            // optional, so a bare "--" is caught too. The lookahead demands a space or line end
            // after the name.
            static const QRegularExpression option(R"(^ +(-\w, )?(--?[\w-]*|dump|write)(?=\s))",
                                                   QRegularExpression::MultilineOption);
            for (auto m = option.globalMatch(QString::fromUtf8(help.out)); m.hasNext();)
                listed << m.next().captured(2);
        }
        // The helps may list the same option, --help for one, and the comparison below needs each
        // name once and in sorted order.
        listed.removeDuplicates();
        listed.sort();
        // The exact list guards the pattern as well: if it matched nothing, the loop below would
        // pass without checking a name. A new option or command has to be added here.
        QCOMPARE(listed, (QStringList{"--", "--help", "--version", "dump", "write"}));
        for (const QString& name : listed) {
            // A description starts with its tag, seven spaces in, as man indents it: "       -h,
            // --help" or "       dump FILE". The tag must end the line or be followed by two
            // spaces, so a mention of the name in running text does not count.
            const QRegularExpression described("\\n {7}(-h, )?" + QRegularExpression::escape(name) +
                                               "( FILE)?(\\n|  )");
            QVERIFY2(described.match(page).hasMatch(), qPrintable(name + " is not described"));
        }
    }

    // The tool's part of `cmake --install` puts the page where man looks for the pages of the
    // programs that PATH finds there, with no MANPATH set.
    void installed_page_is_where_man_looks() {
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        // CMake generates this script for the tools folder of the build; run with -P it installs
        // that folder's targets and files only, so the tool must already be built.
        const QString script =
            QString::fromLocal8Bit(qgetenv("QM_BUILD_DIR")) + "/tools/cmake_install.cmake";
        const ToolRun install =
            run_program("cmake", {"-DCMAKE_INSTALL_PREFIX=" + prefix.path(), "-P", script});
        QVERIFY2(install.exit_code == 0, (install.out + install.err).constData());

        const QString page = prefix.filePath("share/man/man1/quillmere-records.1");
        QCOMPARE(bytes_of(page), bytes_of(manual_page()));
        // The installed program has to start from its new place and print the same version as the
        // one in the build folder.
        const ToolRun version = run_tool({"--version"}); // the built one, for comparison
        QCOMPARE(run_program(prefix.filePath("bin/quillmere-records"), {"--version"}).out,
                 version.out);

        // man is left to work out the page's place from PATH: bin under the prefix leads it to
        // share/man beside it. MANPATH would override that search, and a new HOME keeps a personal
        // man configuration out of it. The system folders stay so that man finds its helpers.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("MANPATH");
        env.insert("HOME", prefix.path());
        env.insert("PATH", prefix.filePath("bin") + ":/usr/bin:/bin");
        // -w prints the path of the page found instead of showing it.
        const ToolRun where = run_program("man", {"-w", "quillmere-records"}, {}, {}, env);
        QCOMPARE(where.err, QByteArray());
        // Both paths are resolved first, so a temporary folder reached through a symbolic link
        // still compares equal. The trimming removes the newline after man's answer.
        QCOMPARE(QFileInfo(QString::fromLocal8Bit(where.out.trimmed())).canonicalFilePath(),
                 QFileInfo(page).canonicalFilePath());
        // The page is now asked for by name, so this covers the search and the formatting
        // together, in the same environment.
        QVERIFY2(rendered_page({"quillmere-records"}, env).startsWith("QUILLMERE-RECORDS(1)"),
                 "man quillmere-records does not show the page");
    }
};

// No application object is made: QProcess is used here only through its blocking waits, which need
// no event loop.
QTEST_APPLESS_MAIN(TestRecordsCommandLine)
#include "test_records_command_line.moc"
