// The detail dialog on a real database: its fields and modes, the change check on every key
// release, and "Update" writing through the store.

#include "support/edit_actions.h"
#include "support/gui_harness.h"
#include "support/key_typing.h"
#include "support/list_page_fixtures.h"

#include "gui/dialogs/record_dialog.h"
#include "gui/pages/query_page.h"
#include "gui/shell/style.h"
#include "gui/widgets/email_field.h"
#include "gui/widgets/line_entry.h"
#include "gui/widgets/masked_field.h"
#include "gui/widgets/phone_field.h"
#include "gui/widgets/record_table_model.h"
#include "gui/widgets/record_view.h"
#include "gui/widgets/ssn_field.h"
#include "gui/widgets/text_box.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace qm;
using namespace qm::gui;
using namespace qm::test::list;
using qm::test::Harness;
using qm::test::type_keys;

namespace {

// Drives the record detail dialog on a real store and checks what it shows, when it offers
// "Update" and what that writes. Most tests store one record, open the dialog on a set holding
// just one, and then type, click or change an input without a key. The button depends on two
// things: the shown values must differ from the stored record, and the format flags for SSN,
// e-mail and phone must all hold. Tests of the list page use a seeded store shared by the whole
// class, while the others store their own record.
const QString kClosedFailure = "Something went wrong updating employees in database " +
                               QString::fromUtf8(Database::kClosedText.data());

// The dialog is opened on a set of records; the key 0 is a position in it, not the employee's
// identifier.
RecordSet one(const EmployeeRecord& record) {
    RecordSet records;
    records.set(0, record);
    return records;
}

// The program started, `record` stored, and the dialog opened on it.
Query* open_on(Harness& h, const EmployeeRecord& record, Query::Mode mode) {
    h.start();
    // Stored before the dialog opens, so an untouched well-formed record equals its stored copy
    // and there is no change to offer.
    store(h, record);
    return Query::open(h.window(), one(record), mode);
}

// type_keys takes "\b" as the Backspace key, so this deletes n characters before the cursor.
QString backspaces(int n) {
    return QString(n, QLatin1Char('\b'));
}

// The dialog's input for a field name.
QWidget* input_for(Query* dialog, const QString& field) {
    const EmployeeInputs& in = dialog->inputs();
    // Pairs the record's field names with the inputs, whose names differ in places: "phone_number"
    // is in.phone. The identifier is shown in a label and has no input, so "employee_id" gives
    // null like any unknown name.
    const std::pair<const char*, QWidget*> inputs[] = {
        {"employee_name", in.name},        {"password", in.password},
        {"position", in.position},         {"ssn", in.ssn},
        {"home_address", in.home_address}, {"email", in.email},
        {"phone_number", in.phone},        {"skills", in.skills}};
    for (const auto& [name, widget] : inputs)
        if (field == name)
            return widget;
    return nullptr;
}

} // namespace

class TestRecordDialog : public QObject {
    Q_OBJECT
    SeededStore m_seeded;

private slots:
    // Runs once. If seeding fails, Qt Test skips the tests instead of running them on an empty
    // store.
    void initTestCase() { QVERIFY(m_seeded.seed()); }

