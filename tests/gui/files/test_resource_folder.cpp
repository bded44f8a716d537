// The packaged program's unpack folders: each run's folder is locked while the run lives, and
// a start removes the folders that dead runs left behind, but nothing it cannot prove is one.

#include "gui/files/resource_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using qm::gui::ResourceFolder;

namespace {

const QStringList kDataNames{"database.db", "names.txt", "positions.txt"};

bool write(const QString& path, const QByteArray& bytes = "x\n") {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// How the lock file of a made-up unpack folder is.
enum class Lock { None, Free, Held, Link };

} // namespace

// Declared before the table of cases uses it: a use before the declaration instantiates Qt's
// generic QMetaTypeId, and the Release build stops at the specialisation that follows it.
Q_DECLARE_METATYPE(Lock)

class TestResourceFolder : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_temp;
    // The descriptors through which the test holds locks, as a live run would.
    std::vector<int> m_held;

    QString embedded_root() {
        const QString root = m_dir->path() + "/embedded";
        QDir().mkpath(root);
        for (const QString& name : kDataNames)
            write(root + "/" + name, name.toUtf8());
        return root;
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_temp = m_dir->path() + "/tmp";
        QVERIFY(QDir().mkpath(m_temp));
        qputenv("TMPDIR", QFile::encodeName(m_temp));
    }
    void cleanup() {
        for (int fd : m_held)
            ::close(fd);
        m_held.clear();
    }

    void only_a_dead_runs_own_folder_is_removed_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("mode");
        QTest::addColumn<Lock>("lock");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("through_link");
        QTest::addColumn<bool>("other_owner");
        QTest::addColumn<bool>("removed");
        QTest::newRow("dead run's folder")
            << "quillmere-Ab12Cd" << 0700 << Lock::Free << kDataNames << false << false << true;
        QTest::newRow("dead run's folder, killed before unpacking")
            << "quillmere-Ab12Cd" << 0700 << Lock::Free << QStringList() << false << false << true;
        QTest::newRow("live run's folder")
            << "quillmere-Ab12Cd" << 0700 << Lock::Held << kDataNames << false << false << false;
        QTest::newRow("no lock file")
            << "quillmere-Ab12Cd" << 0700 << Lock::None << kDataNames << false << false << false;
        QTest::newRow("lock file is a link")
            << "quillmere-Ab12Cd" << 0700 << Lock::Link << kDataNames << false << false << false;
        QTest::newRow("a file the program never writes")
            << "quillmere-Ab12Cd" << 0700 << Lock::Free << QStringList{"names.txt", "notes.txt"}
            << false << false << false;
        QTest::newRow("open to others")
            << "quillmere-Ab12Cd" << 0755 << Lock::Free << kDataNames << false << false << false;
        QTest::newRow("longer name") << "quillmere-e2e-Ab12Cd" << 0700 << Lock::Free << kDataNames
                                     << false << false << false;
        QTest::newRow("shorter name")
            << "quillmere-Ab12" << 0700 << Lock::Free << kDataNames << false << false << false;
        QTest::newRow("another user's folder")
            << "quillmere-Ab12Cd" << 0700 << Lock::Free << kDataNames << false << true << false;
        QTest::newRow("link to a dead run's folder")
            << "quillmere-Ab12Cd" << 0700 << Lock::Free << kDataNames << true << false << false;
    }
    void only_a_dead_runs_own_folder_is_removed() {
        QFETCH(QString, name);
        QFETCH(int, mode);
        QFETCH(Lock, lock);
        QFETCH(QStringList, files);
        QFETCH(bool, through_link);
        QFETCH(bool, other_owner);
        QFETCH(bool, removed);
        if (other_owner && ::geteuid() != 0)
            QSKIP("only root can give a folder to another user");

        // The folder itself lies elsewhere when the temporary folder only links to it.
        const QString folder = (through_link ? m_dir->path() : m_temp) + "/" + name;
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), static_cast<mode_t>(mode)) == 0);
        for (const QString& file : files)
            QVERIFY(write(folder + "/" + file));
        const QString lock_path = folder + "/" + ResourceFolder::kLockName;
        if (lock == Lock::Link) {
            QVERIFY(write(m_dir->path() + "/elsewhere.lock"));
            QVERIFY(QFile::link(m_dir->path() + "/elsewhere.lock", lock_path));
        } else if (lock != Lock::None) {
            QVERIFY(write(lock_path, {}));
        }
        if (lock == Lock::Held) {
            const int fd = ::open(QFile::encodeName(lock_path).constData(), O_RDONLY | O_CLOEXEC);
            QVERIFY(fd >= 0);
            m_held.push_back(fd);
            QVERIFY(::flock(fd, LOCK_EX | LOCK_NB) == 0);
        }
        if (through_link)
            QVERIFY(QFile::link(folder, m_temp + "/" + name));
        if (other_owner)
            QVERIFY(::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);

        ResourceFolder::remove_stale(m_temp, kDataNames);

        const QString entry = m_temp + "/" + name;
        QCOMPARE(QFileInfo(entry).exists() || QFileInfo(entry).isSymLink(), !removed);
        if (!removed) {
            QVERIFY(QFileInfo(folder).isDir());
            QDir kept(folder);
            for (const QString& file : files)
                QVERIFY2(kept.exists(file), qPrintable(file));
        }
    }

    // A real run's folder: locked and full while the run lives, removed when it ends; a start
    // beside it removes a dead run's folder and leaves the live one.
    void a_live_run_keeps_its_folder_and_a_start_clears_dead_ones() {
        const QString dead = m_temp + "/quillmere-Dead00";
        QVERIFY(QDir().mkpath(dead));
        QVERIFY(::chmod(QFile::encodeName(dead).constData(), 0700) == 0);
        QVERIFY(write(dead + "/" + ResourceFolder::kLockName, {}));
        QVERIFY(write(dead + "/names.txt"));

        QString live_path;
        {
            ResourceFolder live(embedded_root());
            live_path = live.path();
            // Unpacked into a folder of its own in the temporary folder.
            QCOMPARE(QFileInfo(live_path).absolutePath(), m_temp);
            QVERIFY(QFileInfo(live_path).fileName().startsWith("quillmere-"));
            QVERIFY(!QFileInfo::exists(dead));
            QDir unpacked(live_path);
            QCOMPARE(unpacked.entryList(QDir::Files | QDir::Hidden, QDir::Name),
                     QStringList(
                         {ResourceFolder::kLockName, "database.db", "names.txt", "positions.txt"}));

            ResourceFolder::remove_stale(m_temp, kDataNames);
            QVERIFY(QFileInfo(live_path).isDir());
            {
                ResourceFolder second(embedded_root());
                QVERIFY(second.path() != live_path);
                QVERIFY(QFileInfo(live_path).isDir());
                QCOMPARE(QDir(live_path).entryList(QDir::Files | QDir::Hidden).size(), 4);
            }
        }
        QVERIFY(!QFileInfo::exists(live_path));
        QCOMPARE(QDir(m_temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }
};

QTEST_GUILESS_MAIN(TestResourceFolder)
#include "test_resource_folder.moc"
