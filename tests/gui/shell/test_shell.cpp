// The shell: the start and its login page, sign-in to the home menu, the first start's
// question, a refused start, and what the pages show of passwords and data.

#include "gui/dialogs/qt_dialogs.h"
#include "support/gui_harness.h"
#include "support/key_typing.h"
#include "support/list_page_fixtures.h"

#include "support/record_fixtures.h"

#include "gui/pages/add_data_page.h"
#include "gui/pages/home_page.h"
#include "gui/pages/import_data_page.h"
#include "gui/pages/login_page.h"
#include "gui/pages/record_dialog.h"
#include "gui/shell/start_refusal.h"
#include "gui/widgets/line_entry.h"
#include "gui/widgets/path_label.h"
#include "gui/widgets/preview_view.h"
#include "gui/widgets/record_table_model.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTimer>

#include <unistd.h>

using namespace qm;
using namespace qm::gui;
using qm::test::Harness;
using qm::test::lines_of;
using qm::test::tab_chain;

namespace {

// Whether the label shows its text as it stands, not as markup: its text and room for every
// character of it, tags and entities included.
bool shows_plainly(const QLabel* label, const QString& text) {
    // QLabel::text() returns the source string in either format, so the equality alone would also
    // hold for a label that renders markup. The width decides it: "<b>Bob</b> &amp; co" needs room
    // for 19 characters as plain text, but would be drawn as the 8 of "Bob & co".
    return label->text() == text &&
           label->sizeHint().width() >= label->fontMetrics().horizontalAdvance(text);
}

// Whether the entry, holding `text` as a password, draws just what it draws for one "*" per
// character shown as plain text.
bool draws_stars(QLineEdit* entry, const QString& text) {
    // Focus goes first, so that a cursor or a focus frame cannot make the two pictures differ. The
    // entry must come in with password echo, because the first picture is taken in whatever mode
    // it has.
    entry->clearFocus();
    entry->setText(text);
    const QImage shown = entry->grab().toImage();
    entry->setEchoMode(QLineEdit::Normal);
    // The comparison picture comes from the same widget, so font, size and surrounding style sheet
    // are equal and only the drawn characters can differ. "s3cret-pass" has 11 characters and is
    // compared with 11 stars.
    entry->setText(QString(text.size(), QLatin1Char('*')));
    const QImage stars = entry->grab().toImage();
    // The entry goes back to password echo with its text before displayText() is read, since in
    // Normal mode that would return the text itself. The caller gets it back holding `text`.
    entry->setEchoMode(QLineEdit::Password);
    entry->setText(text);
    return shown == stars && entry->displayText() == QString(text.size(), QLatin1Char('*'));
}

} // namespace

// Drives the program through the harness: a test starts it, presses the pages' own buttons and
// then reads pages, store and traced lines. Where a TraceCapture is created matters: before
// start() it also holds the start-up lines, after it only what the later steps write. A slot whose
// name ends in _data fills the table for the slot of the same name without that ending, which then
// runs once per row with a harness or dialogs of its own.
class TestShell : public QObject {
    Q_OBJECT

private slots:
    void start_builds_login_page_and_window_settings() {
        Harness h;
        TraceCapture trace;
        h.start();
        const QStringList lines = lines_of(trace);
        // The count comes first because a failed QCOMPARE returns from the test, so lines[0] is
        // never read from an empty list.
        QCOMPARE(lines.size(), 4);
        // The middle of this line depends on where the sources lie, so only its two ends are
        // compared.
        QVERIFY(lines[0].startsWith("app /") && lines[0].endsWith("/src/gui/shell/app.cpp"));
        QCOMPARE(lines.mid(1),
                 (QStringList{"Created admin successfully", "Database closed successfully.",
                              "Database created successfully"}));
        QCOMPARE(h.window().windowTitle(), QString("Quillmere"));
        QCOMPARE(h.window().size(), QSize(1200, 1400));
        QCOMPARE(h.window().palette().color(QPalette::Window), QColor("#7d8f91"));
        auto* login = h.page<Login>();
        QVERIFY(login);
        QCOMPARE(login->user_name_entry()->text(), QString("admin"));
        QVERIFY(login->password_entry()->text().isEmpty());
        QCOMPARE(login->password_entry()->echoMode(), QLineEdit::Password);
        QVERIFY(h.shows_label("Welcome to Quillmere; Please Enter Credentials."));
        // Three widgets take the focus here; the fourth step must land on the user name again,
        // which shows that the chain closes and holds nothing else.
        QCOMPARE(tab_chain(login->user_name_entry(), 4),
                 (QList<QWidget*>{login->user_name_entry(), login->password_entry(),
                                  login->login_button(), login->user_name_entry()}));
    }

