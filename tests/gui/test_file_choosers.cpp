// The program's own record-file choosers, driven while they are open.

#include "support/gui_harness.h"

#include <QDir>
#include <QFileDialog>
#include <QTimer>

#include <functional>

using namespace qm::gui;

namespace {

// Runs `answer` on the file chooser once it is open and modal.
void when_chooser_opens(std::function<void(QFileDialog&)> answer) {
    // The chooser's call blocks until it closes, so this has to be called before it. The timer
    // then fires inside the chooser's event loop. It fires once, so each chooser needs its own
    // call.
    QTimer::singleShot(0, [answer = std::move(answer)] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        answer(*dialog);
    });
}

} // namespace

// Runs the real QtDialogs choosers and answers them from inside their modal loop through
// when_chooser_opens. What the open dialog shows is copied into local variables there and compared
// after the call has returned.
class TestFileChoosers : public QObject {
    Q_OBJECT

private slots:
    void save_chooser_adds_suffix_to_a_bare_name_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        // Only a name without an extension gets one: "register" becomes "register.dat", while
        // "register.bin" stays as typed and "register.dat" does not become "register.dat.dat".
        QTest::newRow("bare name") << "register"
                                   << "register.dat";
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
        // Starts as the opposite of the expected mode, so the comparison passes only if the dialog
        // was really read.
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        when_chooser_opens([&](QFileDialog& dialog) {
            filters = dialog.nameFilters();
            mode = dialog.acceptMode();
            // The folder is set before the name, so that the bare name is resolved inside the
            // temporary folder.
            dialog.setDirectory(dir.path());
            dialog.selectFile(typed);
            // accept() is protected in QFileDialog, so it is invoked by name through the
            // meta-object. It runs the dialog's own handling of the typed name, as pressing its
            // button would.
            QMetaObject::invokeMethod(&dialog, "accept");
        });
        QtDialogs dialogs;
        const ChooserResult result = dialogs.save_record_file(&parent);
        QCOMPARE(mode, QFileDialog::AcceptSave);
        QCOMPARE(filters, QStringList{"Binary (*.dat)"});
        QCOMPARE(result.kind, ChooserResult::Kind::Chosen);
        QCOMPARE(QFileInfo(result.path).absoluteFilePath(), QDir(dir.path()).filePath(expected));
    }

    void dismissed_choosers_are_cancels() {
        QWidget parent;
        QtDialogs dialogs;
        when_chooser_opens([](QFileDialog& dialog) { dialog.reject(); });
        // A dismissed chooser must be told apart by its kind, so that callers need not read an
        // empty path as a cancel. Saving and opening have to agree on this.
        QCOMPARE(dialogs.save_record_file(&parent).kind, ChooserResult::Kind::Cancelled);
        when_chooser_opens([](QFileDialog& dialog) { dialog.reject(); });
        QCOMPARE(dialogs.open_record_file(&parent, "Pick", QDir::rootPath()).kind,
                 ChooserResult::Kind::Cancelled);
    }

    void open_chooser_has_the_callers_title_and_folder() {
        QTemporaryDir dir;
        // An empty file is enough: the chooser returns a path and the test does not look at the
        // content, but the selected name should exist on disk.
        QFile file(QDir(dir.path()).filePath("register.dat"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QWidget parent;
        QString title;
        QString folder;
        QStringList filters;
        when_chooser_opens([&](QFileDialog& dialog) {
            // Title, folder and filters are read first, because setDirectory() below replaces the
            // folder that the caller asked for.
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
        // The result must lie in the temporary folder and not in the root folder the chooser
        // opened with: the caller's folder is only where it begins.
        QCOMPARE(QFileInfo(result.path).absoluteFilePath(), file.fileName());
    }
};

QM_GUI_TEST_MAIN(TestFileChoosers)
#include "test_file_choosers.moc"
