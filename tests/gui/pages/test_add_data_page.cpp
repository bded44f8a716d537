// The Add Data page end to end on a real database file: when its button is offered, what it
// stores, Cancel and Log Out, the flags line and the error boxes.

#include "support/core/trace_lines.h"
#include "support/edit_actions.h"
#include "support/gui_harness.h"
#include "support/key_typing.h"

#include "gui/pages/add_data_page.h"
#include "gui/pages/home_page.h"
#include "gui/pages/login_page.h"
#include "gui/shell/style.h"
#include "gui/shell/window_bindings.h"
#include "gui/widgets/email_field.h"
#include "gui/widgets/line_entry.h"
#include "gui/widgets/phone_field.h"
#include "gui/widgets/ssn_field.h"
#include "gui/widgets/text_box.h"

#include <QClipboard>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace qm;
using namespace qm::gui;
using qm::test::Harness;
using qm::test::lines_of;
using qm::test::tab_chain;
using qm::test::type_keys;

namespace {

// What the user types into the eight inputs, in form order.
struct Entry {
    // The defaults form a complete entry for which the page offers its button, so a test changes
    // only the input it is about. SSN and phone are bare digits because the fields add the
    // punctuation: 123456789 is stored as 12-345-6789 and 5551234567 as (555) 123-4567.
    QString name = "Jane Roe";
    QString password = "s3cret";
    QString position = "Clerk";
    QString ssn = "123456789";
    QString home_address = "1 Main St";
    QString email = "jane.roe@example.com";
    QString phone = "5551234567";
    QString skills = "Typing\nFiling";

    // The value of one input, by its place in the form (0 name ... 7 skills).
    QString& at(int input) {
        // The order here must match inputs_of() and the row numbers in the data tables, or a test
        // would change one value and act on another input. The index is not checked, so it must be
        // 0 to 7. The reference points into this Entry and is valid only while the Entry lives.
        QString* values[] = {&name,         &password, &position, &ssn,
                             &home_address, &email,    &phone,    &skills};
        return *values[input];
    }
};

AddData* open_add_data(Harness& h) {
    return h.open_from_home<AddData>("Add Data");
}

// Types an entry as key events instead of setting contents, because the SSN, e-mail and phone
// flags follow what happens in those fields. An empty string still gives its input the focus but
// types nothing. The skills box holds the focus at the end.
void fill(AddData* page, const Entry& e) {
    const std::pair<QWidget*, QString> inputs[] = {{page->inputs().name, e.name},
                                                   {page->inputs().password, e.password},
                                                   {page->inputs().position, e.position},
                                                   {page->inputs().ssn, e.ssn},
                                                   {page->inputs().home_address, e.home_address},
                                                   {page->inputs().email, e.email},
                                                   {page->inputs().phone, e.phone},
                                                   {page->inputs().skills, e.skills}};
    for (const auto& [widget, keys] : inputs) {
        // Focus moves before the keys, as when a user tabs through the form, so the previous input
        // also goes through its focus-out handling.
        widget->setFocus(Qt::TabFocusReason);
        type_keys(widget, keys);
    }
}

// The eight inputs in form order.
QList<QWidget*> inputs_of(AddData* page) {
    const EmployeeInputs& in = page->inputs();
    return {in.name,         in.password, in.position, in.ssn,
            in.home_address, in.email,    in.phone,    in.skills};
}

// isVisible() is true only when the parents are visible too, so this asks whether the user can see
// the button, not just whether it was hidden explicitly.
bool offered(AddData* page) {
    return page->add_data_button()->isVisible();
}

// Reads through a Database object of its own, so a test sees what reached the file and not what
// the page holds. A failed read gives an empty set, which the callers' size and row checks then
// report.
RecordSet stored(Harness& h) {
    Database store(h.store().path());
    return store.select_all().value_or(RecordSet{});
}

// The traced line while all three flags are false. Tests compare the whole text, so the order of
// the keys and the lack of spaces matter.
const QString kNoFlags = "{\"ssn\":false,\"email\":false,\"phone_number\":false}";

} // namespace

