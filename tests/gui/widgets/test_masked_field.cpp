// The masked fields as real widgets: the order of press rule, Qt's own handling and the
// window-wide handlers, the release rule, focus-out error boxes and Ctrl+Tab.

#include "support/gui_harness.h"
#include "support/key_typing.h"

#include "gui/widgets/email_field.h"
#include "gui/widgets/form_flags.h"
#include "gui/widgets/masked_field.h"
#include "gui/widgets/phone_field.h"
#include "gui/widgets/ssn_field.h"
#include "gui/widgets/text_box.h"
#include "gui/widgets/window_bindings.h"

#include <QClipboard>
#include <QGridLayout>
#include <QLineEdit>

using namespace qm;
using namespace qm::gui;
using qm::test::type_keys;

namespace {

// A window holding the three fields of one form, a skills box and a plain entry around them.
struct Form {
    // Adding the widgets to the grid makes them children of this window, which deletes them with
    // itself; the pointers below own nothing.
    QWidget window;
    // Collects the error boxes the fields raise, so that a test can count them and compare their
    // title and text.
    test::RecordingDialogs dialogs;
    FormFlags* flags = nullptr;
    QLineEdit* before = nullptr;
    SsnField* ssn = nullptr;
    EmailField* email = nullptr;
    PhoneField* phone = nullptr;
    TextBox* skills = nullptr;
    // One entry for each report and each window-wide press or release, in the order they ran: the
    // SSN field's content at that moment, then its flag as T or F.
    QStringList log;
    // Whether the window became active in time. A QVERIFY in the constructor would return from the
    // constructor alone and let the test go on, so the tests that depend on the focus check this
    // themselves.
    bool active = false;

    Form() {
        // The flags come before the fields, whose constructors take a reference to them.
        flags = new FormFlags(error_boxes(dialogs), &window);
        auto* grid = new QGridLayout(&window);
        // Qt's default Tab order is the order of construction, and
        // ctrl_tab_moves_between_multi_line_boxes counts on it: ssn to email, phone to skills, and
        // from skills round to before.
        before = new QLineEdit(&window);
        ssn = new SsnField(*flags, &window);
        email = new EmailField(*flags, &window);
        phone = new PhoneField(*flags, &window);
        skills = new TextBox(&window);
        int row = 0;
        for (QWidget* w : std::initializer_list<QWidget*>{before, ssn, email, phone, skills})
            grid->addWidget(w, row++, 0);
        // The flag logged here is the one handed to the report, while the window handlers below
        // read it from the flags object when they run. Only the SSN field's state is logged,
        // whichever field reports.
        flags->set_report([this](const FormatFlags& f) {
            log << QStringLiteral("report %1 %2").arg(shown(), f.ssn ? "T" : "F");
        });
        auto& bindings = WindowBindings::of(&window);
        bindings.bind(QEvent::KeyPress, [this](QEvent*) {
            log << QStringLiteral("window press %1 %2").arg(shown(), ssn_flag());
        });
        bindings.bind(QEvent::KeyRelease, [this](QEvent*) {
            log << QStringLiteral("window release %1 %2").arg(shown(), ssn_flag());
        });
        window.show();
        window.activateWindow();
        active = QTest::qWaitForWindowActive(&window);
    }

    QString shown() const { return ssn->content(); }
    QString ssn_flag() const { return flags->format_bool().ssn ? "T" : "F"; }

    // Email leaves the switch by break, so that the return after it also ends the function for the
    // compiler.
    QWidget* field(FieldKind kind) const {
        switch (kind) {
        case FieldKind::Ssn:
            return ssn;
        case FieldKind::PhoneNumber:
            return phone;
        case FieldKind::Email:
            break;
        }
        return email;
    }
    // field() gives a plain QWidget, and the cast to MaskedField is made for the SSN and phone
    // fields only; the email field is asked through its own pointer.
    QString content(FieldKind kind) const {
        return kind == FieldKind::Email ? email->content()
                                        : static_cast<MaskedField*>(field(kind))->content();
    }
};

// Puts the text in without a key, so no report is made and the rules first meet it, exactly as
// given, at the next key. The cursor is left at the end, which is where the typed keys then act.
void set_start(Form& form, FieldKind kind, const QString& start) {
    if (kind == FieldKind::Email)
        form.email->set_content(start);
    else
        static_cast<MaskedField*>(form.field(kind))->set_content(start);
}

} // namespace

