// The main window on screens of several sizes (QM_TEST_SCREEN, one ctest case each): it asks
// for its own size and gets at most the screen's free area; on every page no widget lies over
// another, and where the screen is 1024x768 or larger every button is in view and takes a click
// without scrolling; a table narrower than its columns scrolls them.

#include "support/gui_harness.h"
#include "support/import_page_fixtures.h"
#include "support/key_typing.h"
#include "support/list_page_fixtures.h"

#include "gui/pages/add_data_page.h"
#include "gui/pages/import_data_page.h"
#include "gui/pages/query_page.h"
#include "gui/widgets/email_field.h"
#include "gui/widgets/employee_list_view.h"
#include "gui/widgets/line_entry.h"
#include "gui/widgets/path_label.h"
#include "gui/widgets/phone_field.h"
#include "gui/widgets/ssn_field.h"
#include "gui/widgets/text_box.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

using namespace qm;
using namespace qm::gui;
using qm::test::Harness;

namespace {

QRect global_rect(const QWidget* w) {
    return {w->mapToGlobal(QPoint(0, 0)), w->size()};
}

// The controls a user sees on the window's surface: labels with text, buttons, entries, text
// boxes, menus, tables and free-standing scroll bars (not the ones a view or the surface owns).
QList<QWidget*> controls(MainWindow& window) {
    QList<QWidget*> found;
    for (QWidget* w : window.surface()->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        const auto* label = qobject_cast<QLabel*>(w);
        const bool control =
            (label && !label->text().isEmpty()) || qobject_cast<QAbstractButton*>(w) ||
            qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
            qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractItemView*>(w) ||
            (qobject_cast<QScrollBar*>(w) && !w->parentWidget()->objectName().startsWith("qt_"));
        if (control)
            found << w;
    }
    // A control inside another (the menu's own entry, say) is part of it.
    QList<QWidget*> outer;
    for (QWidget* w : found) {
        bool inside = false;
        for (QWidget* other : found)
            inside = inside || (other != w && other->isAncestorOf(w));
        if (!inside)
            outer << w;
    }
    return outer;
}

QString name_of(const QWidget* w) {
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    return QString::fromLatin1(w->metaObject()->className());
}

QStringList overlaps(MainWindow& window) {
    const QList<QWidget*> all = controls(window);
    QStringList found;
    for (int i = 0; i < all.size(); ++i)
        for (int j = i + 1; j < all.size(); ++j)
            if (global_rect(all[i]).intersects(global_rect(all[j])))
                found << name_of(all[i]) + " / " + name_of(all[j]);
    return found;
}

// The buttons that are not wholly in view, or that a click at their centre would not reach.
QStringList buttons_out_of_reach(MainWindow& window) {
    const QRect view = global_rect(window.scroll_area()->viewport());
    QStringList out;
    for (QWidget* w : controls(window)) {
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (!button)
            continue;
        const QPoint centre = button->rect().center();
        const bool in_view = view.contains(global_rect(button));
        const bool reached = window.childAt(button->mapTo(&window, centre)) == button;
        if (!in_view || !reached)
            out << button->text();
    }
    return out;
}

bool large_screen() {
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    return screen.width() >= 1024 && screen.height() >= 768;
}

// Types a complete, well-formed employee into the form, so that "Add Data" is offered.
void fill_form(AddData* page) {
    const EmployeeInputs& in = page->inputs();
    for (QWidget* entry :
         {static_cast<QWidget*>(in.name), static_cast<QWidget*>(in.password),
          static_cast<QWidget*>(in.position), static_cast<QWidget*>(in.home_address)})
        test::type_keys(entry, "Ann");
    test::type_keys(in.ssn, "123456789");
    test::type_keys(in.email, "ann@example.com");
    test::type_keys(in.phone, "1234567890");
    test::type_keys(in.skills, "Typing");
}

} // namespace

class TestScreenFit : public QObject {
    Q_OBJECT

private slots:
    void size_within_data() {
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QSize>("given");
        const QSize asked(1200, 1400);
        QTest::newRow("room to spare") << asked << QSize(2560, 1600) << QMargins() << asked;
        QTest::newRow("room to spare, with a frame")
            << asked << QSize(2560, 1600) << QMargins(1, 24, 1, 1) << asked;
        QTest::newRow("1920x1080: as high as fits")
            << asked << QSize(1920, 1080) << QMargins(1, 24, 1, 1) << QSize(1200, 1055);
        QTest::newRow("1024x768: both ways")
            << asked << QSize(1024, 768) << QMargins(2, 20, 2, 2) << QSize(1020, 746);
        QTest::newRow("exactly the free area") << asked << QSize(1200, 1400) << QMargins() << asked;
    }
    void size_within() {
        QFETCH(QSize, wanted);
        QFETCH(QSize, available);
        QFETCH(QMargins, frame);
        QFETCH(QSize, given);
        QCOMPARE(gui::size_within(wanted, available, frame), given);
    }

