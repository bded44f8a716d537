// The program's own record-file choosers, driven while they are open, and the folder the save
// chooser starts in after exports that were written or failed.

#include "support/core/file_size_limit.h"
#include "support/gui_harness.h"
#include "support/record_fixtures.h"

#include "gui/dialogs/qt_dialogs.h"
#include "gui/files/record_export.h"

#include <QDir>
#include <QFileDialog>
#include <QTimer>

#include <functional>

#include <sys/stat.h>

using namespace qm;
using namespace qm::gui;

namespace {

// Runs `answer` on the file chooser once it is open and modal.
void when_chooser_opens(std::function<void(QFileDialog&)> answer) {
    // The chooser blocks its caller in an event loop of its own, so the answer must be queued
    // before it is opened; the timer then fires inside that loop. It fires once, so each chooser
    // needs its own call.
    QTimer::singleShot(0, [answer = std::move(answer)] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // A failed check leaves only this lambda: the test is marked as failed and the answer is
        // not run.
        QVERIFY(dialog);
        answer(*dialog);
    });
}

// Cancels the chooser, or picks the file `pick` in its folder.
void answer_with(QFileDialog& dialog, const QString& pick) {
    if (pick.isEmpty()) {
        dialog.reject();
        return;
    }
    // The folder comes first, so that the bare file name is then selected inside it.
    dialog.setDirectory(QFileInfo(pick).path());
    dialog.selectFile(QFileInfo(pick).fileName());
    // accept() is protected in QFileDialog, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(&dialog, "accept");
}

// The permission bits of a file or folder.
unsigned mode_of(const QString& path) {
    struct stat info {};
    // A path that cannot be examined gives 0, which matches none of the modes the tests expect.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    // The mask drops the file type bits: a regular file with mode 0100600 gives 0600.
    return info.st_mode & 0777u;
}

// The keys 0 and 1 are positions in the set, while 7 and 8 go to the record fixture.
RecordSet two_employees() {
    RecordSet rows;
    rows.set(0, test::employee(7));
    rows.set(1, test::employee(8));
    return rows;
}

} // namespace

class TestFileChoosers : public QObject {
    Q_OBJECT

    // A home and a state folder of the test's own, so the real ones stay untouched.
    QTemporaryDir m_home;

    QString state_file() const { return m_home.path() + "/state/quillmere/last-export-folder"; }

    // Opens the save chooser, notes the folder it starts in, and cancels or picks `pick`.
    QString save_chooser_start(const QString& pick = {}) {
        QWidget parent;
        QString folder;
        when_chooser_opens([&](QFileDialog& dialog) {
            // Noted before answering, since picking a file moves the chooser to another folder.
            folder = dialog.directory().absolutePath();
            answer_with(dialog, pick);
        });
        // A new object for each call, so a remembered folder cannot come from a member of an
        // earlier one.
        QtDialogs dialogs;
        dialogs.save_record_file(&parent);
        return folder;
    }

