// What a screen reader meets, read through Qt's accessibility interface on the real widgets: a
// name from its label for every input, the label related to it and met first, the main window
// as a frame, and the rows a search highlighted as the table's selected rows.

#include "support/gui_harness.h"
#include "support/import_page_fixtures.h"
#include "support/list_page_fixtures.h"

#include "gui/dialogs/record_dialog.h"
#include "gui/pages/add_data_page.h"
#include "gui/pages/login_page.h"
#include "gui/pages/query_page.h"
#include "gui/widgets/email_field.h"
#include "gui/widgets/highlight_selection.h"
#include "gui/widgets/line_entry.h"
#include "gui/widgets/phone_field.h"
#include "gui/widgets/record_view.h"
#include "gui/widgets/ssn_field.h"
#include "gui/widgets/text_box.h"

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace qm;
using namespace qm::gui;
using qm::test::Harness;

namespace {

bool is_input(QAccessible::Role role) {
    switch (role) {
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::List:
    case QAccessible::SpinBox:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
        return true;
    default:
        return false;
    }
}

// "role 'name'" for every input under `root` that a screen reader would meet, in its order.
void collect_inputs(QAccessibleInterface* root, QStringList& out) {
    if (!root || root->state().invisible)
        return;
    if (is_input(root->role()))
        out << QStringLiteral("%1 '%2'").arg(int(root->role())).arg(root->text(QAccessible::Name));
    for (int i = 0; i < root->childCount(); ++i)
        collect_inputs(root->child(i), out);
}

// The inputs of the window that have no name.
QStringList unnamed_inputs(QWidget* window) {
    QStringList inputs;
    collect_inputs(QAccessible::queryAccessibleInterface(window), inputs);
    QStringList unnamed;
    for (const QString& input : inputs)
        if (input.endsWith("''"))
            unnamed << input;
    return unnamed;
}

// Checks the input's name, that its label is what labels it, and that the label comes before
// it among its parent's children, as a screen reader reads them.
void expect_labelled(QWidget* input, const QString& name) {
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(input);
    QVERIFY(field);
    QCOMPARE(field->text(QAccessible::Name), name);
    const auto labels = field->relations(QAccessible::Label);
    QVERIFY2(!labels.isEmpty(), qPrintable(name));
    QAccessibleInterface* label = labels.first().first;
    QVERIFY(label->text(QAccessible::Name).startsWith(name));
    QAccessibleInterface* parent = field->parent();
    QVERIFY(parent);
    QVERIFY2(parent->indexOfChild(label) >= 0, qPrintable(name));
    QVERIFY2(parent->indexOfChild(label) < parent->indexOfChild(field), qPrintable(name));
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void main_window_is_a_frame() {
        Harness h;
        h.start();
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&h.window());
        QVERIFY(window);
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QString("Quillmere"));
    }

    void login_entries_are_named_by_their_labels() {
        Harness h;
        h.start();
        auto* login = h.page<Login>();
        expect_labelled(login->user_name_entry(), "Username");
        expect_labelled(login->password_entry(), "Password");
        QCOMPARE(unnamed_inputs(&h.window()), QStringList());
    }

    void add_data_inputs_are_named_by_their_labels() {
        Harness h;
        auto* page = h.open_from_home<AddData>("Add Data");
        QVERIFY(page);
        const EmployeeInputs& in = page->inputs();
        const std::vector<std::pair<QWidget*, QString>> rows{
            {in.name, "Employee Name"},        {in.password, "Password"},
            {in.position, "Position"},         {in.ssn, "SSN"},
            {in.home_address, "Home Address"}, {in.email, "Email"},
            {in.phone, "Phone Number"},        {in.skills, "Skills"}};
        for (const auto& [input, name] : rows)
            expect_labelled(input, name);
        QCOMPARE(unnamed_inputs(&h.window()), QStringList());
    }

    void detail_dialog_values_are_named_by_their_fields() {
        Harness h;
        QueryData* page = test::list::open_page(h);
        QVERIFY(page);
        test::list::click_row(page->tree(), 2);
        QTest::keyClick(page->tree(), Qt::Key_Return);
        Query* dialog = page->dialog();
        QVERIFY(dialog);
        const EmployeeInputs& in = dialog->inputs();
        const std::vector<std::pair<QWidget*, QString>> rows{
            {in.name, "employee_name"},        {in.password, "password"},
            {in.position, "position"},         {in.ssn, "ssn"},
            {in.home_address, "home_address"}, {in.email, "email"},
            {in.phone, "phone_number"},        {in.skills, "skills"}};
        for (const auto& [input, name] : rows)
            expect_labelled(input, name);
        QCOMPARE(unnamed_inputs(dialog), QStringList());
        dialog->close();
    }

    void list_page_search_row_and_table_are_named() {
        Harness h;
        QueryData* page = test::list::open_page(h);
        QVERIFY(page);
        expect_labelled(page->search_entry(), "Search");
        QAccessibleInterface* menu =
            QAccessible::queryAccessibleInterface(page->search_field_menu());
        QCOMPARE(menu->text(QAccessible::Name), QString("Search By"));
        QVERIFY(!menu->relations(QAccessible::Label).isEmpty());
        QCOMPARE(QAccessible::queryAccessibleInterface(page->tree())->text(QAccessible::Name),
                 QString("Employees"));
        QCOMPARE(unnamed_inputs(&h.window()), QStringList());
    }

    void import_page_inputs_are_named() {
        test::import::ImportFixture f;
        QVERIFY(f.page());
        f.select_records("rows.dat", test::import::numbered(3));
        QCOMPARE(unnamed_inputs(&f.harness().window()), QStringList());
    }

    // The rows a search highlights are the rows a screen reader is told are selected.
    void highlighted_rows_are_selected_rows() {
        Harness h;
        QueryData* page = test::list::open_page(h);
        QVERIFY(page);
        // As a screen reader that starts listening does.
        QAccessible::setActive(true);
        test::list::type_search(page, "ma");
        const std::vector<std::size_t>& found = page->search_results();
        QVERIFY(found.size() >= 2);
        QAccessibleTableInterface* table =
            QAccessible::queryAccessibleInterface(page->tree())->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->selectedRowCount(), int(found.size()));
        QList<int> selected = table->selectedRows();
        std::sort(selected.begin(), selected.end());
        QList<int> expected(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(selected, expected);
        QVERIFY(table->isRowSelected(int(found.front())));

        // A click replaces them by the clicked row, for the reader too.
        test::list::click_row(page->tree(), 4);
        QCOMPARE(table->selectedRows(), QList<int>{4});
        QAccessible::setActive(false);
    }
};

QM_GUI_TEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