    void opens_modal_on_the_double_clicked_row() {
        Harness h;
        auto* page = open_page(h, m_seeded);
        QVERIFY(page);
        double_click_row(page->tree(), 0);
        Query* dialog = page->dialog();
        QVERIFY(dialog);
        // The dialog becomes active through the event loop, so the test waits before asking which
        // window is modal.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QCOMPARE(QApplication::activeModalWidget(), dialog);
        QCOMPARE(dialog->parentWidget(), &h.window());
        QCOMPARE(dialog->windowTitle(), QString("View Query"));
        QCOMPARE(dialog->size(), QSize(705, 650));
        // Equal minimum and maximum sizes mean that the user cannot resize the window.
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
        QCOMPARE(dialog->palette().color(QPalette::Window), QColor("#7d8f91"));
        QCOMPARE(dialog->mode(), Query::Mode::Editable);

        QCOMPARE(dialog->id_label()->text(), QString("1"));
        QCOMPARE(dialog->inputs().name->text(), QString("admin"));
        QCOMPARE(dialog->inputs().password->text(), QString::fromStdString(test::kAdmin.password));
        QCOMPARE(dialog->inputs().password->echoMode(), QLineEdit::Password);
        // text() gives the real password, while displayText() gives what is painted: one star for
        // each character.
        QCOMPARE(dialog->inputs().password->displayText(),
                 QString(int(test::kAdmin.password.size()), '*'));
        QCOMPARE(dialog->inputs().position->text(), QString("admin"));
        QCOMPARE(dialog->inputs().ssn->content(), QString("00-000-0000"));
        QCOMPARE(dialog->inputs().home_address->text(), QString("123 Quillmere"));
        QCOMPARE(dialog->inputs().email->content(), QString::fromStdString(test::kAdmin.email));
        QCOMPARE(dialog->inputs().phone->content(), QString("(123)-456-7891"));
        QCOMPARE(dialog->inputs().skills->content(), QString("admin\n"));
        // The administrator's phone has no space, so its flag is false from the start.
        QVERIFY(dialog->flags().format_bool().ssn);
        QVERIFY(dialog->flags().format_bool().email);
        QVERIFY(!dialog->flags().format_bool().phone_number);
        QVERIFY(!dialog->update_button()->isVisible());
    }

    void administrator_phone_must_be_retyped() {
        Harness h;
        h.start();
        const EmployeeRecord admin = *stored(h, 1);
        Query* dialog = Query::open(h.window(), one(admin));
        type_keys(dialog->inputs().name, "x");
        // The name now differs from the stored one, but the false phone flag alone keeps the
        // button hidden.
        QVERIFY(!dialog->update_button()->isVisible());
        // Takes the letter back, so that from here on the phone is the only difference.
        type_keys(dialog->inputs().name, "\b");

        // "(123)-456-7891" is 14 characters long, so this empties the field.
        type_keys(dialog->inputs().phone, backspaces(14));
        QCOMPARE(dialog->inputs().phone->content(), QString());
        // Nine digits are one short of a phone number, so the flag stays false.
        type_keys(dialog->inputs().phone, "123456789");
        QVERIFY(!dialog->update_button()->isVisible());
        // The tenth digit completes the number, and the field has put in the brackets, the space
        // and the dash itself. The result differs from the stored "(123)-456-7891" in one
        // character, which is a change to offer.
        type_keys(dialog->inputs().phone, "1");
        QCOMPARE(dialog->inputs().phone->content(), QString("(123) 456-7891"));
        QVERIFY(dialog->update_button()->isVisible());
    }

    void one_letter_shows_update_and_changing_it_back_hides_it() {
        Harness h;
        Query* dialog = open_on(h, well_formed(700, "Ann"), Query::Mode::Editable);
        // All format flags hold from the start, so only the comparison with the stored record
        // decides about the button below.
        QVERIFY(dialog->flags().all());
        // Begun after the dialog is open, so that only the read caused by the one key below is
        // counted.
        TraceCapture trace;
        type_keys(dialog->inputs().name, "e");
        QVERIFY(dialog->update_button()->isVisible());
        // Every key release reads the stored record again, which the store prints.
        QCOMPARE(lines_of(trace).filter("\"employee_name\":\"Ann\"").size(), 1);
        // The name is "Ann" again and equals the stored one: the check compares values and does
        // not remember that something was typed.
        type_keys(dialog->inputs().name, "\b");
        QVERIFY(!dialog->update_button()->isVisible());
        type_keys(dialog->inputs().skills, "x");
        QVERIFY(dialog->update_button()->isVisible());
    }