    // Exports `rows` through the real save chooser, which picks `pick` (or is cancelled for
    // none); whether the export was written.
    static bool export_through_chooser(const QString& pick, const RecordSet& rows) {
        QWidget parent;
        when_chooser_opens([&](QFileDialog& dialog) { answer_with(dialog, pick); });
        QtDialogs dialogs;
        TraceCapture quiet;
        return export_file(&parent, dialogs, RowSubset::all_of(RecordRows::from_record_set(rows)));
    }

private slots:
    // Runs once before the tests, so the first chooser already sees these folders. state_file()
    // depends on the XDG_STATE_HOME set here.
    void initTestCase() {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_home.path() + "/state"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + "/config"));
    }
    // Every test and data row starts with nothing remembered, whatever the one before it exported.
    void init() { QFile::remove(state_file()); }

    // The state file as the program writes it, or as someone left it by hand.
    void save_chooser_starts_in_the_last_export_folder_data() {
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<bool>("folder_exists");
        QTest::addColumn<bool>("remembered");
        QTest::newRow("nothing remembered") << QByteArray() << false << false;
        QTest::newRow("remembered folder") << QByteArray("exports\n") << true << true;
        // Only the last line break ends the entry. The one inside the name and the trailing space
        // belong to the folder, so a reader that trimmed or stopped at the first break would miss
        // it.
        QTest::newRow("folder name with a space and a line break")
            << QByteArray("my\nexports \n") << true << true;
        QTest::newRow("remembered folder since removed") << QByteArray("gone\n") << false << false;
        // The folder exists, but without the closing line break the entry counts as incomplete and
        // is ignored.
        QTest::newRow("line cut short") << QByteArray("exports") << true << false;
    }
    void save_chooser_starts_in_the_last_export_folder() {
        QFETCH(QByteArray, state);
        QFETCH(bool, folder_exists);
        QFETCH(bool, remembered);
        // Takes off just the terminator: "exports\n" gives the folder "exports", and a line cut
        // short is used whole.
        const QByteArray folder_name = state.endsWith('\n') ? state.chopped(1) : state;
        const QString folder = m_home.path() + "/" + QFile::decodeName(folder_name);
        if (folder_exists)
            QVERIFY(QDir().mkpath(folder));
        if (!state.isEmpty()) {
            QVERIFY(QDir().mkpath(QFileInfo(state_file()).path()));
            QFile file(state_file());
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The entry is an absolute path, so the home folder is put in front of the row's text.
            file.write(QFile::encodeName(m_home.path()) + "/" + state);
        }
        QCOMPARE(save_chooser_start(), remembered ? folder : QDir::homePath());
    }

    // Once a file is written, the next chooser starts in its folder, in this run and the next;
    // a file chosen but not written there changes nothing.
    void save_chooser_starts_where_the_last_export_was_written() {
        const QTemporaryDir exports(m_home.path() + "/exports-XXXXXX");
        const QString first = exports.path() + "/first";
        const QString second = exports.path() + "/second";
        QVERIFY(QDir().mkpath(first));
        QVERIFY(QDir().mkpath(second));
        QCOMPARE(save_chooser_start(), QDir::homePath());
        QVERIFY(export_through_chooser(first + "/a.dat", two_employees()));
        // The chooser returns b.dat as the choice, but nothing is exported, so the next chooser
        // still starts in the first folder.
        QCOMPARE(save_chooser_start(second + "/b.dat"), first);
        QCOMPARE(save_chooser_start(), first);
        QVERIFY(export_through_chooser(second + "/b.dat", two_employees()));
        QCOMPARE(save_chooser_start(), second);
        QFile file(state_file());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared whole: the later folder has replaced the earlier one instead of being added
        // after it.
        QCOMPARE(file.readAll(), QFile::encodeName(second) + "\n");
    }

    // After an export into one folder, exports into another that fail on the way leave the
    // chooser starting in the first folder, and the state file as it was.
    void a_failed_export_leaves_the_remembered_folder_data() {
        QTest::addColumn<QString>("failure");
        QTest::newRow("chooser cancelled") << "cancel";
        QTest::newRow("write failing part-way") << "part-way";
        QTest::newRow("a value that is not UTF-8") << "not UTF-8";
    }
    void a_failed_export_leaves_the_remembered_folder() {
        QFETCH(QString, failure);
        const QTemporaryDir exports(m_home.path() + "/exports-XXXXXX");
        const QString first = exports.path() + "/first";
        const QString second = exports.path() + "/second";
        QVERIFY(QDir().mkpath(first));
        QVERIFY(QDir().mkpath(second));
        QVERIFY(export_through_chooser(first + "/a.dat", two_employees()));
        QFile state(state_file());
        QVERIFY(state.open(QIODevice::ReadOnly));
        const QByteArray remembered = state.readAll();
        // Closed so that the same object can be opened again below and read from the start.
        state.close();

        RecordSet rows = two_employees();
        // The key 1 is the second record, so a valid record comes before the one that cannot be
        // written. The byte C3 needs a continuation byte, and 28 is none.
        if (failure == "not UTF-8")
            rows.find(1)->set("home_address", std::string("\xC3\x28"));
        {
            // Filled only for the part-way case. The limit ends with this block, so the chooser
            // and the state file are used without it afterwards.
            std::optional<test::FileSizeLimit> limit;
            if (failure == "part-way")
                limit.emplace(64);
            QVERIFY(
                !export_through_chooser(failure == "cancel" ? QString() : second + "/b.dat", rows));
        }
        // Holds for all three failures: not even a partial file is left under the chosen name.
        QVERIFY(!QFileInfo::exists(second + "/b.dat"));
        // This chooser is itself cancelled, so asking for its folder leaves the state file alone
        // for the comparison below.
        QCOMPARE(save_chooser_start(), first);
        QVERIFY(state.open(QIODevice::ReadOnly));
        QCOMPARE(state.readAll(), remembered);
    }

    void save_chooser_adds_suffix_to_a_bare_name_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bare name") << "register"
                                   << "register.dat";
        // Only a name without an extension gets the suffix: "register" becomes "register.dat", but
        // "register.bin" does not become "register.bin.dat".
        QTest::newRow("own extension") << "register.bin"
                                       << "register.bin";
        QTest::newRow("record extension") << "register.dat"
                                          << "register.dat";
    }
    void save_chooser_adds_suffix_to_a_bare_name() {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QWidget parent;
        QStringList filters;
        // Starts as the opposite of the expected mode, so the check below also proves that the
        // chooser was reached.
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        when_chooser_opens([&](QFileDialog& dialog) {
            filters = dialog.nameFilters();
            mode = dialog.acceptMode();
            dialog.setDirectory(dir.path());
            dialog.selectFile(typed);
            QMetaObject::invokeMethod(&dialog, "accept");
        });
        QtDialogs dialogs;
        const ChooserResult result = dialogs.save_record_file(&parent);
        QCOMPARE(mode, QFileDialog::AcceptSave);
        QCOMPARE(filters, QStringList{"Binary (*.dat)"});
        QCOMPARE(result.kind, ChooserResult::Kind::Chosen);
        QCOMPARE(QFileInfo(result.path).absoluteFilePath(), QDir(dir.path()).filePath(expected));
    }

    // Qt's choosers write their folder history into QtProject.conf; it stays the user's alone,
    // made so or left open by another program, after a chooser of either kind, cancelled or not.
    void chooser_state_stays_private_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("chooser");
        QTest::newRow("no file yet, save chooser") << "none"
                                                   << "save";
        QTest::newRow("left open to all, open chooser") << "open to all"
                                                        << "open";
        QTest::newRow("no settings folder yet, open chooser") << "no folder"
                                                              << "open";
    }
    void chooser_state_stays_private() {
        QFETCH(QString, before);
        QFETCH(QString, chooser);
        const QString config = m_home.path() + "/config";
        const QString state = config + "/QtProject.conf";
        // Earlier tests and rows leave this folder behind, so each row clears it and builds its
        // own starting point.
        QDir(config).removeRecursively();
        if (before != "no folder")
            QVERIFY(QDir().mkpath(config));
        if (before == "open to all") {
            QFile file(state);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[FileDialog]\nlastVisited=file:///\n");
            file.close();
            // Mode 0644, readable by everyone, which the chooser has to narrow to the owner.
            QVERIFY(QFile::setPermissions(state, QFile::ReadOwner | QFile::WriteOwner |
                                                     QFile::ReadGroup | QFile::ReadOther));
        }
        // With this mask new files would come out as 0644 and new folders as 0755, so private
        // modes cannot be owed to the mask of whoever runs the test. It is put back before the
        // checks, because a failing check returns at once.
        const mode_t was = ::umask(022);
        QTemporaryDir dir;
        QWidget parent;
        when_chooser_opens([&](QFileDialog& dialog) {
            dialog.setDirectory(dir.path());
            dialog.reject();
        });
        QtDialogs dialogs;
        if (chooser == "save")
            dialogs.save_record_file(&parent);
        else
            dialogs.open_record_file(&parent, "Pick", dir.path());
        ::umask(was);
        QVERIFY(QFile::exists(state));
        QCOMPARE(mode_of(state), 0600u);
        QFile written(state);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // Shows that the chooser's state was really written, so the mode above is not that of an
        // empty file.
        QVERIFY(written.readAll().contains("FileDialog"));
        // Checked only where the folder had to be created during the chooser's run; in the other
        // rows mkpath made it.
        if (before == "no folder")
            QCOMPARE(mode_of(config), 0700u);
    }

    void dismissed_choosers_are_cancels() {
        QWidget parent;
        QtDialogs dialogs;
        when_chooser_opens([](QFileDialog& dialog) { dialog.reject(); });
        QCOMPARE(dialogs.save_record_file(&parent).kind, ChooserResult::Kind::Cancelled);
        // The first answer is used up, so the second chooser needs one of its own.
        when_chooser_opens([](QFileDialog& dialog) { dialog.reject(); });
        QCOMPARE(dialogs.open_record_file(&parent, "Pick", QDir::rootPath()).kind,
                 ChooserResult::Kind::Cancelled);
    }

    void open_chooser_has_the_callers_title_and_folder() {
        QTemporaryDir dir;
        QFile file(QDir(dir.path()).filePath("register.dat"));
        // The file is created for real, so that the open chooser has something to accept.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QWidget parent;
        QString title;
        QString folder;
        QStringList filters;
        when_chooser_opens([&](QFileDialog& dialog) {
            // Title, folder and filters are read before the folder is changed below; otherwise the
            // starting folder would be lost.
            title = dialog.windowTitle();
            folder = dialog.directory().absolutePath();
            filters = dialog.nameFilters();
            dialog.setDirectory(dir.path());
            dialog.selectFile("register.dat");
            QMetaObject::invokeMethod(&dialog, "accept");
        });
        QtDialogs dialogs;
        const ChooserResult result = dialogs.open_record_file(
            &parent, "Please Select a Valid File to Import", QDir::rootPath());
        QCOMPARE(title, QString("Please Select a Valid File to Import"));
        QCOMPARE(folder, QDir::rootPath());
        QCOMPARE(filters, QStringList{"Binary (*.dat)"});
        QCOMPARE(result.kind, ChooserResult::Kind::Chosen);
        QCOMPARE(QFileInfo(result.path).absoluteFilePath(), file.fileName());
    }
};

QM_GUI_TEST_MAIN(TestFileChoosers)
#include "test_file_choosers.moc"
