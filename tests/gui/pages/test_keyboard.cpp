// The keyboard alone on every page: rows selected and opened by key as by the pointer, Return
// on the login page, Tab in the order of the screen, Ctrl+Tab out of any input, and the first
// input holding the focus when a page opens. Keys go to the window, which hands them to its
// focused widget, as the platform does.

#include "support/gui_harness.h"
#include "support/import_page_fixtures.h"
#include "support/key_typing.h"
#include "support/list_page_fixtures.h"

#include "gui/dialogs/record_dialog.h"
#include "gui/pages/add_data_page.h"
#include "gui/pages/home_page.h"
#include "gui/pages/import_data_page.h"
#include "gui/pages/login_page.h"
#include "gui/pages/query_page.h"
#include "gui/widgets/highlight_selection.h"
#include "gui/widgets/line_entry.h"
#include "gui/widgets/phone_field.h"
#include "gui/widgets/record_view.h"
#include "gui/widgets/text_box.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace qm;
using namespace qm::gui;
using namespace qm::test::list;
using qm::test::Harness;

namespace {

// Presses and releases each key in the window, as typed by a person.
void keys_in_window(QWidget* window, const QList<QKeyCombination>& keys) {
    for (const QKeyCombination& key : keys)
        QTest::keyClick(window->windowHandle(), key.key(), key.keyboardModifiers());
}

void activate(QWidget* window) {
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// Whether `a` comes before `b` as the screen is read: above it, or in the same line and left.
bool reads_before(QWidget* a, QWidget* b) {
    const QRect ra(a->mapToGlobal(QPoint(0, 0)), a->size());
    const QRect rb(b->mapToGlobal(QPoint(0, 0)), b->size());
    if (ra.bottom() < rb.top())
        return true;
    const bool same_line = ra.top() <= rb.bottom() && rb.top() <= ra.bottom();
    return same_line && ra.left() < rb.left();
}

// Five records previewed, the window active and the preview holding the focus.
void preview_five_rows(test::import::ImportFixture& f) {
    f.select_records("rows.dat", test::import::numbered(5));
    activate(&f.harness().window());
    f.page()->preview()->setFocus(Qt::TabFocusReason);
}

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT

private slots:
    // Each key that moves the current row selects it as a click on it does: the search entry
    // is emptied, the highlight replaced, Export writes that row and Delete is offered.
    void keys_select_a_row_as_a_click_does_data() {
        QTest::addColumn<QList<QKeyCombination>>("keys");
        QTest::addColumn<int>("row");
        const QKeyCombination down(Qt::Key_Down);
        QTest::newRow("Down onto the first row") << QList<QKeyCombination>{down} << 0;
        QTest::newRow("Down twice") << QList<QKeyCombination>{down, down} << 1;
        QTest::newRow("End") << QList<QKeyCombination>{down, QKeyCombination(Qt::Key_End)} << 501;
        QTest::newRow("End then Home") << QList<QKeyCombination>{down, QKeyCombination(Qt::Key_End),
                                                                 QKeyCombination(Qt::Key_Home)}
                                       << 0;
        QTest::newRow("Page Down")
            << QList<QKeyCombination>{down, QKeyCombination(Qt::Key_PageDown)} << -1;
        QTest::newRow("Space on the current row")
            << QList<QKeyCombination>{down, down, QKeyCombination(Qt::Key_Space)} << 1;
    }
    void keys_select_a_row_as_a_click_does() {
        QFETCH(QList<QKeyCombination>, keys);
        QFETCH(int, row);
        Harness h;
        QueryData* page = open_page(h);
        QVERIFY(page);
        activate(&h.window());
        type_search(page, "ma");
        QVERIFY(page->search_results().size() >= 2);
        page->tree()->setFocus(Qt::TabFocusReason);
        keys_in_window(&h.window(), keys);
        h.flush();
        const int current = page->tree()->currentIndex().row();
        if (row >= 0)
            QCOMPARE(current, row);
        QVERIFY(current > 0 || row == 0);
        QCOMPARE(page->search_entry()->text(), QString());
        QCOMPARE(page->tree()->highlight()->shown_rows(), std::vector<int>{current});
        QCOMPARE(page->export_button()->text(), QString("Export Selected"));
        QVERIFY(page->export_button()->isVisible());
        QVERIFY(page->delete_button()->isVisible());
        const std::optional<RecordSet> chosen = page->export_records();
        QVERIFY(chosen);
        QCOMPARE(chosen->size(), std::size_t{1});
        QCOMPARE(chosen->front().first, std::int64_t{current});
        QCOMPARE(display_text(*chosen->front().second.find("employee_id")),
                 std::to_string(id_at(page, current)));
    }

    // Return on the current row opens it as a double click does; without one it opens nothing.
    void return_opens_the_current_row() {
        Harness h;
        QueryData* page = open_page(h);
        QVERIFY(page);
        activate(&h.window());
        page->tree()->setFocus(Qt::TabFocusReason);
        keys_in_window(&h.window(), {QKeyCombination(Qt::Key_Return)});
        QVERIFY(!page->dialog());
        keys_in_window(&h.window(), {QKeyCombination(Qt::Key_Down), QKeyCombination(Qt::Key_Down),
                                     QKeyCombination(Qt::Key_Enter)});
        h.flush();
        QVERIFY(page->dialog());
        QCOMPARE(page->dialog()->mode(), Query::Mode::Editable);
        QCOMPARE(display_text(*page->dialog()->record().find("employee_id")), std::string("2"));
        page->dialog()->close();
    }

    // Down, then Tab on to "Delete" and Space: the row goes, as with the pointer.
    void delete_by_keyboard() {
        Harness h;
        QueryData* page = open_page(h);
        QVERIFY(page);
        activate(&h.window());
        page->tree()->setFocus(Qt::TabFocusReason);
        keys_in_window(&h.window(), {QKeyCombination(Qt::Key_Down), QKeyCombination(Qt::Key_Down)});
        const std::int64_t id = id_at(page, 1);
        while (QApplication::focusWidget() != page->delete_button()) {
            const QWidget* before = QApplication::focusWidget();
            keys_in_window(&h.window(), {QKeyCombination(Qt::Key_Tab)});
            QVERIFY(QApplication::focusWidget() != before);
            QVERIFY(QApplication::focusWidget() != page->tree());
        }
        keys_in_window(&h.window(), {QKeyCombination(Qt::Key_Space)});
        h.flush();
        QVERIFY(!stored(h, id));
        QCOMPARE(row_of_id(page, id), -1);
    }

    // The release of the Tab that brought the focus into the search entry searches nothing, so
    // "Export All" stays; a key typed there still searches on its release.
    void tab_release_runs_no_search() {
        Harness h;
        QueryData* page = open_page(h);
        QVERIFY(page);
        activate(&h.window());
        page->search_field_menu()->setFocus(Qt::TabFocusReason);
        QTest::keyPress(h.window().windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), page->search_entry());
        TraceCapture trace;
        QTest::keyRelease(h.window().windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyRelease(h.window().windowHandle(), Qt::Key_Shift, Qt::NoModifier);
        h.flush();
        QVERIFY(page->export_button()->isVisible());
        QCOMPARE(page->export_button()->text(), QString("Export All"));
        keys_in_window(&h.window(), {QKeyCombination(Qt::Key_M), QKeyCombination(Qt::Key_A)});
        QVERIFY(page->search_results().size() >= 2);
        QVERIFY(page->export_button()->text().endsWith("Highlighted"));
    }

    // On the import preview Shift+Down extends the selection, and saving takes just those rows.
    void preview_keys_select_rows_and_save_them() {
        test::import::ImportFixture f;
        QVERIFY(f.page());
        preview_five_rows(f);
        Harness& h = f.harness();
        const QKeyCombination extend(Qt::ShiftModifier, Qt::Key_Down);
        keys_in_window(&h.window(), {QKeyCombination(Qt::Key_Down), extend, extend});
        QCOMPARE(f.selected_rows(), (QList<int>{0, 1, 2}));
        QCOMPARE(f.page()->save_button()->text(), QString("Save Highlighted Rows (3)"));
        f.page()->save_button()->setFocus(Qt::TabFocusReason);
        keys_in_window(&h.window(), {QKeyCombination(Qt::Key_Space)});
        QCOMPARE(test::list::stored_count(h), std::size_t{4});
        for (std::int64_t id : {101, 102, 103})
            QVERIFY(stored(h, id));
    }

    void return_on_the_preview_opens_the_row_read_only() {
        test::import::ImportFixture f;
        QVERIFY(f.page());
        preview_five_rows(f);
        Harness& h = f.harness();
        keys_in_window(&h.window(), {QKeyCombination(Qt::Key_Down), QKeyCombination(Qt::Key_Down),
                                     QKeyCombination(Qt::Key_Return)});
        h.flush();
        QVERIFY(f.page()->dialog());
        QCOMPARE(f.page()->dialog()->mode(), Query::Mode::ReadOnly);
        QCOMPARE(display_text(*f.page()->dialog()->record().find("employee_id")),
                 std::string("102"));
        f.page()->dialog()->close();
    }

    // Ctrl+Tab moves on from every input of the form, a button and a plain entry included.
    void control_tab_moves_on_from_any_input() {
        Harness h;
        auto* page = h.open_from_home<AddData>("Add Data");
        QVERIFY(page);
        activate(&h.window());
        const QKeyCombination on(Qt::ControlModifier, Qt::Key_Tab);
        const QKeyCombination back(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Backtab);
        page->inputs().name->setFocus(Qt::TabFocusReason);
        keys_in_window(&h.window(), {on});
        QCOMPARE(QApplication::focusWidget(), page->inputs().password);
        page->cancel_button()->setFocus(Qt::TabFocusReason);
        keys_in_window(&h.window(), {on});
        QVERIFY(QApplication::focusWidget() != page->cancel_button());
        page->cancel_button()->setFocus(Qt::TabFocusReason);
        keys_in_window(&h.window(), {back});
        QCOMPARE(QApplication::focusWidget(), page->inputs().skills);
        keys_in_window(&h.window(), {back});
        QCOMPARE(QApplication::focusWidget(), page->inputs().phone);
        QVERIFY(h.page<AddData>());
    }

    // Every page's Tab order, from the header bar's "Log Out" on, is the order of the screen.
    void tab_follows_the_screen_data() {
        QTest::addColumn<QString>("page");
        for (const char* page : {"login", "home", "add data", "list", "import"})
            QTest::newRow(page) << page;
    }
    void tab_follows_the_screen() {
        QFETCH(QString, page);
        Harness h;
        h.start();
        QWidget* first = nullptr;
        int count = 0;
        if (page == "login") {
            first = h.page<Login>()->user_name_entry();
            count = 3;
        } else {
            h.sign_in_as_admin();
            if (page == "home") {
                count = 4;
            } else if (page == "add data") {
                QTest::mouseClick(h.button("Add Data"), Qt::LeftButton);
                // Log Out, the eight inputs and Cancel ("Add Data" is not offered yet).
                count = 10;
            } else if (page == "list") {
                QTest::mouseClick(h.button("Query"), Qt::LeftButton);
                click_row(h.page<QueryData>()->tree(), 2);
                count = 8;
            } else {
                QTest::mouseClick(h.button("Import data"), Qt::LeftButton);
                count = 4;
            }
            first = h.button("Log Out");
        }
        h.flush();
        const QList<QWidget*> chain = test::tab_chain(first, count + 1);
        QCOMPARE(chain.last(), first);
        for (int i = 0; i + 2 < chain.size(); ++i)
            QVERIFY2(reads_before(chain[i], chain[i + 1]),
                     qPrintable(QStringLiteral("%1 before %2")
                                    .arg(chain[i]->metaObject()->className(),
                                         chain[i + 1]->accessibleName().isEmpty()
                                             ? chain[i + 1]->metaObject()->className()
                                             : chain[i + 1]->accessibleName())));
    }

    // Whichever way a page is reached, its first input has the focus.
    void first_input_has_the_focus_data() {
        QTest::addColumn<QString>("page");
        for (const char* page : {"login", "home", "add data", "list", "import", "log out"})
            QTest::newRow(page) << page;
    }
    void first_input_has_the_focus() {
        QFETCH(QString, page);
        Harness h;
        h.start();
        QWidget* expected = nullptr;
        if (page == "login") {
            expected = h.page<Login>()->user_name_entry();
        } else {
            h.sign_in_as_admin();
            if (page == "home") {
                expected = h.page<Home>()->import_button();
            } else if (page == "add data") {
                QTest::mouseClick(h.button("Add Data"), Qt::LeftButton);
                expected = h.page<AddData>()->inputs().name;
            } else if (page == "list") {
                QTest::mouseClick(h.button("Query"), Qt::LeftButton);
                expected = h.page<QueryData>()->search_entry();
            } else if (page == "import") {
                QTest::mouseClick(h.button("Import data"), Qt::LeftButton);
                expected = h.page<ImportData>()->select_file_button();
            } else {
                QTest::mouseClick(h.button("Log Out"), Qt::LeftButton);
                expected = h.page<Login>()->user_name_entry();
            }
        }
        QVERIFY(expected);
        QCOMPARE(h.window().focusWidget(), expected);
    }
};

QM_GUI_TEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