    void sign_in_opens_home_menu() {
        Harness h;
        h.start();
        // Capturing starts after the start-up lines, so the first line is the user name that was
        // signed in with and the second the record found for it.
        TraceCapture trace;
        h.sign_in_as_admin();
        auto* home = h.page<Home>();
        QVERIFY(home);
        // The login page must be gone, not just covered: the harness finds pages by type, and the
        // other tests take a missing Login as the sign of a sign-in.
        QVERIFY(!h.page<Login>());
        QVERIFY(h.shows_label("Logged in as admin"));
        QVERIFY(h.shows_label("Please Select an Option."));
        QCOMPARE(lines_of(trace).first(), QString("admin"));
        QVERIFY(lines_of(trace).at(1).startsWith("{\"employee_id\":1,\"employee_name\":\"admin\""));
        for (const char* text : {"Import data", "Add Data", "Query", "Log Out"})
            QVERIFY2(h.button(text), qPrintable(text));
        // Five steps for four buttons: the last one must return to the import button.
        QCOMPARE(
            tab_chain(home->import_button(), 5),
            (QList<QWidget*>{home->import_button(), home->add_data_button(), home->query_button(),
                             h.button("Log Out"), home->import_button()}));
    }

    void failed_sign_in_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password") << "admin"
                                        << "nope";
        const QString password = QString::fromStdString(qm::test::kAdmin.password);
        // The right password in capitals must fail, so passwords are compared with case.
        QTest::newRow("password in other case") << "admin" << password.toUpper();
        QTest::newRow("empty name and password") << ""
                                                 << "";
        // The password is right here, so this row fails only because the name is taken with its
        // spaces and not trimmed.
        QTest::newRow("name with spaces") << " admin " << password;
    }
    void failed_sign_in() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        Harness h;
        h.start();
        auto* login = h.page<Login>();
        login->user_name_entry()->setText(name);
        login->password_entry()->setText(password);
        TraceCapture trace;
        // The second click shows that a refused sign-in leaves the page working and carries
        // nothing over: it must trace the same three lines again, six in all.
        for (int i = 0; i < 2; ++i)
            QTest::mouseClick(login->login_button(), Qt::LeftButton);
        // Pointers are compared, so a new login page that merely looks the same would not do. The
        // entries must also keep what was typed.
        QCOMPARE(h.page<Login>(), login);
        QCOMPARE(login->user_name_entry()->text(), name);
        QCOMPARE(login->password_entry()->text(), password);
        // The name is traced exactly as typed, so the row with empty entries expects an empty
        // first line. "{}" stands where a successful sign-in traces the record.
        const QStringList once{
            name, "Something went wrong, either username or password is incorrect", "{}"};
        QCOMPARE(lines_of(trace), once + once);
    }

    // Return or Enter in either entry presses "Login": the same lines, the same page.
    void return_presses_login_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("signed_in");
        const QString right = QString::fromStdString(qm::test::kAdmin.password);
        // The key travels as an int because the column is declared as int; the test turns it back
        // into a Qt::Key before sending it.
        QTest::newRow("Return in the password")
            << "password" << int(Qt::Key_Return) << right << true;
        QTest::newRow("Enter in the user name")
            << "user name" << int(Qt::Key_Enter) << right << true;
        QTest::newRow("Return with a wrong password")
            << "password" << int(Qt::Key_Return) << "nope" << false;
    }
    void return_presses_login() {
        QFETCH(QString, entry);
        QFETCH(int, key);
        QFETCH(QString, password);
        QFETCH(bool, signed_in);
        Harness h;
        h.start();
        auto* login = h.page<Login>();
        // Only the password is filled in, since the page opens with "admin" already in the user
        // name.
        login->password_entry()->setText(password);
        QLineEdit* target =
            entry == "password" ? login->password_entry() : login->user_name_entry();
        target->setFocus();
        TraceCapture trace;
        QTest::keyClick(target, Qt::Key(key));
        h.flush();
        QCOMPARE(lines_of(trace).first(), QString("admin"));
        // Both pages are checked so that exactly one of them exists: Home alone when signed_in is
        // true, Login alone when it is false.
        QCOMPARE(h.page<Home>() != nullptr, signed_in);
        QCOMPARE(h.page<Login>() != nullptr, !signed_in);
    }

    void deleted_admin_is_back_after_log_out() {
        Harness h;
        h.start();
        h.sign_in_as_admin();
        // Record 1 is the administrator's. It is deleted in the store behind the open session, so
        // the second sign-in can succeed only if the record was put back by the time the login
        // page was used again.
        QCOMPARE(open_store(h.context())->delete_entry(1), Outcome::Done);
        QTest::mouseClick(h.button("Log Out"), Qt::LeftButton);
        h.sign_in_as_admin();
        QVERIFY(h.page<Home>());
    }

    void first_start_asks_for_the_admin_password_once() {
        // With std::nullopt no administrator is configured, which is what makes the start ask. The
        // answer has to be in place before start(), because the question comes during it.
        Harness h(std::nullopt);
        h.dialogs().admin_answer = AdminCredentials{"chosen-pw", "boss@example.test"};
        h.start();
        QCOMPARE(h.dialogs().admin_asked, 1);
        // The answer must end up in the store as record 1, with both the password and the email
        // taken from the dialog.
        auto admin = open_store(h.context())->select(1);
        QVERIFY(admin);
        QCOMPARE(display_text(*admin->find("password")), std::string("chosen-pw"));
        QCOMPARE(display_text(*admin->find("email")), std::string("boss@example.test"));
        auto* login = h.page<Login>();
        login->password_entry()->setText("chosen-pw");
        QTest::mouseClick(login->login_button(), Qt::LeftButton);
        QVERIFY(h.button("Log Out"));
        QTest::mouseClick(h.button("Log Out"), Qt::LeftButton);
        // Log Out leads back to a login page, but the administrator is stored by now, so the count
        // stays at 1.
        QCOMPARE(h.dialogs().admin_asked, 1);
    }

    // Cancelled at start-up, the first-start dialog leaves nobody who could sign in: the start
    // is refused with one line. Cancelled after Log Out, the login page stays for the others.
    void cancelling_the_first_start_dialog() {
        // No admin_answer is set here, which the recording dialogs treat as a cancelled question.
        Harness h(std::nullopt);
        TraceCapture trace;
        QString why;
        try {
            // The App is built directly, not through start(), so that the exception reaches this
            // test and its text can be compared.
            App app(h.window());
        } catch (const StartRefused& e) {
            why = QString::fromUtf8(e.what());
        }
        QCOMPARE(h.dialogs().admin_asked, 1);
        QCOMPARE(why, QString("Cannot start: the first-start dialog was cancelled, so there is "
                              "no administrator password to sign in with"));
        QVERIFY(!h.page<Login>());
        // The first traced line is skipped, as it is the one with the source path; nothing may
        // follow it, so no "Created admin successfully" either.
        QCOMPARE(lines_of(trace).mid(1), QStringList());
        // A refused start may leave a database behind, but no record in it.
        QCOMPARE(open_store(h.context())->select_all()->size(), std::size_t{0});

        Harness later;
        later.start();
        later.sign_in_as_admin();
        // Two things are needed before Log Out has to ask: the stored administrator is gone, and
        // the installation no longer has a configured one. With the configured one still there,
        // the record would simply return, as in deleted_admin_is_back_after_log_out. The database
        // path stays the same, so the same store is used.
        test::list::run_sql(later, "DELETE FROM employees WHERE employee_id = 1;");
        later.context().installation = Installation::fixed(later.store().db_path(), std::nullopt);
        QTest::mouseClick(later.button("Log Out"), Qt::LeftButton);
        QCOMPARE(later.dialogs().admin_asked, 1);
        QVERIFY(later.page<Login>());
    }

    // Every password entry shows one "*" per character, whatever style sheet lies around it.
    void password_entries_draw_stars_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("login page") << "login";
        QTest::newRow("Add Data page") << "add data";
        QTest::newRow("detail dialog") << "dialog";
        QTest::newRow("first-start dialog") << "first start";
    }
    void password_entries_draw_stars() {
        QFETCH(QString, where);
        const QString typed = "s3cret-pass";
        if (where == "first start") {
            QWidget parent;
            QList<bool> stars;
            // ask_admin_credentials() blocks until its dialog closes, so the check is queued
            // beforehand and runs inside the dialog's own event loop. The dialog does not exist
            // yet at this point and has to be looked up as the active modal widget.
            QTimer::singleShot(0, [&] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                for (auto* entry : dialog->findChildren<QLineEdit*>())
                    if (entry->echoMode() == QLineEdit::Password)
                        stars << draws_stars(entry, typed);
                // Rejecting ends the blocking call, which then returns no credentials.
                dialog->reject();
            });
            QtDialogs dialogs;
            QVERIFY(!dialogs.ask_admin_credentials(&parent));
            // The dialog has two password entries. Comparing the whole list also fails when fewer
            // are found, so a loop that checked nothing cannot pass.
            QCOMPARE(stars, (QList<bool>{true, true}));
            return;
        }
        Harness h;
        h.start();
        QLineEdit* entry = nullptr;
        if (where == "login") {
            entry = h.page<Login>()->password_entry();
        } else if (where == "add data") {
            h.sign_in_as_admin();
            QTest::mouseClick(h.button("Add Data"), Qt::LeftButton);
            entry = h.page<AddData>()->inputs().password;
        } else {
            // The detail dialog takes a RecordSet, so the stored administrator, record 1, is
            // placed in one at position 0.
            RecordSet admin;
            admin.set(0, *open_store(h.context())->select(1));
            entry = Query::open(h.window(), admin)->inputs().password;
        }
        QVERIFY(entry);
        // The window has to be on screen first, so that the entry has its final size and style
        // when its pictures are taken.
        QVERIFY(QTest::qWaitForWindowExposed(entry->window()));
        QVERIFY(draws_stars(entry, typed));
    }

    // A stored name, a file's path and a file's value are shown as they are, never as markup.
    void data_shows_as_plain_text_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("header bar: a stored name") << "header";
        QTest::newRow("import page: the file's path") << "path";
        QTest::newRow("detail dialog: a file's identifier") << "identifier";
    }
    void data_shows_as_plain_text() {
        QFETCH(QString, where);
        const QString markup = "<b>Bob</b> &amp; co";
        Harness h;
        h.start();
        if (where == "header") {
            // The name serves twice: it is stored in the record and typed as the user name, so the
            // sign-in also has to match it character by character.
            EmployeeRecord bob = qm::test::employee(2, markup.toStdString());
            qm::test::store_records(h, RecordSet{{0, bob}});
            auto* login = h.page<Login>();
            login->user_name_entry()->setText(markup);
            login->password_entry()->setText(QString::fromStdString(qm::test::password_of(2)));
            QTest::mouseClick(login->login_button(), Qt::LeftButton);
            QVERIFY(h.page<Home>());
            const QString shown = "Logged in as " + markup;
            QLabel* header = nullptr;
            // The label is found by its text, which is the same whether or not it renders markup;
            // that is why shows_plainly() still has to judge the label found.
            for (auto* label : h.window().findChildren<QLabel*>())
                if (label->text() == shown)
                    header = label;
            QVERIFY(header);
            QVERIFY(shows_plainly(header, shown));
            return;
        }
        QTemporaryDir dir;
        // The tag stays unclosed because "</i>" contains a slash, which would split the name into
        // two folders.
        QVERIFY(QDir(dir.path()).mkdir("<i>dir &amp; co"));
        const QString file = dir.path() + "/<i>dir &amp; co/rows.dat";
        EmployeeRecord record = qm::test::employee(7);
        // The markup replaces the employee's identifier in the file, so the import page has to
        // show a record whose identifier is not a number.
        record.set("employee_id", markup.toStdString());
        QVERIFY(qm::test::write_record_file(file, RecordSet{{0, record}}));
        h.sign_in_as_admin();
        QTest::mouseClick(h.page<Home>()->import_button(), Qt::LeftButton);
        auto* page = h.page<ImportData>();
        QVERIFY(page);
        // The chooser's answer is queued before the click, because the page asks for it while the
        // click is being handled.
        h.dialogs().open_answers.push_back(ChooserResult::chosen(file));
        QTest::mouseClick(page->select_file_button(), Qt::LeftButton);
        h.flush();
        if (where == "path") {
            QVERIFY(page->path_label()->isVisible());
            QVERIFY(shows_plainly(page->path_label(), file));
            return;
        }
        // visualRect() gives viewport coordinates, so the clicks go to viewport() and not to the
        // view itself.
        const QPoint row = page->preview()->visualRect(page->model()->index(0, 0)).center();
        QTest::mouseClick(page->preview()->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(page->preview()->viewport(), Qt::LeftButton, {}, row);
        QVERIFY(page->dialog());
        QVERIFY(shows_plainly(page->dialog()->id_label(), markup));
    }

    // A refused start: the one line on the trace and on standard error, escaped alike, and in
    // an error box that shows it as plain text.
    void refused_start_is_told_everywhere() {
        // The tab is one control character here and must come out as a backslash and a "t", while
        // the tags stay untouched: escaping deals with the line, not with markup.
        const std::string why = "Cannot start: /home/<b>x</b>/quillmere.ini: bad\tvalue";
        const QString escaped = "Cannot start: /home/<b>x</b>/quillmere.ini: bad\\tvalue";
        QTemporaryFile errors;
        QVERIFY(errors.open());
        // Text still buffered for standard error is written out before descriptor 2 is redirected,
        // or it would land in the file and spoil the comparison.
        std::fflush(stderr);
        const int saved = ::dup(2);
        QVERIFY(saved >= 0);
        ::dup2(errors.handle(), 2);
        // No check stands between the two dup2 calls, since a failing one would return from the
        // test and leave standard error pointing at the temporary file.
        qm::test::RecordingDialogs dialogs;
        TraceCapture trace;
        report_refused_start(why, &dialogs);
        // This flush has to come before descriptor 2 is restored, so that the reported line still
        // goes into the file.
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        QCOMPARE(lines_of(trace), QStringList{escaped});
        // The duplicated descriptor shares its position with the file, which therefore stands at
        // the end of what was written; reading has to start from the beginning.
        errors.seek(0);
        QCOMPARE(QString::fromUtf8(errors.readAll()), escaped + "\n");
        QCOMPARE(dialogs.errors.size(), std::size_t{1});
        QCOMPARE(dialogs.errors[0].title, QString("Quillmere: Cannot Start"));
        QCOMPARE(dialogs.errors[0].text, escaped);

        // The real box shows the text as it is.
        QString shown;
        // The format starts at a value other than the expected one, so the check fails if the box
        // was never found.
        Qt::TextFormat format = Qt::AutoText;
        // As with the first-start dialog, the box blocks its caller, so it is read and accepted
        // from a timer that fires while it is open.
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown = box->text();
                format = box->textFormat();
                box->accept();
            }
        });
        QtDialogs().show_error(nullptr, "Quillmere: Cannot Start", escaped);
        QCOMPARE(shown, escaped);
        QCOMPARE(format, Qt::PlainText);
    }

    void no_console_line_carries_a_password() {
        Harness h;
        // Created before start(), so that the lines about making the administrator are searched as
        // well.
        TraceCapture trace;
        h.start();
        h.sign_in_as_admin();
        QTest::mouseClick(h.button("Log Out"), Qt::LeftButton);
        auto* login = h.page<Login>();
        login->password_entry()->setText("typed-wrong-secret");
        QTest::mouseClick(login->login_button(), Qt::LeftButton);
        // The start traces 4 lines, the sign-in at least 2 and the failed sign-in 3, which makes
        // at least 9. The bound keeps the loop below from passing on a capture that is empty or
        // too short.
        QVERIFY(trace.lines().size() > 8);
        for (const auto& line : trace.lines()) {
            // Both passwords are looked for in each line: the one that signs in and the one that
            // is refused. A failure prints the offending line.
            QVERIFY2(line.find(qm::test::kAdmin.password) == std::string::npos, line.c_str());
            QVERIFY2(line.find("typed-wrong-secret") == std::string::npos, line.c_str());
        }
    }
};

QM_GUI_TEST_MAIN(TestShell)
#include "test_shell.moc"