// QTest carries column values through Qt's metatype system, and this makes FieldKind known to it.
// The macro specializes a template of the global namespace, so it stands outside any namespace and
// ahead of the first addColumn<FieldKind>.
Q_DECLARE_METATYPE(qm::gui::FieldKind)

class TestMaskedField : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this slot first and then typing() once for each row; QFETCH finds the columns by
    // the names given here, so the two must agree.
    void typing_data() {
        QTest::addColumn<FieldKind>("kind");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("flag");
        const auto ssn = FieldKind::Ssn;
        const auto phone = FieldKind::PhoneNumber;
        const auto email = FieldKind::Email;
        // The keys hold digits only, and the dashes come from the press rule: with 12 in the
        // field, pressing 3 first makes it 12- and then 12-3. Nine digits so end as eleven
        // characters.
        QTest::newRow("ssn digits") << ssn << ""
                                    << "123456789"
                                    << "12-345-6789" << true;
        // The tenth digit does enter the field, as a twelfth character, and its release takes it
        // out again.
        QTest::newRow("ssn tenth digit") << ssn << ""
                                         << "1234567890"
                                         << "12-345-6789" << true;
        // A press appends the separator even when its key types nothing, so Shift alone turns 12
        // into 12-.
        QTest::newRow("ssn shift on 12") << ssn << "12"
                                         << "⇧"
                                         << "12-" << false;
        // At 12-345 another key would append a dash first. Backspace must not, or it would remove
        // only that new dash and the field could never get shorter than 12-345.
        QTest::newRow("ssn backspace on 12-345") << ssn << "12-345"
                                                 << "\b"
                                                 << "12-34" << false;
        // The way down passes 12-345 and 12, where a separator is due; none may grow back, or the
        // field would never become empty.
        QTest::newRow("ssn backspace empties") << ssn << "12-345-6789"
                                               << "\b\b\b\b\b\b\b\b\b\b\b"
                                               << "" << false;
        // A plain Tab is a key like any other to the field: nothing of it stays in the content,
        // and the focus check at the end of typing() shows that it did not leave the field either.
        QTest::newRow("ssn tab removed") << ssn << "12-3"
                                         << "\t"
                                         << "12-3" << false;
        QTest::newRow("ssn return removed") << ssn << "12-3"
                                            << "\n"
                                            << "12-3" << false;
        QTest::newRow("phone digits") << phone << ""
                                      << "1234567890"
                                      << "(123) 456-7890" << true;
        QTest::newRow("phone backspace on (123") << phone << "(123"
                                                 << "\b"
                                                 << "(12" << false;
        QTest::newRow("phone backspace empties") << phone << "(123) 456-7890"
                                                 << "\b\b\b\b\b\b\b\b\b\b\b\b\b\b"
                                                 << "" << false;
        QTest::newRow("email") << email << ""
                               << "jd@example.com"
                               << "jd@example.com" << true;
        QTest::newRow("email one letter at the end") << email << "jd@example.co"
                                                     << "\b"
                                                     << "jd@example.c" << false;
    }

    void typing() {
        QFETCH(FieldKind, kind);
        QFETCH(QString, start);
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(bool, flag);
        Form form;
        QVERIFY(form.active);
        set_start(form, kind, start);
        QWidget* field = form.field(kind);
        field->setFocus();
        type_keys(field, keys);
        QCOMPARE(form.content(kind), shown);
        QCOMPARE(form.flags->value(kind), flag);
        QCOMPARE(QApplication::focusWidget(), field);
    }

    // The report sees the separator the press rule appended but not the key's character yet;
    // the window's press handler then sees the character in place and the press rule's flag;
    // the release rule (which reports too) runs before the window's release handler.
    void order_of_rules_and_window_handlers() {
        Form form;
        form.ssn->set_content("12-345-678");
        form.ssn->setFocus();
        type_keys(form.ssn, "9a");
        // Each key gives four entries: report and window press, then report and window release.
        // The 9 completes the number, yet the flag turns to T only with the release, because the
        // press rule judged 12-345-678. The letter a is the reverse: the window's press handler
        // sees it in the content with the T of the text before it, and the release removes it.
        QCOMPARE(form.log, (QStringList{"report 12-345-678 F", "window press 12-345-6789 F",
                                        "report 12-345-6789 T", "window release 12-345-6789 T",
                                        "report 12-345-6789 T", "window press 12-345-6789a T",
                                        "report 12-345-6789 T", "window release 12-345-6789 T"}));
        form.log.clear();
        // The log is cleared before the content is set, and the list below has no entry for it:
        // setting the content reports nothing.
        form.ssn->set_content("12");
        type_keys(form.ssn, "3");
        QCOMPARE(form.log, (QStringList{"report 12- F", "window press 12-3 F", "report 12-3 F",
                                        "window release 12-3 F"}));
    }

    void release_before_any_press_runs_no_rule() {
        Form form;
        // Both texts end in a letter the release rule would remove, so finding them unchanged
        // shows that the rule did not run. A lone release like this reaches a field when the Tab
        // pressed in another widget has moved the focus to it.
        form.ssn->set_content("12-3a");
        form.phone->set_content("(1x");
        QTest::keyRelease(form.ssn, Qt::Key_Tab);
        QTest::keyRelease(form.phone, Qt::Key_Tab);
        QCOMPARE(form.ssn->content(), QString("12-3a"));
        QCOMPARE(form.phone->content(), QString("(1x"));
        QVERIFY(!form.ssn->release_rule_attached());
        // Only the reports are looked for, since the window's own release handler logs these
        // releases all the same.
        QVERIFY(form.log.filter("report").isEmpty());
        // The first press attaches the release rule. Shift types nothing and 12-3a is due no
        // separator, so the letter lost afterwards is the work of the release alone.
        QTest::keyPress(form.ssn, Qt::Key_Shift);
        QVERIFY(form.ssn->release_rule_attached());
        QTest::keyRelease(form.ssn, Qt::Key_Shift);
        QCOMPARE(form.ssn->content(), QString("12-3"));
    }

    void focus_out_shows_the_fields_box_data() {
        QTest::addColumn<FieldKind>("kind");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // Title and text are compared exactly, with their uneven punctuation and the space before
        // the email box's last sentence. An empty title in the rows further down stands for no box
        // at all.
        QTest::newRow("ssn half typed")
            << FieldKind::Ssn << "1234"
            << "Invalid SSN Format"
            << "The SSN You Entered is in an Invalid Format\n\nCORRECT FORMAT:\nAA-AAA-AAAA\n\n"
               "Please Try Again.";
        QTest::newRow("phone half typed")
            << FieldKind::PhoneNumber << "12345"
            << "Invalid Phone Format"
            << "The Phone Number You Entered is in an Invalid Format.\n\nCorrect Format:\n"
               "(123) 456-7890\n\nPlease Try Again.";
        QTest::newRow("email without a last part")
            << FieldKind::Email << "jd@example"
            << "Invalid Email"
            << "The email you entered is invalid.\n\n Please Try Again.";
        QTest::newRow("ssn well formed") << FieldKind::Ssn << "123456789"
                                         << ""
                                         << "";
        QTest::newRow("phone well formed") << FieldKind::PhoneNumber << "1234567890"
                                           << ""
                                           << "";
        QTest::newRow("email well formed") << FieldKind::Email << "a@b.cd"
                                           << ""
                                           << "";
        // The third Backspace meets a field that is already empty. An empty field raises no box,
        // even after keys were typed into it.
        QTest::newRow("ssn typed and emptied") << FieldKind::Ssn << "12\b\b\b"
                                               << ""
                                               << "";
        QTest::newRow("email never typed into") << FieldKind::Email << ""
                                                << ""
                                                << "";
    }

    void focus_out_shows_the_fields_box() {
        QFETCH(FieldKind, kind);
        QFETCH(QString, keys);
        QFETCH(QString, title);
        QFETCH(QString, text);
        Form form;
        QVERIFY(form.active);
        QWidget* field = form.field(kind);
        field->setFocus(Qt::TabFocusReason);
        type_keys(field, keys);
        // Typing an unfinished value must raise nothing; the box belongs to the loss of focus that
        // follows.
        QVERIFY(form.dialogs.errors.empty());
        form.before->setFocus(Qt::TabFocusReason);
        // The box took the activation; the focus is back once the window has it again.
        QTRY_COMPARE(QApplication::focusWidget(), form.before);
        if (title.isEmpty()) {
            QCOMPARE(form.dialogs.errors.size(), std::size_t(0));
            return;
        }
        // A failed QCOMPARE returns from the test, so errors[0] is never read from an empty list.
        QCOMPARE(form.dialogs.errors.size(), std::size_t(1));
        QCOMPARE(form.dialogs.errors[0].title, title);
        QCOMPARE(form.dialogs.errors[0].text, text);
    }

    void ctrl_tab_moves_between_multi_line_boxes() {
        Form form;
        QVERIFY(form.active);
        form.ssn->setFocus();
        // A complete number raises no box when the field is left. A box would take the activation,
        // and the focus is compared at once below, without waiting.
        form.ssn->set_content("12-345-6789");
        QTest::keyClick(form.ssn, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), form.email);
        QCOMPARE(form.ssn->content(), QString("12-345-6789"));
        form.skills->setFocus();
        // In the skills box a plain Tab is text and goes into the content; only with Control does
        // it move the focus.
        QTest::keyClick(form.skills, Qt::Key_Tab);
        QCOMPARE(form.skills->content(), QString("\t"));
        QCOMPARE(QApplication::focusWidget(), form.skills);
        QTest::keyClick(form.skills, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), form.phone);
        QTest::keyClick(form.phone, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), form.skills);
        QTest::keyClick(form.skills, Qt::Key_Tab, Qt::ControlModifier);
        // The box took the activation; the focus is back once the window has it again.
        QTRY_COMPARE(QApplication::focusWidget(), form.before);
    }

    // Away from the end, or over a selection, Qt edits where the cursor is; the rules only
    // tidy the end.
    void editing_away_from_the_end_data() {
        // Equal anchor and position mean a cursor without a selection; otherwise the characters
        // between them are selected, 0 to 11 being the whole of 12-345-6789.
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("flag");
        // The 0 makes 12-0345-6789, twelve characters, and the release drops the last one,
        // whatever was typed: 12-0345-678. The flag is expected true although the groups are now
        // of two, four and three characters.
        QTest::newRow("digit into a full number pushes the last out")
            << "12-345-6789" << 3 << 3 << "0"
            << "12-0345-678" << true;
        // No dash is left after 345, as there would be had the digit been typed at the end.
        QTest::newRow("digit into the middle") << "12-345" << 1 << 1 << "9"
                                               << "192-345" << false;
        QTest::newRow("backspace in the middle") << "12-345" << 3 << 3 << "\b"
                                                 << "12345" << false;
        QTest::newRow("backspace over everything selected") << "12-345-6789" << 0 << 11 << "\b"
                                                            << "" << false;
        // Positions 7 to 11 hold 6789, which the 1 replaces.
        QTest::newRow("typing over a selection") << "12-345-6789" << 7 << 11 << "1"
                                                 << "12-345-1" << false;
        // The release looks at the last character, here 3, so a letter further in is left alone.
        QTest::newRow("letter in the middle stays") << "12-3" << 1 << 1 << "x"
                                                    << "1x2-3" << false;
        // With nothing before the cursor there is nothing to remove; a rule that cut the end of
        // the text on Backspace by itself would fail here.
        QTest::newRow("cursor at the start, backspace") << "12-345" << 0 << 0 << "\b"
                                                        << "12-345" << false;
    }

    void editing_away_from_the_end() {
        QFETCH(QString, start);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(bool, flag);
        Form form;
        form.ssn->set_content(start);
        // textCursor() returns a copy, so the change takes effect only with setTextCursor(). The
        // first setPosition() moves anchor and position together, the second leaves the anchor
        // behind and so makes the selection.
        QTextCursor cursor = form.ssn->textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        form.ssn->setTextCursor(cursor);
        form.ssn->setFocus();
        type_keys(form.ssn, keys);
        QCOMPARE(form.ssn->content(), shown);
        QCOMPARE(form.flags->value(FieldKind::Ssn), flag);
    }

    void backspace_removes_whole_characters() {
        Form form;
        // This character takes two UTF-16 units in a QString. Removing a single unit would leave
        // half a surrogate pair after 12-3.
        form.ssn->set_content(QString::fromStdU32String(U"12-3\U0001F600"));
        form.ssn->setFocus();
        type_keys(form.ssn, "\b");
        QCOMPARE(form.ssn->content(), QString("12-3"));
        // Control with Backspace removes back to the start of the word, here only the 4. The space
        // left at the end must survive the release rules too.
        form.phone->set_content("(123) 4");
        QTest::keyClick(form.phone, Qt::Key_Backspace, Qt::ControlModifier);
        QCOMPARE(form.phone->content(), QString("(123) "));
    }

    // What the detail dialog does when it opens: the rules once without a key.
    void format_without_a_key() {
        Form form;
        form.ssn->set_content("12-345");
        form.phone->set_content("(123) 456-7890");
        form.email->set_content("jd@example.com");
        QVERIFY(!form.ssn->ssn_format());
        QVERIFY(form.email->email_format());
        QVERIFY(form.phone->phone_format());
        // The rule appends the dash due after 345 even without a key, so formatting can change
        // what the field holds.
        QCOMPARE(form.ssn->content(), QString("12-345-"));
        QCOMPARE(form.flags->format_bool(), (FormatFlags{false, true, true}));
        // The flags are set by these calls, but neither a report nor a window handler runs.
        QVERIFY(form.log.isEmpty());
    }

    // A million characters pasted, then keys typed at the end: every rule and Qt's own layout
    // of the text take time in proportion to its length, so this completes, and the field
    // holds exactly what the rules leave.
    void a_million_characters_pasted_data() {
        QTest::addColumn<FieldKind>("kind");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("flag");
        constexpr int n = 1000000;
        // Traced for the SSN row: the paste's two releases leave n - 2 characters; the typed 2
        // makes n - 1 and its own release drops it again; Backspace leaves n - 3 and its release n
        // - 4. The 2 never stays, so only ones are expected.
        const QString digits(n, '1');
        // The releases of V and Control after the paste, of the typed digit and of Backspace
        // each drop the last character of a content beyond its length.
        QTest::newRow("ssn") << FieldKind::Ssn << digits << "2\b" << QString(n - 4, '1') << false;
        QTest::newRow("phone") << FieldKind::PhoneNumber << digits << "2\b" << QString(n - 4, '1')
                               << false;
        // The ending has twelve characters, which makes the address exactly n long.
        const QString address = QString(n - 12, 'a') + "@example.com";
        QTest::newRow("email") << FieldKind::Email << address << "" << address << true;
        // The email rules cut nothing from the end: the digit stays in the content and only the
        // flag turns false.
        QTest::newRow("email, a digit last")
            << FieldKind::Email << address << "1" << address + "1" << false;
        QTest::newRow("email, the digit removed")
            << FieldKind::Email << address << "1\b" << address << true;
        // With every character an @, a check that started afresh from each of them would take time
        // growing with the square of the length.
        QTest::newRow("email, no address")
            << FieldKind::Email << QString(n, '@') << "a" << QString(n, '@') + "a" << false;
    }

    void a_million_characters_pasted() {
        QFETCH(FieldKind, kind);
        QFETCH(QString, pasted);
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(bool, flag);
        Form form;
        QVERIFY(form.active);
        QWidget* field = form.field(kind);
        field->setFocus();
        QApplication::clipboard()->setText(pasted);
        // The paste is made with keys, not with set_content(), so that its presses and releases
        // pass through the rules as a user's would.
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        type_keys(field, keys);
        QCOMPARE(form.content(kind), shown);
        QCOMPARE(form.flags->value(kind), flag);
    }

    // A million stored characters, as the detail dialog shows them: the rules once without a
    // key, editable and read-only, and the release rules on a key.
    void a_million_characters_shown() {
        const QString digits(1000000, '1');
        const QString address = QString(1000000, 'a') + "@example.com";
        for (bool read_only : {false, true}) {
            Form form;
            form.ssn->set_content(digits);
            form.phone->set_content(digits);
            form.email->set_content(address);
            // The property is set by name because the fields are held here as plain QWidget
            // pointers. setProperty() does not stop at an unknown name but adds a dynamic
            // property, so a misspelling would leave the fields editable.
            for (QWidget* field :
                 {static_cast<QWidget*>(form.ssn), static_cast<QWidget*>(form.phone),
                  static_cast<QWidget*>(form.email)})
                field->setProperty("readOnly", read_only);
            QVERIFY(!form.ssn->ssn_format());
            QVERIFY(form.email->email_format());
            QVERIFY(!form.phone->phone_format());
            QCOMPARE(form.ssn->content(), digits);
            QCOMPARE(form.phone->content(), digits);
            QCOMPARE(form.email->content(), address);
            form.phone->setFocus();
            type_keys(form.phone, "\b");
            // When editable, Backspace removes one character and its release rule one more, as the
            // content is still far beyond its length; read-only, neither may touch it.
            QCOMPARE(form.phone->content().size(), read_only ? digits.size() : digits.size() - 2);
        }
    }

    void read_only_fields_keep_their_content() {
        Form form;
        form.ssn->set_content("12-345");
        // Not the form the rules produce, with a dash after the bracket and a line break at the
        // end, so that any tidying would show.
        form.phone->set_content("(123)-456-7891\n");
        form.ssn->setReadOnly(true);
        form.phone->setReadOnly(true);
        QVERIFY(!form.ssn->ssn_format());
        QVERIFY(!form.phone->phone_format());
        // An editable field would hold 12-345- by now, as format_without_a_key() shows.
        QCOMPARE(form.ssn->content(), QString("12-345"));
        // One letter too long: an editable field would lose the x on the first release. Here the
        // Backspace, the 9 and both their releases must leave it in place.
        form.ssn->set_content("12-345-6789x");
        form.ssn->setFocus();
        type_keys(form.ssn, "\b9");
        QCOMPARE(form.ssn->content(), QString("12-345-6789x"));
        QCOMPARE(form.flags->value(FieldKind::Ssn), false);
        type_keys(form.phone, "\b");
        QCOMPARE(form.phone->content(), QString("(123)-456-7891\n"));
    }
};

// The test class with its Q_OBJECT is defined in this source file, so the code moc generates for
// it is included right after this line, where the class is already known.
QM_GUI_TEST_MAIN(TestMaskedField)
#include "test_masked_field.moc"
