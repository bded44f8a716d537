// What the program writes for its user is the user's alone: the database folder, the database
// and its journal, exported record files and the state file are made private whatever the
// umask, while files that exist keep their modes.

#include "support/gui_harness.h"
#include "support/record_fixtures.h"

#include "core/codec/record_file.h"
#include "core/store/database.h"
#include "gui/files/installation.h"
#include "gui/files/record_export.h"
#include "gui/files/user_state.h"

#include <QDir>
#include <QFileInfo>

#include <map>

#include <sys/stat.h>

using namespace qm;
using namespace qm::gui;

namespace {

int mode_of(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}

// Runs with the given umask and puts the previous one back.
class Umask {
public:
    explicit Umask(int mask) : m_previous(::umask(static_cast<mode_t>(mask))) {}
    ~Umask() { ::umask(m_previous); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t m_previous;
};

// Where each of the program's private files lies under a home of the test's own.
struct Layout {
    explicit Layout(const QString& root)
        : data(root + "/data"), program_folder(data + "/quillmere"),
          database_folder(program_folder + "/database"), database(database_folder + "/database.db"),
          journal(database + "-journal"), exports(root + "/exports"),
          gui_export(exports + "/register.dat"), tool_export(exports + "/tool.dat"),
          state(root + "/state/quillmere"), state_file(state + "/last-export-folder") {}

    QString data, program_folder, database_folder, database, journal;
    QString exports, gui_export, tool_export, state, state_file;

    std::map<QString, QString> by_name() const {
        return {{"program folder", program_folder},
                {"database folder", database_folder},
                {"database", database},
                {"journal", journal},
                {"export", gui_export},
                {"tool export", tool_export},
                {"state folder", state},
                {"state file", state_file}};
    }
};

// Under the umask given, does what the program does with each file, the way it does it, and
// gives the modes seen.
// The journal exists only while a change is under way, so its mode is taken then.
std::map<QString, int> write_everything(const Layout& at, int mask) {
    const Umask umask(mask);
    qputenv("XDG_DATA_HOME", QFile::encodeName(at.data));
    qputenv("XDG_STATE_HOME", QFile::encodeName(QFileInfo(at.state).path()));
    TraceCapture quiet;
    const Installation installation = Installation::load();
    if (installation.db_location() != at.database)
        return {};
    installation.prepare_location();
    const std::string db_path = QFile::encodeName(at.database).toStdString();
    Database(db_path).create(test::admin_source());

    std::map<QString, int> modes;
    {
        Database changing(db_path);
        changing.execute("INSERT INTO employees ([employee_name]) VALUES (?);",
                         {std::string("Uncommitted")});
        modes["journal"] = mode_of(at.journal);
    }

    RecordSet rows;
    rows.set(0, test::employee(7));
    QDir().mkpath(at.exports);
    test::RecordingDialogs dialogs;
    dialogs.save_answers.push_back(ChooserResult::chosen(at.gui_export));
    export_file(nullptr, dialogs, RowSubset::all_of(RecordRows::from_record_set(rows)));
    record_file::write_file(QFile::encodeName(at.tool_export).toStdString(), rows, nullptr);
    user_state::remember_export_folder(at.exports);

    for (const auto& [name, path] : at.by_name())
        if (name != "journal")
            modes[name] = mode_of(path);
    return modes;
}

void add_umask_rows(const std::map<QString, int>& expected) {
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("artefact");
    QTest::addColumn<int>("mode");
    for (int mask : {000, 077})
        for (const auto& [artefact, mode] : expected)
            QTest::addRow("%s, umask %03o", qPrintable(artefact), mask) << mask << artefact << mode;
}

} // namespace

class TestPrivateFiles : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->path() + "/config"));
        qunsetenv("QUILLMERE_DB_LOCATION");
        qunsetenv("QUILLMERE_ADMIN_PASSWORD");
        qunsetenv("QUILLMERE_ADMIN_EMAIL");
    }

    void new_files_are_private_data() {
        add_umask_rows({{"program folder", 0700},
                        {"database folder", 0700},
                        {"database", 0600},
                        {"journal", 0600},
                        {"export", 0600},
                        {"tool export", 0600},
                        {"state folder", 0700},
                        {"state file", 0600}});
    }
    void new_files_are_private() {
        QFETCH(int, mask);
        QFETCH(QString, artefact);
        QFETCH(int, mode);
        const Layout at(m_dir->path());
        const std::map<QString, int> modes = write_everything(at, mask);
        QVERIFY2(!modes.empty(), "the default database location is not under XDG_DATA_HOME");
        QCOMPARE(QString::number(modes.at(artefact), 8), QString::number(mode, 8));
    }

    // Whatever was there before keeps its mode: the user may have widened or narrowed it.
    void existing_files_keep_their_mode_data() {
        add_umask_rows({{"program folder", 0755},
                        {"database folder", 0750},
                        {"database", 0644},
                        {"export", 0640},
                        {"tool export", 0604},
                        {"state file", 0644}});
    }
    void existing_files_keep_their_mode() {
        QFETCH(int, mask);
        QFETCH(QString, artefact);
        QFETCH(int, mode);
        const Layout at(m_dir->path());
        for (const QString& folder : {at.database_folder, at.exports, at.state})
            QVERIFY(QDir().mkpath(folder));
        const QString path = at.by_name().at(artefact);
        if (!QFileInfo(path).isDir()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)) == 0);
        const std::map<QString, int> modes = write_everything(at, mask);
        QVERIFY(!modes.empty());
        QCOMPARE(QString::number(modes.at(artefact), 8), QString::number(mode, 8));
    }
};

QM_GUI_TEST_MAIN(TestPrivateFiles)
#include "test_private_files.moc"