    void update_stores_the_shown_values_data() {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored");
        QTest::newRow("a letter added to the name") << "name"
                                                    << "n"
                                                    << "employee_name"
                                                    << "Annn";
        // Three backspaces empty "Ann". The name has no format flag, so an empty one can be
        // stored.
        QTest::newRow("the name emptied") << "name"
                                          << "\b\b\b"
                                          << "employee_name"
                                          << "";
        // Two backspaces leave "pw7" of the fixture's password, and "Q9" makes it "pw7Q9".
        QTest::newRow("a new password") << "password"
                                        << "\b\bQ9"
                                        << "password"
                                        << "pw7Q9";
        // The fixture's skills are "typing\n", so a typed line break leaves an empty line before
        // "more".
        QTest::newRow("skills on two lines") << "skills"
                                             << "\nmore"
                                             << "skills"
                                             << "typing\n\nmore";
    }
    void update_stores_the_shown_values() {
        QFETCH(QString, widget);
        QFETCH(QString, keys);
        QFETCH(QString, field);
        Harness h;
        Query* dialog = open_on(h, well_formed(700, "Ann"), Query::Mode::Editable);
        // The casts give the branches one common type, which the conditional operator needs. A
        // name other than the first two means the skills box.
        QWidget* target = widget == "name"       ? static_cast<QWidget*>(dialog->inputs().name)
                          : widget == "password" ? static_cast<QWidget*>(dialog->inputs().password)
                                                 : static_cast<QWidget*>(dialog->inputs().skills);
        type_keys(target, keys);
        QVERIFY(dialog->update_button()->isVisible());

        // Begun after the typing, whose key releases print the record they read; only the lines of
        // the click are counted.
        TraceCapture trace;
        QTest::mouseClick(dialog->update_button(), Qt::LeftButton);
        const QStringList lines = lines_of(trace);
        // One line for the record, one for the update and one for the closing of the store.
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].startsWith("DATRA {\"employee_id\":700"));
        QVERIFY(!lines[0].contains("pw70"));
        QCOMPARE(lines.mid(1),
                 (QStringList{"Updated rows successfully.", "Database closed successfully"}));
        const EmployeeRecord after = *stored(h, 700);
        // QTEST compares with the data column called "stored", not with the helper function of
        // that name.
        QTEST(QString::fromStdString(*field_text(after, field.toStdString())), "stored");
        // Compares the whole record, so a field that was not typed in must have been written back
        // unchanged as well.
        QVERIFY(after == dialog->get_current_entry_data());
        QVERIFY(dialog->isVisible());
        // The click does not run the change check, so the button stays although the shown and
        // stored values are now equal.
        QVERIFY(dialog->update_button()->isVisible());

        // A second press before any key release uses the same, now closed, store object.
        trace.clear();
        QTest::mouseClick(dialog->update_button(), Qt::LeftButton);
        QVERIFY(lines_of(trace).contains(kClosedFailure));

        // The next key release reads the stored record afresh: it equals the shown one.
        type_keys(dialog->inputs().name, "⇧");
        QVERIFY(!dialog->update_button()->isVisible());
    }

    // Every row and "Update" lie inside the fixed window at the sizes the layout asks for, the
    // labels keep room before their inputs, and the SSN and phone boxes show about 1.45 lines.
    void every_row_and_update_fit_the_window() {
        Harness h;
        Query* dialog = open_on(h, well_formed(703, "Ann"), Query::Mode::Editable);
        // The button takes up room in the layout only while it is shown, so a change is made
        // before anything is measured.
        type_keys(dialog->inputs().name, "e");
        QVERIFY(dialog->update_button()->isVisible());
        Harness::flush();

        QWidget* frame = dialog->update_button()->parentWidget();
        // A frame at exactly its size hint has been neither squeezed nor stretched by the fixed
        // window.
        QCOMPARE(frame->size(), frame->sizeHint());
        const QRect room = dialog->rect();
        const QList<QWidget*> values{dialog->id_label(),        dialog->inputs().name,
                                     dialog->inputs().password, dialog->inputs().position,
                                     dialog->inputs().ssn,      dialog->inputs().home_address,
                                     dialog->inputs().email,    dialog->inputs().phone,
                                     dialog->inputs().skills,   dialog->update_button()};
        for (QWidget* w : values)
            QVERIFY2(room.contains(QRect(w->mapTo(dialog, QPoint(0, 0)), w->size())),
                     qPrintable(w->metaObject()->className()));
        QVERIFY(dialog->inputs().skills->height() >
                10 * dialog->inputs().skills->fontMetrics().lineSpacing());

        auto* grid = qobject_cast<QGridLayout*>(dialog->inputs().name->parentWidget()->layout());
        QVERIFY(grid);
        // Rows 1 to 9 are the identifier and the eight inputs, with the label in column 1 and the
        // value in column 2.
        for (int row = 1; row <= 9; ++row) {
            auto* label = qobject_cast<QLabel*>(grid->itemAtPosition(row, 1)->widget());
            QVERIFY(label);
            QCOMPARE(label->font().pointSize(), 20);
            // Measures the text itself, because the label widget may be wider than its words. Both
            // x positions count from the same parent, so they can be compared directly.
            const int text_end = label->x() + label->fontMetrics().horizontalAdvance(label->text());
            QVERIFY2(text_end + kLabelSpacing <= grid->itemAtPosition(row, 2)->widget()->x(),
                     qPrintable(label->text()));
        }

        for (MaskedField* field :
             std::initializer_list<MaskedField*>{dialog->inputs().ssn, dialog->inputs().phone}) {
            // The document keeps its margin above and below the text, so it is taken off twice.
            // With a margin of 4, a line spacing of 20 and a viewport 37 high, (37 - 8) / 20 gives
            // 1.45 lines.
            const double margins = 2 * field->document()->documentMargin();
            const double lines = (field->viewport()->height() - margins) /
                                 QFontMetricsF(field->font()).lineSpacing();
            QVERIFY2(lines >= 1.4 && lines <= 1.6, qPrintable(QString::number(lines)));
        }
    }

    void six_character_ssn_by_mode_data() {
        QTest::addColumn<bool>("read_only");
        QTest::addColumn<QString>("shown");
        // The editable field adds the dash that follows the fifth digit, while the read-only one
        // shows the value as it is stored.
        QTest::newRow("editable") << false << "12-345-";
        QTest::newRow("read-only") << true << "12-345";
    }
    void six_character_ssn_by_mode() {
        QFETCH(bool, read_only);
        Harness h;
        EmployeeRecord record = well_formed(701, "Bo");
        record.set("ssn", std::string("12-345"));
        Query* dialog =
            open_on(h, record, read_only ? Query::Mode::ReadOnly : Query::Mode::Editable);
        QTEST(dialog->inputs().ssn->content(), "shown");
        // Neither "12-345-" nor "12-345" is a complete number, so the flag is false in both modes.
        QVERIFY(!dialog->flags().format_bool().ssn);
        QCOMPARE(dialog->inputs().ssn->isReadOnly(), read_only);
        QCOMPARE(dialog->inputs().name->isReadOnly(), read_only);
        QCOMPARE(dialog->inputs().skills->isReadOnly(), read_only);
    }

    // Opened from the import preview, the inputs show the style's background for inputs that
    // are closed for editing, as the picture on screen shows; the values read back unchanged.
    void read_only_fields_look_closed_for_editing_data() {
        QTest::addColumn<bool>("read_only");
        QTest::newRow("editable") << false;
        QTest::newRow("read-only") << true;
    }
    void read_only_fields_look_closed_for_editing() {
        QFETCH(bool, read_only);
        Harness h;
        const EmployeeRecord record = well_formed(703, "Zoë Ångström");
        Query* dialog =
            open_on(h, record, read_only ? Query::Mode::ReadOnly : Query::Mode::Editable);
        // The window has to be on screen before its inputs are grabbed as pictures.
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        const QPalette& palette = dialog->palette();
        const QColor closed = palette.color(QPalette::Disabled, QPalette::Base);
        const QColor open = palette.color(QPalette::Active, QPalette::Base);
        // If the style used one colour for both states, the comparisons below would pass without
        // showing anything.
        QVERIFY2(closed != open, "the style draws disabled inputs like the others");
        const EmployeeInputs& in = dialog->inputs();
        // A point of each input's background that no text covers: the right end of a line,
        // the bottom left corner of a box.
        const auto background = [](QWidget* surface, QPoint at) {
            return surface->grab().toImage().pixelColor(at);
        };
        // The cast makes all the pointers one type, which a braced list in a range-based for needs
        // to deduce its elements.
        for (QLineEdit* entry : {in.name, in.password, in.position, in.home_address,
                                 static_cast<LineEntry*>(in.email)}) {
            // Six pixels in from the right edge at half height: inside the frame and beyond the
            // end of the fixture's short texts.
            const QPoint at(entry->width() - 6, entry->height() / 2);
            QCOMPARE(background(entry, at), read_only ? closed : open);
        }
        for (TextBox* box :
             {static_cast<TextBox*>(in.ssn), static_cast<TextBox*>(in.phone), in.skills}) {
            // A text box paints its background on its viewport, so that is grabbed instead of the
            // box with its frame.
            QWidget* viewport = box->viewport();
            const QPoint at(2, viewport->height() - 2);
            QCOMPARE(background(viewport, at), read_only ? closed : open);
        }
        QCOMPARE(dialog->get_current_entry_data(), record);
    }

    // A stored e-mail address and skills of a million characters each: the dialog opens on
    // them in either mode, checks the address whole, and sees no change to offer.
    void opens_on_a_million_character_address_data() {
        QTest::addColumn<bool>("read_only");
        QTest::newRow("editable") << false;
        QTest::newRow("read-only") << true;
    }
    void opens_on_a_million_character_address() {
        QFETCH(bool, read_only);
        Harness h;
        EmployeeRecord record = well_formed(703, "Long");
        // The address comes to 1,000,012 characters, far above QLineEdit's default limit of
        // 32,767.
        const std::string address = std::string(1000000, 'a') + "@example.com";
        const std::string skills(1000000, 's');
        record.set("email", address);
        record.set("skills", skills);
        Query* dialog =
            open_on(h, record, read_only ? Query::Mode::ReadOnly : Query::Mode::Editable);
        // The address has a valid ending only at its far end, so a check that stopped early would
        // turn the e-mail flag false.
        QCOMPARE(dialog->flags().format_bool(), (FormatFlags{true, true, true}));
        QCOMPARE(dialog->inputs().email->content().toStdString(), address);
        QCOMPARE(dialog->inputs().skills->content().toStdString(), skills);
        dialog->inputs().email->setFocus();
        // Editable, the letter is typed and taken back; read-only, it is refused. Either way the
        // address ends as it began, and the key releases have run the change check.
        type_keys(dialog->inputs().email, read_only ? "x" : "x\b");
        QVERIFY(dialog->flags().format_bool().email);
        QCOMPARE(dialog->inputs().email->content().toStdString(), address);
        QVERIFY(!dialog->update_button()->isVisible());
    }

    void read_only_fields_take_no_typing_but_the_check_still_runs() {
        Harness h;
        h.start();
        store(h, well_formed(702, "Stored Name"));
        // As the import preview opens it: a file's record that differs from the stored one.
        EmployeeRecord from_file = well_formed(702, "File Name");
        Query* dialog = Query::open(h.window(), one(from_file), Query::Mode::ReadOnly);
        // The keys change nothing, but their release compares the file's record with the stored
        // one. The names differ, so "Update" appears even in this mode.
        type_keys(dialog->inputs().name, "xyz");
        type_keys(dialog->inputs().phone, "\b\b");
        QCOMPARE(dialog->inputs().name->text(), QString("File Name"));
        QCOMPARE(dialog->inputs().phone->content(), QString("(123) 456-7890"));
        QVERIFY(dialog->update_button()->isVisible());
        QTest::mouseClick(dialog->update_button(), Qt::LeftButton);
        // "Update" writes the values shown, so the file's record has replaced the stored one under
        // the same identifier.
        QCOMPARE(*field_text(*stored(h, 702), "employee_name"), std::string("File Name"));

        // An identifier that no stored record has never offers "Update".
        Query* unknown =
            Query::open(h.window(), one(well_formed(9999, "Nobody")), Query::Mode::ReadOnly);
        type_keys(unknown->inputs().name, "a");
        QVERIFY(!unknown->update_button()->isVisible());
    }

    // A stored value shows and reads back exactly, whatever characters it holds and however
    // long it is; a key that changes nothing offers no "Update".
    void stored_values_read_back_exactly_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        // Qt's text documents keep line breaks in a form of their own, so the box has to give back
        // CR LF and lone CR as they came.
        QTest::newRow("skills with CR LF") << "skills"
                                           << "Typing\r\nFiling";
        QTest::newRow("skills with lone CRs") << "skills"
                                              << "Typing\rFiling\r";
        // QTextDocument's toPlainText() turns a no-break space into a plain space, and U+2028 and
        // U+2029 into line breaks. A box reading its content that way would report a change nobody
        // made.
        QTest::newRow("skills with a no-break space")
            << "skills" << QString::fromUtf16(u"Typing\u00a0fast");
        QTest::newRow("skills with line and paragraph separators")
            << "skills" << QString::fromUtf16(u"One\u2028Two\u2029Three");
        QTest::newRow("SSN with a no-break space")
            << "ssn" << QString::fromUtf16(u"1\u00a0-345-6789");
        QTest::newRow("phone with a no-break space")
            << "phone_number" << QString::fromUtf16(u"(123) 456-7\u00a090");
        // Longer than the 32,767 characters a QLineEdit takes by default; the "end" makes a lost
        // tail visible.
        QTest::newRow("name of 100,000 characters")
            << "employee_name" << QString(100000, QLatin1Char('n')) + "end";
        QTest::newRow("password of 40,000 characters")
            << "password" << QString(40000, QLatin1Char('p'));
        QTest::newRow("skills of 100,000 characters")
            << "skills" << QString(100000, QLatin1Char('s')) + "\r\n";
    }
    void stored_values_read_back_exactly() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        Harness h;
        EmployeeRecord record = well_formed(704, "Ann");
        record.set(field.toStdString(), value.toStdString());
        Query* dialog = open_on(h, record, Query::Mode::Editable);
        // The SSN and phone with a no-break space pass the format check too, so a hidden button
        // below means that no difference was found, not that a flag was false.
        QVERIFY(dialog->flags().all());
        QVERIFY(dialog->get_current_entry_data() == record);
        // End moves the cursor and changes nothing; its release runs the change check.
        QWidget* input = input_for(dialog, field);
        input->setFocus(Qt::TabFocusReason);
        QTest::keyClick(input, Qt::Key_End);
        QVERIFY(!dialog->update_button()->isVisible());
        // Read from the database again, so the values are compared with what was really stored and
        // not only with the record built above.
        QVERIFY(dialog->get_current_entry_data() == *stored(h, 704));
    }

    // A change without a key (a context-menu action, a drop) updates the flags and runs the
    // change check as a key release does; leaving the field then shows its box.
    void changes_without_a_key_are_checked_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored_value"); // the field's stored value; "" for the fixture's
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("flags"); // all three
        QTest::addColumn<bool>("update");
        QTest::addColumn<int>("boxes"); // error boxes on leaving the field
        QTest::newRow("name emptied from the menu") << "employee_name"
                                                    << ""
                                                    << "clear"
                                                    << "" << true << true << 0;
        // An emptied SSN makes its flag false and hides "Update", but leaving the empty field
        // shows no box, unlike the short one below.
        QTest::newRow("SSN emptied from the menu") << "ssn"
                                                   << ""
                                                   << "clear"
                                                   << "" << false << false << 0;
        QTest::newRow("SSN replaced by a short paste") << "ssn"
                                                       << ""
                                                       << "replace:12-34"
                                                       << "12-34" << false << false << 1;
        QTest::newRow("e-mail replaced by a malformed paste") << "email"
                                                              << ""
                                                              << "replace:ann@"
                                                              << "ann@" << false << false << 1;
        // The stored phone has a dash after the bracket, so its flag starts false. The paste mends
        // the format and is a change too, so "Update" appears.
        QTest::newRow("phone mended by a paste") << "phone_number"
                                                 << "(123)-456-7891"
                                                 << "replace:(123) 456-7891"
                                                 << "(123) 456-7891" << true << true << 0;
        // The dropped text goes to the end, after the line break that closes the fixture's skills.
        QTest::newRow("skills extended by a drop") << "skills"
                                                   << ""
                                                   << "drop:, filing"
                                                   << "typing\n, filing" << true << true << 0;
        QTest::newRow("e-mail spoilt by a drop") << "email"
                                                 << ""
                                                 << "drop: me"
                                                 << "someone@example.com me" << false << false << 1;
    }
    void changes_without_a_key_are_checked() {
        QFETCH(QString, field);
        QFETCH(QString, stored_value);
        QFETCH(QString, change);
        QFETCH(int, boxes);
        Harness h;
        EmployeeRecord record = well_formed(705, "Ann");
        if (!stored_value.isEmpty())
            record.set(field.toStdString(), stored_value.toStdString());
        Query* dialog = open_on(h, record, Query::Mode::Editable);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        // The field being edited has the focus.
        QWidget* input = input_for(dialog, field);
        input->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(input->hasFocus());
        test::change_without_a_key(input, change);
        // A check that fails inside the helper returns only from the helper, so the test has to
        // stop here by itself.
        if (QTest::currentTestFailed())
            return;
        EmployeeRecord shown = dialog->get_current_entry_data();
        QTEST(QString::fromStdString(*field_text(shown, field.toStdString())), "content");
        QTEST(dialog->flags().all(), "flags");
        QTEST(dialog->update_button()->isVisible(), "update");
        // While the field still has the focus its bad content shows no box; that waits until the
        // focus moves on.
        QVERIFY(h.dialogs().errors.empty());
        dialog->inputs().position->setFocus(Qt::TabFocusReason);
        QCOMPARE(int(h.dialogs().errors.size()), boxes);
    }

    void main_window_takes_no_input_while_open() {
        Harness h;
        // A QPointer turns null when its object is deleted, so a page or dialog that closes
        // unexpectedly can be noticed.
        QPointer<QueryData> page = open_page(h, m_seeded);
        QVERIFY(page);
        double_click_row(page->tree(), 2);
        QPointer<Query> dialog = page->dialog();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));

        const QModelIndex row5 = page->model()->index(5, 0);
        click_through_window(page->tree()->viewport(), page->tree()->visualRect(row5).center());
        // The click on row 5 did not arrive: the row chosen by the double click is still current.
        QCOMPARE(page->tree()->currentIndex().row(), 2);
        click_through_window(page->reverse_button());
        QVERIFY(!h.context().reverse);
        click_through_window(page->back_button());
        // The same page object is still shown, so the click on the back button had no effect
        // either.
        QCOMPARE(h.page<QueryData>(), page.data());
        QVERIFY(dialog->isVisible());

        dialog->close();
        QVERIFY(QTest::qWaitForWindowActive(&h.window()));
        // The same click now works, which shows that the earlier ones were aimed correctly and
        // were held back by the open dialog.
        click_through_window(page->reverse_button());
        QVERIFY(h.context().reverse);
    }
};

QM_GUI_TEST_MAIN(TestRecordDialog)
#include "test_record_dialog.moc"