// Each test builds its own Harness, and so starts with a fresh window and a database that already
// holds one employee. That is why the first record a test adds has the id 2. A slot ending in
// _data fills the table for the slot of the same name, which then runs once for each row.
class TestAddDataPage : public QObject {
    Q_OBJECT

private slots:
    void layout_and_first_state() {
        Harness h;
        AddData* page = open_add_data(h);
        QVERIFY(page);
        // The first input has the focus, as on every page.
        QCOMPARE(QApplication::focusWidget(), page->inputs().name);
        QVERIFY(!offered(page));
        QVERIFY(h.button("Cancel"));

        // The title is found by its text among labels only, so a push button with the same words
        // cannot be taken for it.
        QLabel* title = nullptr;
        for (auto* label : h.window().findChildren<QLabel*>())
            if (label->text() == "Add Data")
                title = label;
        QVERIFY(title);
        QCOMPARE(title->font().family(), QString("Times"));
        QCOMPARE(title->font().pointSize(), 35);
        QVERIFY(title->font().underline());

        // The name input's parent carries the form's grid, with labels in column 0 and inputs in
        // column 1. The two lists below must stay in row order, since one index is used for both.
        auto* grid = qobject_cast<QGridLayout*>(page->inputs().name->parentWidget()->layout());
        QVERIFY(grid);
        const QStringList labels{"Employee Name", "Password", "Position",     "SSN",
                                 "Home Address",  "Email",    "Phone Number", "Skills"};
        const QList<QWidget*> inputs{page->inputs().name,         page->inputs().password,
                                     page->inputs().position,     page->inputs().ssn,
                                     page->inputs().home_address, page->inputs().email,
                                     page->inputs().phone,        page->inputs().skills};
        for (int row = 0; row < labels.size(); ++row) {
            auto* label = qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget());
            QVERIFY(label);
            QCOMPARE(label->text(), labels[row]);
            QCOMPARE(label->font().pointSize(), 20);
            QCOMPARE(grid->itemAtPosition(row, 1)->widget(), inputs[row]);
            // The label's text keeps room before the input beside it.
            const int text_end = label->x() + label->fontMetrics().horizontalAdvance(label->text());
            QVERIFY2(text_end + kLabelSpacing <= inputs[row]->x(), qPrintable(labels[row]));
            // Every input takes the width of the column the text boxes set.
            QCOMPARE(inputs[row]->width(), page->inputs().skills->width());
        }
        // The bounds are loose so that they hold for different fonts and frames: the SSN field is
        // lower than two lines of text plus 20 pixels, and the skills box is higher than twenty
        // lines.
        QVERIFY(page->inputs().ssn->height() <
                2 * page->inputs().ssn->fontMetrics().lineSpacing() + 20);
        QVERIFY(page->inputs().skills->height() >
                20 * page->inputs().skills->fontMetrics().lineSpacing());
        QCOMPARE(page->inputs().phone->height(), page->inputs().ssn->height());

