// What an export meets where it writes: a pipe in a file's place, a link that another user
// planted in a shared folder, and what an export that was killed left behind.

#include "support/core/fifo_watch.h"
#include "support/gui_harness.h"
#include "support/record_fixtures.h"

#include "core/codec/record_file.h"
#include "core/system/private_files.h"
#include "gui/files/record_export.h"
#include "gui/files/user_state.h"
#include "support/core/record_set_file.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qm;
using namespace qm::gui;

namespace {

constexpr const char* kWritten = "Exported file successfully";
constexpr const char* kFailed = "Could Not Save File. Try Again.";
// Someone else: a user id that no account has.
constexpr uid_t kOtherUser = 54321;

QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

RecordSet one_employee() {
    RecordSet rows;
    rows.set(0, test::employee(7));
    return rows;
}

// Exports the rows to `path`, the save chooser's answer; the console lines it printed.
QStringList export_to(const QString& path) {
    test::RecordingDialogs dialogs;
    dialogs.save_answers.push_back(ChooserResult::chosen(path));
    TraceCapture trace;
    export_file(nullptr, dialogs, RowSubset::all_of(RecordRows::from_record_set(one_employee())));
    return test::lines_of(trace);
}

RecordSet read_back(const QString& path) {
    return record_file::read_file(encoded(path).toStdString()).records.value_or(RecordSet{});
}

// Everything in the folder, hidden names, links and pipes included.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

bool put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool set_owner(const QString& path, uid_t uid) {
    return ::lchown(encoded(path).constData(), uid, static_cast<gid_t>(-1)) == 0;
}

mode_t mode_of(const QString& path) {
    struct stat st {};
    return ::stat(encoded(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool set_mode(const QString& path, mode_t mode) {
    return ::chmod(encoded(path).constData(), mode) == 0;
}

// The id of a process that has ended.
pid_t dead_process() {
    QProcess process;
    process.start("true", {});
    if (!process.waitForStarted(10000))
        return 0;
    const auto pid = static_cast<pid_t>(process.processId());
    process.waitForFinished(10000);
    return pid;
}

} // namespace

class TestExportTarget : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString& name) const { return m_dir->filePath(name); }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        qputenv("XDG_STATE_HOME", encoded(path("state")));
        QVERIFY(QDir().mkpath(path("state/quillmere")));
        QVERIFY(QDir().mkpath(path("exports")));
    }

