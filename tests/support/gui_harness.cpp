/*
 * Runs the program's main window on a temporary database and answers its dialogs for the test.
 * Boxes and choosers really open and are dismissed, and only then does a chooser's answer leave
 * its queue, so a test queues it before the click that asks. A harness is started before it signs
 * in, and pages and buttons are looked up after that. Pages cleared away are deleted in flush(),
 * which those lookups and the teardown call first or last.
 */
#include "support/gui_harness.h"

#include "gui/pages/login_page.h"

#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace qm::test {

namespace {

// Shows `dialog` modally, as the real dialogs are shown, and dismisses it once it is up, the
// way a user does: the pointer goes onto the dialog, beside the window it was opened over, and
// after the dismissal back to where it rested. Then that window gets the activation back, as
// a window manager gives it (the offscreen platform leaves no window active, and sends no
// Enter when a window closes: the pointer's return brings it).
void open_and_dismiss(QDialog& dialog) {
    QWidget* over = dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    const QPoint rest = QCursor::pos();
    // Queued before exec() blocks, this runs inside the dialog's own event loop; without it exec()
    // would not return.
    QTimer::singleShot(0, &dialog, [&dialog, over] {
        // When the window's frame has its right edge at x = 1000, the dialog goes to x = 1020, so
        // a pointer at the dialog's centre has left the window.
        if (over)
            dialog.move(over->frameGeometry().right() + 20, over->frameGeometry().top());
        QCursor::setPos(dialog.mapToGlobal(dialog.rect().center()));
        dialog.reject();
    });
    dialog.exec();
    QCursor::setPos(rest);
    if (over)
        over->activateWindow();
}

void open_chooser(QWidget* parent, const QString& title) {
    QFileDialog chooser(parent, title, QDir::tempPath(), QStringLiteral("Binary (*.dat)"));
    // Keeps the chooser a Qt widget, which can be moved and rejected here and which ModalWindows
    // can see.
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    open_and_dismiss(chooser);
}

} // namespace

// Has to run before the application object is built, because Qt reads QT_QPA_PLATFORM at that
// point. With QM_TEST_SCREEN set to "640x480" the screen comes from 640x480.json in the
// QM_TEST_SCREENS folder.
void use_offscreen_screen() {
    QByteArray size = qgetenv("QM_TEST_SCREEN");
    if (size.isEmpty())
        size = "2560x1600";
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" QM_TEST_SCREENS "/" + size + ".json");
}

void RecordingDialogs::show_error(QWidget* parent, const QString& title, const QString& text) {
    errors.push_back({title, text});
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    open_and_dismiss(box);
}

gui::ChooserResult RecordingDialogs::save_record_file(QWidget* parent,
                                                      const QString& start_folder) {
    open_chooser(parent, QString());
    save_folders.push_back(start_folder);
    if (save_answers.empty())
        return gui::ChooserResult::cancelled();
    // Copied, since pop_front() destroys the element that front() refers to.
    auto answer = save_answers.front();
    save_answers.pop_front();
    return answer;
}

gui::ChooserResult RecordingDialogs::open_record_file(QWidget* parent, const QString& title,
                                                      const QString& start_folder) {
    open_chooser(parent, title);
    open_titles.push_back(title);
    open_folders.push_back(start_folder);
    if (open_answers.empty())
        return gui::ChooserResult::cancelled();
    auto answer = open_answers.front();
    open_answers.pop_front();
    return answer;
}

// Opens no window. The answer is not used up, so repeated questions get the same one, and no
// credentials at all until the test sets admin_answer.
std::optional<AdminCredentials> RecordingDialogs::ask_admin_credentials(QWidget*) {
    ++admin_asked;
    return admin_answer;
}

ModalWindows::ModalWindows() {
    qApp->installEventFilter(this);
}

ModalWindows::~ModalWindows() {
    qApp->removeEventFilter(this);
}

bool ModalWindows::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // Child widgets get Show events too, so only windows count. exec() sets the modality
        // before it shows a dialog, so it is known by now. A window shown twice is listed twice.
        if (widget->isWindow() && widget->windowModality() != Qt::NonModal)
            shown << QString::fromLatin1(widget->metaObject()->className());
    }
    // False lets the event go on to its receiver.
    return false;
}

// Members are built in the order of their declaration: the context needs the store's path and the
// address of m_dialogs, and the window needs the context.
Harness::Harness(std::optional<AdminCredentials> admin)
    : m_context{gui::Installation::fixed(m_store.db_path(), std::move(admin)), &m_dialogs,
                QString::fromLocal8Bit(qgetenv("QM_BUILD_DIR")) + QStringLiteral("/src"), false},
      m_window(std::make_unique<gui::MainWindow>(m_context)) {}

Harness::~Harness() {
    // The window goes first, so that the deletions it leaves behind run while the dialogs and the
    // store still exist.
    m_window.reset();
    flush();
}

void Harness::start() {
    // The App object ends with this function; the window stays.
    gui::App app(*m_window);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void Harness::sign_in_as_admin() {
    auto* login = page<gui::Login>();
    // A failed check returns from this function only, and the calling test goes on to its next
    // statement.
    QVERIFY(login);
    login->user_name_entry()->setText(QStringLiteral("admin"));
    login->password_entry()->setText(QString::fromStdString(kAdmin.password));
    QTest::mouseClick(login->login_button(), Qt::LeftButton);
    flush();
}

void Harness::flush() {
    // processEvents() alone leaves deferred deletions waiting when no event loop is running, so
    // they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QAbstractButton* Harness::button(const QString& text) {
    // Otherwise a button of a page already cleared away could be found.
    flush();
    for (auto* b : m_window->findChildren<QAbstractButton*>())
        if (b->text() == text && b->isVisible())
            return b;
    return nullptr;
}

bool Harness::shows_label(const QString& text) {
    for (auto* label : m_window->findChildren<QLabel*>())
        if (label->text() == text && label->isVisible())
            return true;
    return false;
}

} // namespace qm::test
