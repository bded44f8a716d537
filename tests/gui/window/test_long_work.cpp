// What long work looks like to the user: the wait cursor while the list page is built, refilled
// and searched and while an import is previewed and saved, and where the list's view stands
// after a search and after Reverse.

#include "support/gui_harness.h"
#include "support/list_page_fixtures.h"
#include "support/record_fixtures.h"

#include "core/store/store_watch.h"
#include "core/trace/console.h"
#include "gui/pages/home_page.h"
#include "gui/pages/import_data_page.h"
#include "gui/pages/query_page.h"
#include "gui/widgets/employee_list_view.h"
#include "gui/widgets/highlight_selection.h"
#include "gui/widgets/record_table_model.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>

using namespace qm;
using namespace qm::gui;
using namespace qm::test::list;
using qm::test::Harness;

namespace {

// The override cursor's shape at this moment; Qt::ArrowCursor stands for none.
Qt::CursorShape cursor_now() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

// Notes the cursor each time the table's rows are replaced, which happens in the middle of a
// refill or a search's read.
class CursorAtReset {
public:
    explicit CursorAtReset(RecordTableModel* model) {
        QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, &m_context,
                         [this] { m_seen << cursor_now(); });
    }
    QList<Qt::CursorShape> seen() const { return m_seen; }

private:
    QObject m_context;
    QList<Qt::CursorShape> m_seen;
};

// Notes the cursor at every console line that begins with `prefix`.
class CursorAtLines {
public:
    explicit CursorAtLines(std::string prefix)
        : m_prefix(std::move(prefix)), m_previous(set_trace_sink([this](std::string_view line) {
              if (line.substr(0, m_prefix.size()) == m_prefix)
                  m_seen << cursor_now();
          })) {}
    ~CursorAtLines() { set_trace_sink(std::move(m_previous)); }
    CursorAtLines(const CursorAtLines&) = delete;
    CursorAtLines& operator=(const CursorAtLines&) = delete;
    QList<Qt::CursorShape> seen() const { return m_seen; }

private:
    std::string m_prefix;
    TraceSink m_previous;
    QList<Qt::CursorShape> m_seen;
};

// Counts the paint events of every widget inside a window.
class PaintCounter : public QObject {
public:
    PaintCounter(QWidget* window, int& count) : m_window(window), m_count(count) {
        qApp->installEventFilter(this);
    }
    ~PaintCounter() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window)
            ++m_count;
        return false;
    }

private:
    QWidget* m_window;
    int& m_count;
};

// Whether the store file's last change has settled, so that rows read from it now can be kept
// and vouched for. A clock set back, or a file system that stamps whole seconds, holds it off.
bool store_settled(Harness& h) {
    StoreWatch watch(h.store().path());
    const std::optional<StoreState> state = watch.look();
    return state && StoreWatch::settled(*state);
}

bool row_in_view(QTreeView* view, int row) {
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    return rect.isValid() && view->viewport()->rect().contains(rect);
}

} // namespace

class TestLongWork : public QObject {
    Q_OBJECT
    SeededStore m_seeded;

private slots:
    void initTestCase() { QVERIFY(m_seeded.seed()); }

    // The seeder's inserts run while the list page is being built: the wait cursor shows for
    // each of them, and goes when the page is there.
    void building_the_list_page_shows_the_wait_cursor() {
        Harness h;
        h.start();
        h.sign_in_as_admin();
        QList<Qt::CursorShape> seen;
        {
            CursorAtLines inserts("Inserted into employee database successfully");
            QTest::mouseClick(h.button("Query"), Qt::LeftButton);
            seen = inserts.seen();
        }
        QVERIFY(h.page<QueryData>());
        QCOMPARE(seen.size(), 501);
        QCOMPARE(seen.count(Qt::WaitCursor), 501);
        QCOMPARE(cursor_now(), Qt::ArrowCursor);
    }

