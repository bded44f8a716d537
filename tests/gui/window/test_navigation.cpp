// The window every page is built into, as the user moves between pages: the header bar's name,
// Log Out to a fresh login page, each home button to its page and back, and the window's size
// kept across pages.

#include "support/gui_harness.h"
#include "support/list_page_fixtures.h"

#include "gui/pages/home_page.h"
#include "gui/pages/login_page.h"

#include <QLineEdit>
#include <QPushButton>

using namespace qm;
using namespace qm::gui;
using qm::test::Harness;
using qm::test::lines_of;

// Each test builds its own Harness, starts the window and drives it with real mouse clicks, then
// looks pages, buttons and labels up again by type or text, because moving between pages replaces
// them. The tests that open the list page first copy in the store seeded once for the whole class.
// Tests that check console output start their TraceCapture just before the click under test, so
// that lines from start-up and sign-in stay out of the comparison.
class TestNavigation : public QObject {
    Q_OBJECT
    test::list::SeededStore m_seeded;

private slots:
    // A failure here makes Qt Test skip every test in the class, so no test runs on a half-seeded
    // store.
    void initTestCase() { QVERIFY(m_seeded.seed()); }

    void header_shows_name_as_stored() {
        Harness h;
        h.start();
        {
            // The inner scope lets go of this store handle before the login page is used.
            auto store = open_store(h.context());
            // The name has a space at each end, a double space inside and a non-ASCII letter, so
            // trimming, collapsing or a wrong encoding would each change the label. The empty
            // password matches the cleared entry below.
            EmployeeRecord rec{{"employee_id", std::int64_t{2}},
                               {"employee_name", " Zoë  O'Neil "},
                               {"password", ""},
                               {"position", "p"},
                               {"ssn", "s"},
                               {"home_address", "h"},
                               {"email", "e"},
                               {"phone_number", "n"},
                               {"skills", "k"}};
            QCOMPARE(store->insert(rec), Outcome::Done);
        }
        auto* login = h.page<Login>();
        login->user_name_entry()->setText(" Zoë  O'Neil ");
        login->password_entry()->clear();
        QTest::mouseClick(login->login_button(), Qt::LeftButton);
        QVERIFY(h.page<Home>());
        // Two spaces follow "as": one from the label's own text, one from the start of the stored
        // name.
        QVERIFY(h.shows_label("Logged in as  Zoë  O'Neil "));
    }

    void log_out_gives_fresh_login_page() {
        Harness h;
        h.start();
        h.sign_in_as_admin();
        // A size set by hand, so that the check after Log Out notices a window put back to another
        // size.
        h.window().resize(900, 700);
        TraceCapture trace;
        QTest::mouseClick(h.button("Log Out"), Qt::LeftButton);
        auto* login = h.page<Login>();
        QVERIFY(login);
        QVERIFY(!h.page<Home>());
        QCOMPARE(login->user_name_entry()->text(), QString("admin"));
        QVERIFY(login->password_entry()->text().isEmpty());
        QCOMPARE(lines_of(trace),
                 (QStringList{"Created admin successfully", "Database closed successfully.",
                              "Database created successfully"}));
        QVERIFY(!h.button("Log Out"));
        QCOMPARE(h.window().windowTitle(), QString("Quillmere"));
        QCOMPARE(h.window().size(), QSize(900, 700));
        QCOMPARE(h.window().palette().color(QPalette::Window), QColor("#7d8f91"));
    }

    // A window made smaller than a page's content keeps its size on every page: the content is
    // cut off at its edge instead.
    void every_page_keeps_the_window_size() {
        Harness h;
        m_seeded.copy_into(h);
        h.start();
        const QSize small(480, 360);
        h.window().resize(small);
        // A window system may apply a resize later, so this waits for the size before anything is
        // compared with it.
        QTRY_COMPARE(h.window().size(), small);
        for (const char* button : {"Add Data", "Query", "Import data"}) {
            // Each round ends at the login page, so each one signs in afresh.
            h.sign_in_as_admin();
            QCOMPARE(h.window().size(), small);
            QTest::mouseClick(h.button(button), Qt::LeftButton);
            h.flush();
            QVERIFY2(h.window().size() == small, button);
            // A minimum above 480x360 would force the window larger or stop the user from making
            // it this small again.
            QVERIFY2(h.window().minimumSize().width() <= small.width() &&
                         h.window().minimumSize().height() <= small.height(),
                     button);
            QTest::mouseClick(h.button("Log Out"), Qt::LeftButton);
            h.flush();
            QCOMPARE(h.window().size(), small);
        }
    }

    void every_home_button_reaches_its_page_and_back_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("footer");
        QTest::newRow("import") << "Import data"
                                << "Please Select a Valid File.";
        QTest::newRow("add data") << "Add Data"
                                  << "Please Enter ALL Fields CORRECTLY in Order to Save Data.";
        // Shares its footer with "Add Data", so the footer alone does not tell these two pages
        // apart.
        QTest::newRow("query") << "Query"
                               << "Please Enter ALL Fields CORRECTLY in Order to Save Data.";
    }
    void every_home_button_reaches_its_page_and_back() {
        QFETCH(QString, button);
        QFETCH(QString, footer);
        Harness h;
        m_seeded.copy_into(h);
        h.start();
        h.sign_in_as_admin();
        QTest::mouseClick(h.button(button), Qt::LeftButton);
        h.flush();
        QVERIFY(!h.page<Home>());
        QVERIFY(h.shows_label(footer));
        QVERIFY(h.shows_label("Logged in as admin"));
        // The way back is Log Out, which leads to the login page and not to the home menu.
        QTest::mouseClick(h.button("Log Out"), Qt::LeftButton);
        QVERIFY(h.page<Login>());
    }

    void unopenable_store_at_log_out_leaves_window_empty() {
        Harness h;
        h.start();
        h.sign_in_as_admin();
        // Replaced only after signing in, so that the opening at Log Out is the one that meets the
        // path in a missing directory.
        h.context().installation =
            Installation::fixed(h.store().dir() + "/missing/database.db", qm::test::kAdmin);
        TraceCapture trace;
        QTest::mouseClick(h.button("Log Out"), Qt::LeftButton);
        h.flush();
        QVERIFY(!h.page<Login>());
        QVERIFY(h.window().findChildren<QPushButton*>().isEmpty());
        // Checked before first() below, which needs a non-empty list.
        QCOMPARE(trace.lines().size(), std::size_t{1});
        QVERIFY(
            lines_of(trace).first().startsWith("Something went wrong connecting to database. "));
    }
};

QM_GUI_TEST_MAIN(TestNavigation)
#include "test_navigation.moc"