    // The window with its frame lies on the screen's free area, as large as it asks where that
    // fits and as large as fits otherwise.
    void window_fits_the_screen() {
        Harness h;
        h.start();
        const QRect available = h.window().screen()->availableGeometry();
        QVERIFY2(available.contains(h.window().frameGeometry()),
                 qPrintable(QStringLiteral("%1x%2 on %3x%4")
                                .arg(h.window().frameGeometry().width())
                                .arg(h.window().frameGeometry().height())
                                .arg(available.width())
                                .arg(available.height())));
        const QSize frame = h.window().frameGeometry().size() - h.window().size();
        const QSize expected = QSize(1200, 1400).boundedTo(available.size() - frame);
        QCOMPARE(h.window().size(), expected);
    }

    // Every page with every button it can offer shown: nothing overlaps; on a screen of
    // 1024x768 or more every button is in view and takes a click where it is drawn.
    void pages_fit_data() {
        QTest::addColumn<QString>("page");
        for (const char* page :
             {"login", "home", "add data", "list", "import", "import, a long path"})
            QTest::newRow(page) << page;
    }
    void pages_fit() {
        QFETCH(QString, page);
        Harness h;
        h.start();
        if (page != "login")
            h.sign_in_as_admin();
        std::optional<test::import::ImportFixture> import;
        MainWindow* window = &h.window();
        if (page == "add data") {
            QTest::mouseClick(h.button("Add Data"), Qt::LeftButton);
            fill_form(h.page<AddData>());
            QVERIFY(h.page<AddData>()->add_data_button()->isVisible());
        } else if (page == "list") {
            QTest::mouseClick(h.button("Query"), Qt::LeftButton);
            auto* list = h.page<QueryData>();
            QVERIFY(list);
            test::list::click_row(list->tree(), 1);
            QVERIFY(list->delete_button()->isVisible());
        } else if (page.startsWith("import")) {
            import.emplace();
            window = &import->harness().window();
            // A file name of 250 characters: wider than any screen in the path's font.
            const QString name =
                page == "import" ? QString("rows.dat") : QString(246, QChar('r')) + ".dat";
            const QString file = import->select_records(name, test::import::numbered(40));
            QVERIFY(import->page()->save_button()->isVisible());
            PathLabel* label = import->page()->path_label();
            Harness::flush();
            QCOMPARE(label->text(), file);
            if (page != "import") {
                // The label shows both ends of the path around an ellipsis.
                const QString shown = label->shown_text();
                QVERIFY2(shown.size() < file.size() && shown.contains(QChar(0x2026)),
                         qPrintable(shown));
                QVERIFY(shown.startsWith(file.left(4)));
                QVERIFY(shown.endsWith(QStringLiteral("r.dat")));
            }
        }
        Harness::flush();
        QCOMPARE(overlaps(*window), QStringList());
        if (large_screen()) {
            const QStringList out = buttons_out_of_reach(*window);
            QVERIFY2(out.isEmpty(), qPrintable(out.join(", ")));
        }
    }

    // A list table given less width than its columns shows a horizontal scroll bar that
    // reaches the last column; one given their width shows none.
    void narrow_tables_scroll_their_columns() {
        Harness h;
        QueryData* page = test::list::open_page(h);
        QVERIFY(page);
        EmployeeListView* tree = page->tree();
        const bool narrow = tree->viewport()->width() < tree->header()->length();
        QCOMPARE(tree->horizontalScrollBar()->isVisible(), narrow);
        if (!narrow)
            return;
        tree->horizontalScrollBar()->setValue(tree->horizontalScrollBar()->maximum());
        const int last = tree->header()->count() - 1;
        const int right =
            tree->header()->sectionViewportPosition(last) + tree->header()->sectionSize(last);
        QCOMPARE(right, tree->viewport()->width());
    }
};

QM_GUI_TEST_MAIN(TestScreenFit)
#include "test_screen_fit.moc"