        page->inputs().password->setFocus();
        type_keys(page->inputs().password, "abcd");
        // displayText() gives what is shown on screen, whereas text() would return the typed
        // password and prove nothing about the masking.
        QCOMPARE(page->inputs().password->displayText(), QString("****"));
    }

    // Tab visits the eight inputs and both buttons before the header bar's "Log Out".
    void keyboard_order() {
        Harness h;
        AddData* page = open_add_data(h);
        // The form must be valid first: the add button is hidden until then, and Tab passes over
        // hidden widgets.
        fill(page, Entry{});
        QVERIFY(offered(page));
        // Twelve entries are the eight inputs, the two buttons, "Log Out" and the name input
        // again, which shows that the chain closes into a loop.
        QCOMPARE(
            tab_chain(page->inputs().name, 12),
            (QList<QWidget*>{page->inputs().name, page->inputs().password, page->inputs().position,
                             page->inputs().ssn, page->inputs().home_address, page->inputs().email,
                             page->inputs().phone, page->inputs().skills, page->cancel_button(),
                             page->add_data_button(), h.button("Log Out"), page->inputs().name}));
    }

    void button_offered_only_for_a_valid_form_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("shown");
        // A field of -1 changes nothing, so this row checks that the default entry is valid.
        // Without it, the rows that expect no button could pass for the wrong reason.
        QTest::newRow("all filled") << -1 << "" << true;
        const char* names[] = {"name",         "password", "position", "ssn",
                               "home address", "email",    "phone",    "skills"};
        for (int field = 0; field < 8; ++field)
            QTest::addRow("%s empty", names[field]) << field << "" << false;
        // Spaces count as content in the free-text inputs: the form check does not trim them.
        QTest::newRow("name of spaces") << 0 << "   " << true;
        QTest::newRow("password of spaces") << 1 << " " << true;
        QTest::newRow("position of spaces") << 2 << "  " << true;
        QTest::newRow("home address of spaces") << 4 << " " << true;
        // Eight of the nine digits. The phone row below likewise has nine of ten.
        QTest::newRow("ssn short") << 3 << "12345678" << false;
        QTest::newRow("email without a last part") << 5 << "jane@example" << false;
        QTest::newRow("phone short") << 6 << "555123456" << false;
        // A single line break is what counts as an empty skills box. One more character of any
        // kind tried here, even a second break or a lone space, makes it filled.
        QTest::newRow("skills one line break") << 7 << "\n" << false;
        QTest::newRow("skills two line breaks") << 7 << "\n\n" << true;
        QTest::newRow("skills x and a line break") << 7 << "x\n" << true;
        QTest::newRow("skills a space") << 7 << " " << true;
    }

    void button_offered_only_for_a_valid_form() {
        QFETCH(int, field);
        QFETCH(QString, keys);
        QFETCH(bool, shown);
        Harness h;
        AddData* page = open_add_data(h);
        Entry e;
        if (field >= 0)
            e.at(field) = keys;
        fill(page, e);
        QCOMPARE(offered(page), shown);
        // The button on screen and the page's own check must agree; testing both catches a button
        // that was not refreshed.
        QCOMPARE(page->form_is_valid(), shown);
    }

    // Contents that look right but were never typed into leave the flags false.
    void masked_fields_must_be_typed_into() {
        Harness h;
        AddData* page = open_add_data(h);
        Entry e;
        // With these three empty, fill() sends them no keys, so their flags are still false when
        // the contents are set below.
        e.ssn = e.email = e.phone = "";
        fill(page, e);
        page->inputs().ssn->set_content("12-345-6789");
        page->inputs().email->set_content("jane@example.com");
        page->inputs().phone->set_content("(555) 123-4567");
        // A keystroke in another input makes the page judge the form again. The button stays
        // hidden although all eight inputs now look right, because the three flags are still
        // false.
        type_keys(page->inputs().skills, "!");
        QVERIFY(!offered(page));
        // A keystroke in a masked field brings only that field's flag up to date. After the SSN
        // and the e-mail the phone flag is still false, so the button appears only after the third
        // field.
        for (QWidget* w : {static_cast<QWidget*>(page->inputs().ssn),
                           static_cast<QWidget*>(page->inputs().email)}) {
            w->setFocus(Qt::TabFocusReason);
            type_keys(w, "⇧");
            QVERIFY(!offered(page));
        }
        page->inputs().phone->setFocus(Qt::TabFocusReason);
        type_keys(page->inputs().phone, "⇧");
        QVERIFY(offered(page));
    }

    // The release, the last event of a keystroke, decides.
    void button_hides_when_a_field_turns_invalid() {
        Harness h;
        AddData* page = open_add_data(h);
        fill(page, Entry{});
        QVERIFY(offered(page));
        page->inputs().phone->setFocus(Qt::TabFocusReason);
        // Press and release are sent apart to look between them. The press already removes the
        // last digit, leaving (555) 123-456, yet the button stays until the release brings the
        // phone flag up to date.
        QTest::keyPress(page->inputs().phone, Qt::Key_Backspace);
        QCOMPARE(page->inputs().phone->content(), QString("(555) 123-456"));
        QVERIFY(offered(page));
        QTest::keyRelease(page->inputs().phone, Qt::Key_Backspace);
        QVERIFY(!offered(page));
        type_keys(page->inputs().phone, "7");
        QVERIFY(offered(page));
        page->inputs().name->setFocus(Qt::TabFocusReason);
        // A QLineEdit selects its whole text when Tab gives it the focus. Dropping that selection
        // first means that Ctrl+A is what selects the text the Backspace removes.
        page->inputs().name->end(false);
        QTest::keyPress(page->inputs().name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyPress(page->inputs().name, Qt::Key_Backspace);
        // No release was sent here: unlike a masked field with a stale flag, an emptied name hides
        // the button at the press.
        QVERIFY(!offered(page));
    }

    void add_data_twice_stores_two_rows() {
        Harness h;
        AddData* page = open_add_data(h);
        Entry e;
        // Letters outside ASCII show that the name survives the way from the input to the database
        // and back.
        e.name = "Zoë Ænd";
        fill(page, e);
        QVERIFY(offered(page));
        // Capture starts after the form is filled, because typing into the masked fields traces
        // lines of its own.
        TraceCapture trace;
        QTest::mouseClick(page->add_data_button(), Qt::LeftButton);
        QTest::mouseClick(page->add_data_button(), Qt::LeftButton);
        // Each click opens, inserts and closes for itself, so two clicks give this pair twice and
        // in this order.
        const QStringList once{"Inserted into employee database successfully",
                               "Database closed successfully."};
        QCOMPARE(lines_of(trace), once + once);

        const RecordSet rows = stored(h);
        // One employee from the start plus two added. Nothing stops the same values from being
        // stored again, and the rows differ only in their id.
        QCOMPARE(rows.size(), std::size_t(3));
        QVERIFY(rows.find(2) && rows.find(3));
        const EmployeeRecord expected{{"employee_id", std::int64_t{2}},
                                      {"employee_name", "Zoë Ænd"},
                                      {"password", "s3cret"},
                                      {"position", "Clerk"},
                                      {"ssn", "12-345-6789"},
                                      {"home_address", "1 Main St"},
                                      {"email", "jane.roe@example.com"},
                                      {"phone_number", "(555) 123-4567"},
                                      {"skills", "Typing\nFiling"}};
        QVERIFY(*rows.find(2) == expected);
        EmployeeRecord second = expected;
        second.set("employee_id", std::int64_t{3});
        QVERIFY(*rows.find(3) == second);

        // Storing neither leaves the page nor clears it, which is what lets the second click work.
        QCOMPARE(h.page<AddData>(), page);
        QVERIFY(offered(page));
        QCOMPARE(page->inputs().name->text(), QString("Zoë Ænd"));
        QCOMPARE(page->inputs().skills->content(), QString("Typing\nFiling"));
    }

    // An e-mail address and skills of a million characters each, pasted: the page keeps
    // running, offers its button, and stores both whole.
    void pasted_million_character_values_are_stored() {
        Harness h;
        AddData* page = open_add_data(h);
        // Both inputs start empty so that the paste is their whole content. The values are pasted
        // because a million key events would take far too long.
        Entry e;
        e.email.clear();
        e.skills.clear();
        fill(page, e);
        // The address is 1,000,012 characters long and still well formed, so it passes the e-mail
        // check.
        const QString address = QString(1000000, 'a') + "@example.com";
        const QString skills(1000000, 's');
        for (const auto& [widget, text] :
             {std::pair<QWidget*, QString>{page->inputs().email, address},
              {page->inputs().skills, skills}}) {
            widget->setFocus(Qt::TabFocusReason);
            QApplication::clipboard()->setText(text);
            QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
        }
        QVERIFY(offered(page));
        QTest::mouseClick(page->add_data_button(), Qt::LeftButton);
        const RecordSet rows = stored(h);
        const EmployeeRecord* row = rows.find(2);
        QVERIFY(row);
        // The full strings are compared, so a value cut anywhere on the way would fail.
        QCOMPARE(*field_text(*row, "email"), address.toStdString());
        QCOMPARE(*field_text(*row, "skills"), skills.toStdString());
    }

    void failed_store_leaves_the_page_data() {
        QTest::addColumn<bool>("unopenable");
        QTest::addColumn<QString>("first_line");
        // The two rows fail at different steps: opening the database, and inserting after it was
        // opened.
        QTest::newRow("database cannot be opened")
            << true << "Something went wrong connecting to database.";
        QTest::newRow("table is gone")
            << false
            << "Something went wrong inserting into employee database no such table: "
               "employees";
    }

    void failed_store_leaves_the_page() {
        QFETCH(bool, unopenable);
        QFETCH(QString, first_line);
        Harness h;
        AddData* page = open_add_data(h);
        fill(page, Entry{});
        // With its folder gone, the database file can be neither opened nor created. Dropping the
        // table leaves a file that opens, so only the insert fails.
        if (unopenable)
            QVERIFY(QDir(h.store().dir() + "/database").removeRecursively());
        else
            Database(h.store().path()).execute("DROP TABLE employees");
        TraceCapture trace;
        QTest::mouseClick(page->add_data_button(), Qt::LeftButton);
        // Must come before first(), which may not be called on an empty list.
        QVERIFY(!lines_of(trace).isEmpty());
        // Only the beginning is compared, so further detail after the expected text does not
        // matter.
        QVERIFY2(lines_of(trace).first().startsWith(first_line),
                 qPrintable(lines_of(trace).first()));
        QVERIFY(lines_of(trace).filter("Inserted").isEmpty());
        // The page stays open with the button offered, so the user loses nothing typed and can try
        // again.
        QCOMPARE(h.page<AddData>(), page);
        QVERIFY(offered(page));
    }

    void cancel_stores_nothing() {
        Harness h;
        AddData* page = open_add_data(h);
        fill(page, Entry{});
        QTest::mouseClick(page->cancel_button(), Qt::LeftButton);
        QVERIFY(!h.page<AddData>());
        QVERIFY(h.page<Home>());
        // Only the employee that was there from the start.
        QCOMPARE(stored(h).size(), std::size_t(1));
        // Opening the page again must give an empty form with its flags reset, not the cancelled
        // one.
        QTest::mouseClick(h.button("Add Data"), Qt::LeftButton);
        AddData* again = h.page<AddData>();
        QVERIFY(again);
        QVERIFY(again->inputs().name->text().isEmpty());
        QCOMPARE(again->format_bool(), FormatFlags{});
    }

    // Each route off the page removes the four window-wide handlers before the widgets go.
    void leaving_removes_the_window_handlers_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("log out") << "Log Out";
        QTest::newRow("cancel") << "Cancel";
    }

    void leaving_removes_the_window_handlers() {
        QFETCH(QString, button);
        Harness h;
        AddData* page = open_add_data(h);
        fill(page, Entry{});
        // The bindings belong to the window and not to the page, so this pointer can still be used
        // after the page has gone. The KeyPress check proves that there was a handler to remove.
        auto* bindings = WindowBindings::find(&h.window());
        QVERIFY(bindings && bindings->has(QEvent::KeyPress));
        QTest::mouseClick(h.button(button), Qt::LeftButton);
        QVERIFY(!h.page<AddData>());
        for (auto type : {QEvent::KeyPress, QEvent::KeyRelease, QEvent::FocusIn, QEvent::FocusOut})
            QVERIFY(!bindings->has(type));
        // Typing on the page that follows must trace nothing; a handler left behind would still
        // react to keys there and could reach widgets that no longer exist.
        QWidget* target = nullptr;
        if (button == "Log Out")
            target = h.page<Login>()->user_name_entry();
        else
            target = h.page<Home>()->query_button();
        TraceCapture trace;
        target->setFocus(Qt::TabFocusReason);
        type_keys(target, "x");
        QVERIFY(trace.lines().empty());
    }

    void flags_line_after_presses_and_the_ssn_release() {
        Harness h;
        AddData* page = open_add_data(h);
        TraceCapture trace;
        page->inputs().name->setFocus(Qt::TabFocusReason);
        type_keys(page->inputs().name, "x");
        // A keystroke in the name input traces no line; only the masked fields do.
        QVERIFY(trace.lines().empty());
        page->inputs().ssn->setFocus(Qt::TabFocusReason);
        type_keys(page->inputs().ssn, "1");
        // One SSN keystroke gives two lines, one for the press and one for the release. A single
        // digit is no valid SSN, so both show false.
        QCOMPARE(lines_of(trace), (QStringList{kNoFlags, kNoFlags}));
        trace.clear();
        // Set from code to be one digit short, so that the next key completes it. The press line
        // still has the old flag, and the release line is the first to show true.
        page->inputs().ssn->set_content("12-345-678");
        QTest::keyPress(page->inputs().ssn, Qt::Key_9);
        QCOMPARE(lines_of(trace), QStringList{kNoFlags});
        QTest::keyRelease(page->inputs().ssn, Qt::Key_9);
        QCOMPARE(lines_of(trace),
                 (QStringList{kNoFlags, "{\"ssn\":true,\"email\":false,\"phone_number\":false}"}));
        trace.clear();
        page->inputs().email->setFocus(Qt::TabFocusReason);
        type_keys(page->inputs().email, "a@b.c");
        page->inputs().phone->setFocus(Qt::TabFocusReason);
        type_keys(page->inputs().phone, "12");
        const QString ssn_only = "{\"ssn\":true,\"email\":false,\"phone_number\":false}";
        QCOMPARE(lines_of(trace), QStringList(7, ssn_only));
        type_keys(page->inputs().email, "c");
        QCOMPARE(lines_of(trace).last(), ssn_only);
        type_keys(page->inputs().phone, "\b");
        QCOMPARE(lines_of(trace).last(),
                 QString("{\"ssn\":true,\"email\":true,\"phone_number\":false}"));
    }

    // Values pasted into the form are stored exactly as pasted, whatever their length and
    // whatever line breaks and spaces they hold.
    void pasted_values_are_stored_exactly_data() {
        QTest::addColumn<int>("input");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        // Longer than QLineEdit's default limit of 32767 characters, as is the address below. The
        // different ending makes a lost tail easy to see.
        QTest::newRow("name of 100,000 characters")
            << 0 << "employee_name" << QString(100000, QLatin1Char('n')) + "end";
        QTest::newRow("address of 40,000 characters")
            << 4 << "home_address" << QString(40000, QLatin1Char('a'));
        // Qt's plain-text conversion turns no-break spaces and the line and paragraph separators
        // into ordinary spaces and line breaks, so a box that relied on it would change this
        // value.
        QTest::newRow("skills with every kind of break and space")
            << 7 << "skills"
            << QString::fromUtf16(u"Typing\r\nFiling\rSorting\u00a0fast\u2028One\u2029Two\n");
    }
    void pasted_values_are_stored_exactly() {
        QFETCH(int, input);
        QFETCH(QString, field);
        QFETCH(QString, value);
        Harness h;
        AddData* page = open_add_data(h);
        Entry e;
        // Left empty so that the stored value is the paste alone.
        e.at(input) = "";
        fill(page, e);
        QWidget* target = inputs_of(page)[input];
        QGuiApplication::clipboard()->setText(value);
        target->setFocus(Qt::TabFocusReason);
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(offered(page));
        QTest::mouseClick(page->add_data_button(), Qt::LeftButton);
        const RecordSet rows = stored(h);
        const EmployeeRecord* added = rows.find(2);
        QVERIFY(added);
        QCOMPARE(QString::fromStdString(*field_text(*added, field.toStdString())), value);
    }

    // A change without a key (a context-menu action, a drop) updates the field's flag and the
    // form check at once, and leaving the field shows its box.
    void changes_without_a_key_are_checked_data() {
        QTest::addColumn<int>("input");
        QTest::addColumn<QString>("typed"); // typed into the input first, instead of a valid value
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("boxes"); // error boxes on leaving the input
        // A marker for "keep the default entry", not text to type. Any other value in the typed
        // column replaces the input's default.
        const QString valid = "valid";
        // An emptied field makes the form invalid but is no format error, so leaving it shows no
        // box. The short SSN in the next row shows one.
        QTest::newRow("SSN emptied from the menu") << 3 << valid << "clear" << false << 0;
        QTest::newRow("SSN replaced by a short paste")
            << 3 << valid << "replace:12-34" << false << 1;
        QTest::newRow("e-mail replaced by a malformed paste")
            << 5 << valid << "replace:jane@" << false << 1;
        QTest::newRow("phone emptied from the menu") << 6 << valid << "clear" << false << 0;
        // A further digit dropped into a complete phone number spoils its format.
        QTest::newRow("phone spoilt by a drop") << 6 << valid << "drop:9" << false << 1;
        QTest::newRow("name emptied from the menu") << 0 << valid << "clear" << false << 0;
        QTest::newRow("skills emptied from the menu") << 7 << valid << "clear" << false << 0;
        // The field's flag is the check of what it shows, however it came there.
        QTest::newRow("well-formed SSN pasted into the untyped field")
            << 3 << ""
            << "replace:12-345-6789" << true << 0;
        QTest::newRow("skills dropped into the empty box") << 7 << ""
                                                           << "drop:Typing" << true << 0;
    }
    void changes_without_a_key_are_checked() {
        QFETCH(int, input);
        QFETCH(QString, typed);
        QFETCH(QString, change);
        QFETCH(int, boxes);
        Harness h;
        AddData* page = open_add_data(h);
        Entry e;
        if (typed != "valid")
            e.at(input) = typed;
        fill(page, e);
        // Each row starts from the opposite state where the change should matter: an untouched
        // entry is offered, one with the input left empty is not.
        QCOMPARE(offered(page), typed == "valid");
        // The input being edited has the focus.
        QWidget* target = inputs_of(page)[input];
        // A widget has the keyboard focus only in an active window, and activation can take a
        // while, hence the waits.
        h.window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&h.window()));
        target->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(target->hasFocus());
        test::change_without_a_key(target, change);
        // A failed check inside the helper returns only from the helper, so the test has to stop
        // itself here.
        if (QTest::currentTestFailed())
            return;
        // QTEST reads the expected value from the "shown" column, which is why that column is not
        // fetched above.
        QTEST(offered(page), "shown");
        // No box may open while the input still has the focus, even if its content is now
        // malformed.
        QVERIFY(h.dialogs().errors.empty());
        // Moves to the position input, or to the password when the position is the one under test,
        // so that the edited input really loses the focus. Neither has a format to complain about.
        inputs_of(page)[input == 2 ? 1 : 2]->setFocus(Qt::TabFocusReason);
        QCOMPARE(int(h.dialogs().errors.size()), boxes);
    }

    // A click on a button leaves the keyboard focus in the field being edited: no error box
    // opens during the press to swallow the click, and leaving the page shows none either.
    void a_click_on_a_button_leaves_the_focus_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("Cancel") << "Cancel";
        QTest::newRow("Log Out") << "Log Out";
    }
    void a_click_on_a_button_leaves_the_focus() {
        QFETCH(QString, button);
        Harness h;
        AddData* page = open_add_data(h);
        h.window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&h.window()));
        SsnField* ssn = page->inputs().ssn;
        ssn->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(ssn->hasFocus());
        // Two digits are a malformed SSN, so losing the focus at any point from here on would open
        // a box.
        type_keys(ssn, "12");
        QAbstractButton* target = h.button(button);
        QVERIFY(target);
        // The events go to the native window, not straight to the button, so Qt finds the receiver
        // and handles the focus as for a real click. Press and release are sent apart so that the
        // focus can be checked while the button is down.
        QWindow* window = h.window().windowHandle();
        const QPoint at = target->mapTo(&h.window(), target->rect().center());
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        QCOMPARE(QApplication::focusWidget(), ssn);
        QVERIFY(h.dialogs().errors.empty());
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        h.flush();
        QVERIFY(!h.page<AddData>());
        QVERIFY(button == "Cancel" ? h.page<Home>() != nullptr : h.page<Login>() != nullptr);
        QVERIFY(h.dialogs().errors.empty());
    }

    void focus_out_error_boxes_on_the_page() {
        Harness h;
        AddData* page = open_add_data(h);
        // Passing through an empty phone field is no error.
        page->inputs().phone->setFocus(Qt::TabFocusReason);
        page->inputs().name->setFocus(Qt::TabFocusReason);
        QVERIFY(h.dialogs().errors.empty());
        page->inputs().ssn->setFocus(Qt::TabFocusReason);
        type_keys(page->inputs().ssn, "1234");
        // Unlike a click on a button, a click in another input does move the focus, so the
        // unfinished SSN is reported, and only once.
        QTest::mouseClick(page->inputs().name, Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), page->inputs().name);
        QCOMPARE(h.dialogs().errors.size(), std::size_t(1));
        QCOMPARE(h.dialogs().errors[0].title, QString("Invalid SSN Format"));
        // The box does not clear the field: the four digits typed stay, shown as 12-34, for the
        // user to complete.
        QCOMPARE(page->inputs().ssn->content(), QString("12-34"));
    }
};

QM_GUI_TEST_MAIN(TestAddDataPage)
#include "test_add_data_page.moc"