    // Opening a pipe waits for its other end; the program must never wait so, with its window
    // frozen, for a pipe someone put where it writes or reads a file.
    void a_pipe_in_a_file_s_place_is_refused_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("the export's target") << "target";
        QTest::newRow("the state file, read for the save chooser") << "state read";
        QTest::newRow("the state file, written after an export") << "state write";
    }
    void a_pipe_in_a_file_s_place_is_refused() {
        QFETCH(QString, where);
        const QString pipe = where == "target" ? path("exports/register.dat")
                                               : path("state/quillmere/last-export-folder");
        test::FifoWatch watch(pipe);
        QVERIFY(watch.made());
        if (where == "target")
            QCOMPARE(export_to(pipe), QStringList{kFailed});
        else if (where == "state read")
            QCOMPARE(user_state::last_export_folder(), QString());
        else
            QVERIFY(!user_state::remember_export_folder(path("exports")));
        QVERIFY2(!watch.released(), "the program waited on the pipe until its other end opened");
        QVERIFY(watch.still_a_pipe());
    }

    // The export follows a link as the system's protection of links in shared folders would:
    // never one that another user made in a sticky folder anyone may write to (/tmp), which
    // could point the export at any file of ours, unless that user owns the folder.
    void a_link_is_followed_as_the_system_would_data() {
        QTest::addColumn<bool>("others_link");
        QTest::addColumn<bool>("others_folder");
        QTest::addColumn<int>("folder_mode");
        QTest::addColumn<bool>("through_own_link");
        QTest::addColumn<bool>("followed");
        QTest::newRow("our own link in a shared sticky folder")
            << false << false << 01777 << false << true;
        QTest::newRow("another user's link in a shared sticky folder")
            << true << false << 01777 << false << false;
        QTest::newRow("our link to another user's link in a shared sticky folder")
            << true << false << 01777 << true << false;
        QTest::newRow("a link of the sticky folder's owner")
            << true << true << 01777 << false << true;
        QTest::newRow("another user's link in a folder that is not sticky")
            << true << false << 0777 << false << true;
        QTest::newRow("another user's link in a sticky folder others cannot write")
            << true << false << 01755 << false << true;
    }
    void a_link_is_followed_as_the_system_would() {
        QFETCH(bool, others_link);
        QFETCH(bool, others_folder);
        QFETCH(int, folder_mode);
        QFETCH(bool, through_own_link);
        QFETCH(bool, followed);
        if ((others_link || others_folder) && ::geteuid() != 0)
            QSKIP("a link or folder of another user's can only be made as root");
        const QString victim = path("private/victim.dat");
        const QString link = path("shared/register.dat");
        QVERIFY(QDir().mkpath(path("private")));
        QVERIFY(QDir().mkpath(path("shared")));
        QVERIFY(put(victim, "the victim's own\n"));
        QVERIFY(set_mode(path("shared"), static_cast<mode_t>(folder_mode)));
        QVERIFY(QFile::link(victim, link));
        if (others_link)
            QVERIFY(set_owner(link, kOtherUser));
        if (others_folder)
            QVERIFY(set_owner(path("shared"), kOtherUser));
        const QString chosen = through_own_link ? path("exports/register.dat") : link;
        if (through_own_link)
            QVERIFY(QFile::link(link, chosen));

        QCOMPARE(export_to(chosen), QStringList{followed ? kWritten : kFailed});
        if (followed)
            QCOMPARE(read_back(victim), one_employee());
        else
            QCOMPARE(test::file_bytes(victim), QByteArray("the victim's own\n"));
        QCOMPARE(QFileInfo(link).symLinkTarget(), victim);
        QCOMPARE(entries(path("shared")), QStringList{"register.dat"});
        QCOMPARE(entries(path("private")), QStringList{"victim.dat"});
    }

    // A writer killed part-way may leave its temporary file where the file system gives such
    // files names; the next export into that folder, or the next start for the folder of the
    // last export, removes it, once it is provably a leftover: named as the program names them,
    // a regular file of this user's, its process gone and its lock free.
    void leftovers_of_a_killed_write_are_removed_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("at_start");
        QTest::addColumn<bool>("removed");
        const std::pair<const char*, bool> kinds[] = {{"a dead writer's file", true},
                                                      {"a live process's file", false},
                                                      {"a file whose lock is held", false},
                                                      {"another user's file", false},
                                                      {"a link", false},
                                                      {"a folder", false},
                                                      {"a name the program never gives", false}};
        for (const auto& [kind, removed] : kinds) {
            QTest::addRow("%s, by the next export", kind) << kind << false << removed;
            QTest::addRow("%s, by the next start", kind) << kind << true << removed;
        }
    }
    void leftovers_of_a_killed_write_are_removed() {
        QFETCH(QString, kind);
        QFETCH(bool, at_start);
        QFETCH(bool, removed);
        if (kind == "another user's file" && ::geteuid() != 0)
            QSKIP("a file of another user's can only be made as root");
        const pid_t dead = dead_process();
        QVERIFY(dead > 0);
        const pid_t writer = kind == "a live process's file" ? ::getppid() : dead;
        const QString name = kind == "a name the program never gives"
                                 ? QString(".quillmere-%1.tmp").arg(dead)
                                 : QString(".quillmere-%1-0.tmp").arg(writer);
        const QString leftover = path("exports/" + name);
        if (kind == "a link")
            QVERIFY(put(path("elsewhere.dat"), "x") &&
                    QFile::link(path("elsewhere.dat"), leftover));
        else if (kind == "a folder")
            QVERIFY(QDir().mkpath(leftover));
        else
            QVERIFY(put(leftover, "half of an export"));
        if (kind == "another user's file")
            QVERIFY(set_owner(leftover, kOtherUser));
        // Held as a writer in another process namespace would hold it.
        const int held = kind == "a file whose lock is held"
                             ? ::open(encoded(leftover).constData(), O_RDONLY | O_CLOEXEC)
                             : -1;
        if (held >= 0)
            QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);

        if (at_start) {
            QVERIFY(put(path("exports/register.dat"), "an earlier export"));
            QVERIFY(user_state::remember_export_folder(path("exports")));
            user_state::remove_leftovers();
        } else {
            QCOMPARE(export_to(path("exports/register.dat")), QStringList{kWritten});
        }
        if (held >= 0)
            ::close(held);
        const QStringList left =
            removed ? QStringList{"register.dat"} : QStringList{name, "register.dat"};
        QCOMPARE(entries(path("exports")), left);
        if (kind == "a link")
            QCOMPARE(test::file_bytes(path("elsewhere.dat")), QByteArray("x"));
    }

    // While the new content is written, the folder shows no new name where the file system
    // allows unnamed files, and the file is its owner's alone, whatever the umask and the mode of
    // the file it replaces; in place, it takes that mode.
    void the_new_content_is_unnamed_and_private_until_in_place() {
        const QString target = path("exports/register.dat");
        QVERIFY(put(target, "earlier"));
        QVERIFY(set_mode(target, 0644));
        const mode_t previous_umask = ::umask(0);
        QStringList seen;
        mode_t mode_while_written = 0;
        std::string error;
        const bool written = private_files::replace_file(
            target.toStdString(),
            [&](int fd) {
                seen = entries(path("exports"));
                struct stat st {};
                ::fstat(fd, &st);
                mode_while_written = st.st_mode & 07777;
                return private_files::write_all(fd, "later");
            },
            &error);
        ::umask(previous_umask);
        QVERIFY2(written, error.c_str());
        QCOMPARE(seen, QStringList{"register.dat"});
        QCOMPARE(QString::number(mode_while_written, 8), QString("600"));
        QCOMPARE(QString::number(mode_of(target), 8), QString("644"));
        QCOMPARE(test::file_bytes(target), QByteArray("later"));
    }
};

QM_GUI_TEST_MAIN(TestExportTarget)
#include "test_export_target.moc"