    // While the seeder's inserts run, a progress dialog counts them and the window behind it is
    // drawn again: the page being built shows, not the home menu it replaces. The dialog comes
    // up once the inserts have lasted a while, which the first of them waits for.
    void building_the_list_page_shows_its_progress() {
        Harness h;
        h.start();
        h.sign_in_as_admin();
        QList<int> counted;
        QStringList texts;
        int paints = 0;
        PaintCounter painted(&h.window(), paints);
        {
            const TraceSink previous = set_trace_sink([&](std::string_view line) {
                if (line != "Inserted into employee database successfully")
                    return;
                auto* dialog = h.window().findChild<QProgressDialog*>();
                if (counted.isEmpty())
                    QTRY_VERIFY_WITH_TIMEOUT(dialog && dialog->isVisible(), 60000);
                counted << (dialog && dialog->isVisible() ? dialog->value() : -1);
                if (dialog)
                    texts << dialog->labelText();
            });
            paints = 0;
            QTest::mouseClick(h.button("Query"), Qt::LeftButton);
            set_trace_sink(previous);
        }
        QVERIFY(h.page<QueryData>());
        QCOMPARE(counted.size(), 501);
        for (int i = 0; i < counted.size(); ++i)
            QCOMPARE(counted[i], i);
        QCOMPARE(texts.first(), QString("Adding Sample Employees: 0 of 501"));
        QCOMPARE(texts.last(), QString("Adding Sample Employees: 500 of 501"));
        QVERIFY(paints > 0);
        QVERIFY(!h.window().findChild<QProgressDialog*>());
    }

    // Opening the list page again over a store that still holds what the last opening read,
    // every sample among it: each insert is ignored and no progress dialog comes up, however
    // long they last; the user's clicks and keys still wait for them.
    void opening_again_over_every_sample_shows_no_progress() {
        Harness h;
        QVERIFY(open_page(h, m_seeded));
        QTest::mouseClick(h.button("Back"), Qt::LeftButton);
        QVERIFY(h.page<Home>());
        const std::size_t stored = test::list::stored_count(h);
        // The opening's read that follows keeps its rows only from a settled store; until it
        // has settled the program cannot tell that every sample is there, and rightly counts.
        QTRY_VERIFY_WITH_TIMEOUT(store_settled(h), 60000);
        int inserts = 0;
        int dialogs = 0;
        {
            const TraceSink previous = set_trace_sink([&](std::string_view line) {
                if (line != "Inserted into employee database successfully")
                    return;
                ++inserts;
                dialogs += h.window().findChild<QProgressDialog*>() != nullptr;
                if (inserts == 10) {
                    QTest::mouseClick(h.button("Log Out"), Qt::LeftButton);
                    QTest::keyClick(&h.window(), Qt::Key_Tab);
                }
            });
            QTest::mouseClick(h.button("Query"), Qt::LeftButton);
            set_trace_sink(previous);
        }
        QVERIFY(h.page<QueryData>());
        QCOMPARE(inserts, 501);
        QCOMPARE(dialogs, 0);
        QCOMPARE(test::list::stored_count(h), stored);
    }

    // While the sample inserts run, the user's clicks and keys on the page do nothing; closing
    // the window (which the dialog does not block) ends them, as it ends the program.
    void input_waits_for_the_sample_inserts_and_closing_ends_them() {
        Harness h;
        h.start();
        h.sign_in_as_admin();
        int inserts = 0;
        {
            const TraceSink previous = set_trace_sink([&](std::string_view line) {
                if (line != "Inserted into employee database successfully")
                    return;
                ++inserts;
                if (inserts == 10) {
                    QTest::mouseClick(h.button("Log Out"), Qt::LeftButton);
                    QTest::keyClick(&h.window(), Qt::Key_Tab);
                }
                if (inserts == 20)
                    h.window().close();
            });
            QTest::mouseClick(h.button("Query"), Qt::LeftButton);
            set_trace_sink(previous);
        }
        QVERIFY(h.page<QueryData>());
        QVERIFY(!h.window().isVisible());
        QCOMPARE(inserts, 20);
        QCOMPARE(test::list::stored_count(h), std::size_t{21});
    }

    void refills_and_searches_show_the_wait_cursor_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("Reverse") << "reverse";
        QTest::newRow("Delete") << "delete";
        QTest::newRow("window activated again") << "activate";
    }
    void refills_and_searches_show_the_wait_cursor() {
        QFETCH(QString, action);
        Harness h;
        QueryData* page = open_page(h, m_seeded);
        QVERIFY(page);
        CursorAtReset resets(page->model());
        if (action == "reverse") {
            QTest::mouseClick(page->reverse_button(), Qt::LeftButton);
        } else if (action == "delete") {
            click_row(page->tree(), 5);
            QTest::mouseClick(page->delete_button(), Qt::LeftButton);
        } else {
            reactivate(h);
        }
        h.flush();
        QVERIFY(!resets.seen().isEmpty());
        QCOMPARE(resets.seen().count(Qt::WaitCursor), resets.seen().size());
        QCOMPARE(cursor_now(), Qt::ArrowCursor);
    }

    // A search reads the whole store; the highlight it makes is set while the cursor waits.
    void a_search_shows_the_wait_cursor() {
        Harness h;
        QueryData* page = open_page(h, m_seeded);
        QVERIFY(page);
        QList<Qt::CursorShape> seen;
        QObject context;
        connect(page->tree()->highlight(), &HighlightSelection::highlight_changed, &context,
                [&] { seen << cursor_now(); });
        QTest::keyClicks(page->search_entry(), "ma");
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.count(Qt::WaitCursor), seen.size());
        QCOMPARE(cursor_now(), Qt::ArrowCursor);
    }

    // Previewing reads the whole file and saving inserts every record; the progress dialog of
    // a long import still takes Cancel, so its cursor is the busy one.
    void importing_shows_the_busy_cursor() {
        Harness h;
        h.start();
        h.sign_in_as_admin();
        QTest::mouseClick(h.button("Import data"), Qt::LeftButton);
        auto* page = h.page<ImportData>();
        QVERIFY(page);
        QTemporaryDir dir;
        const QString file = dir.filePath("rows.dat");
        RecordSet records;
        for (std::int64_t i = 0; i < 400; ++i)
            records.set(i, test::employee(1000 + i));
        QVERIFY(test::write_record_file(file, records));
        CursorAtReset resets(page->model());
        h.dialogs().open_answers.push_back(ChooserResult::chosen(file));
        QTest::mouseClick(page->select_file_button(), Qt::LeftButton);
        h.flush();
        QCOMPARE(resets.seen().count(Qt::WaitCursor), 1);
        QList<Qt::CursorShape> seen;
        {
            CursorAtLines saved("INSERTING...");
            QTest::mouseClick(page->save_button(), Qt::LeftButton);
            seen = saved.seen();
        }
        QCOMPARE(seen.size(), 400);
        QCOMPARE(seen.count(Qt::BusyCursor), 400);
        QCOMPARE(cursor_now(), Qt::ArrowCursor);
    }

    // The first highlighted row comes into view, wherever the view stood and wherever the row
    // lies in the list.
    void a_search_brings_the_first_highlighted_row_into_view() {
        Harness h;
        QVERIFY(open_page(h, m_seeded));
        store(h, well_formed(900, "Quentin Zzyzx"));
        store(h, well_formed(901, "Zzyzx Ward"));
        QTest::mouseClick(h.button("Back"), Qt::LeftButton);
        QTest::mouseClick(h.button("Query"), Qt::LeftButton);
        QueryData* page = h.page<QueryData>();
        QVERIFY(page);
        const int first = page->model()->rowCount() - 2;
        QCOMPARE(cell(page->tree(), first, 1), QString("Quentin Zzyzx"));
        QVERIFY(!row_in_view(page->tree(), first));
        QTest::keyClicks(page->search_entry(), "zzyzx");
        QVERIFY(row_in_view(page->tree(), first));
        QCOMPARE(page->scroll_bar()->value(), page->tree()->verticalScrollBar()->value());

        // From the end of the list back to a row near its top.
        page->search_entry()->clear();
        QTest::keyClicks(page->search_entry(), "admin");
        QVERIFY(row_in_view(page->tree(), 0));
    }

    // Reverse starts the view at the top, at the row that now comes first.
    void reverse_starts_the_view_at_the_top() {
        Harness h;
        QueryData* page = open_page(h, m_seeded);
        QVERIFY(page);
        QScrollBar* bar = page->tree()->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        QVERIFY(bar->value() > 0);
        QTest::mouseClick(page->reverse_button(), Qt::LeftButton);
        h.flush();
        QCOMPARE(bar->value(), 0);
        QCOMPARE(page->scroll_bar()->value(), 0);
        QVERIFY(row_in_view(page->tree(), 0));
        QCOMPARE(cell(page->tree(), 0, 0), QString::number(page->model()->rowCount()));
    }
};

QM_GUI_TEST_MAIN(TestLongWork)
#include "test_long_work.moc"
