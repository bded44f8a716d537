// The record list page over a store that another connection or another program changes between
// two events: after every event the page shows, selects, finds, opens and exports what a fresh
// read of the store gives at that moment, whether it answered from the rows it read last or
// read them again; and after its own writes too.

#include "support/gui_harness.h"
#include "support/list_page_fixtures.h"

#include "core/codec/record_file.h"
#include "core/search/search.h"
#include "gui/pages/query_page.h"
#include "gui/pages/record_dialog.h"
#include "gui/widgets/employee_list_view.h"
#include "gui/widgets/line_entry.h"
#include "gui/widgets/record_table_model.h"

#include <QFile>
#include <QPushButton>

#include <cstdio>
#include <functional>

#include <sys/stat.h>

using namespace qm;
using namespace qm::gui;
using namespace qm::test::list;
using qm::test::Harness;

namespace {

constexpr int kRow = 3;
// An employee whose SSN, e-mail and phone are well formed, so that the dialog offers Update.
constexpr std::int64_t kWellFormed = 900;
// Found in some seeded names, and in what the changes below write.
const QString kText = QStringLiteral("ana");

// What a fresh store object reads now, in the page's order; nullopt when the read fails.
std::optional<RecordRows> fresh(Harness& h) {
    TraceCapture quiet;
    return Database(h.store().path()).select_all_rows(h.context().reverse, RowKeys::Position);
}

void other_writes(Harness& h, const std::string& sql) {
    Database other(h.store().path());
    other.execute(sql);
    other.commit();
}

// A change made between two events. Each call changes the store again; `undo`, when there is
// one, leaves the store readable for the next event.
struct Change {
    std::function<void(Harness&)> make;
    std::function<void(Harness&)> undo;
};

// The store's file put in its place again from a copy, as another program would restore it.
void put_back_a_copy(Harness& h, const QString& copy) {
    const QString path = h.store().db_path();
    const QString again = path + ".again";
    QFile::remove(again);
    QVERIFY(QFile::copy(copy, again));
    QCOMPARE(std::rename(QFile::encodeName(again).constData(), QFile::encodeName(path).constData()),
             0);
}

Change change_named(const QString& name) {
    static int serial = 0;
    if (name == "insert")
        return {[](Harness& h) {
                    other_writes(h, "INSERT INTO employees (employee_name, skills) VALUES "
                                    "('Dana " +
                                        std::to_string(++serial) + "', 'an insert');");
                },
                {}};
    if (name == "update")
        return {[](Harness& h) {
                    other_writes(h, "UPDATE employees SET skills = 'banana " +
                                        std::to_string(++serial) + "' WHERE employee_id % 3 = 1;");
                },
                {}};
    if (name == "delete")
        return {[](Harness& h) {
                    // The employee the table shows at the row the events click.
                    other_writes(h, "DELETE FROM employees WHERE employee_id = " +
                                        std::to_string(id_at(h.page<QueryData>(), kRow)) + ";");
                },
                {}};
    if (name == "replace")
        return {[](Harness& h) {
                    const std::string other = h.store().path() + ".other";
                    std::remove(other.c_str());
                    {
                        TraceCapture quiet;
                        Database(other).create(test::admin_source());
                    }
                    // Rows enough for the row the events click.
                    Database writer(other);
                    for (int i = 0; i < 8; ++i)
                        writer.execute("INSERT INTO employees (employee_name) VALUES ('Elsewhere " +
                                       std::to_string(++serial) + "');");
                    writer.commit();
                    writer.close();
                    QCOMPARE(std::rename(other.c_str(), h.store().path().c_str()), 0);
                },
                {}};
    if (name == "unreadable")
        return {[](Harness& h) {
                    QFile::remove(h.store().db_path() + ".copy");
                    QVERIFY(QFile::copy(h.store().db_path(), h.store().db_path() + ".copy"));
                    QFile file(h.store().db_path());
                    QVERIFY(file.open(QIODevice::ReadWrite));
                    QCOMPARE(file.write("not a database!!", 16), qint64(16));
                },
                [](Harness& h) { put_back_a_copy(h, h.store().db_path() + ".copy"); }};
    if (name == "permissions")
        return {[](Harness& h) { QCOMPARE(::chmod(h.store().path().c_str(), 0), 0); },
                [](Harness& h) { ::chmod(h.store().path().c_str(), 0600); }};
    return {};
}

// One event of the user, and what the page must then show.
class Events {
public:
    Events(Harness& h, QueryData* page) : m_h(h), m_page(page) {}

    void run(const QString& event) {
        if (event == "activate") {
            reactivate(m_h);
        } else if (event == "reverse") {
            QTest::mouseClick(m_page->reverse_button(), Qt::LeftButton);
        } else if (event == "search") {
            type_search(m_page, kText);
        } else if (event == "click") {
            click_row(m_page->tree(), kRow);
        } else if (event == "double click") {
            double_click_row(m_page->tree(), kRow);
        } else if (event == "export") {
            click_row(m_page->tree(), kRow);
            move_pointer_out(m_h, m_page);
            m_h.dialogs().save_answers.push_back(ChooserResult::chosen(export_path()));
            QFile::remove(export_path());
            QTest::mouseClick(m_page->export_button(), Qt::LeftButton);
        }
        m_h.flush();
    }

    // After the event: the page against a fresh read, or, where that fails, as it was before.
    void check(const QString& event, const std::shared_ptr<const RecordRows>& before,
               std::int64_t id_before) {
        const std::optional<RecordRows> now = fresh(m_h);
        if (!now) {
            QVERIFY(m_page->model()->rows() == before);
            QVERIFY(!m_page->dialog());
            QVERIFY(!QFile::exists(export_path()));
            return;
        }
        const RecordRows& shown = *m_page->model()->rows();
        if (event == "activate" || event == "reverse") {
            QCOMPARE(shown, *now);
        } else if (event == "search") {
            const std::vector<std::size_t> found = search(*now, std::nullopt, kText.toStdString());
            QCOMPARE(m_page->search_results(), found);
            // With nothing found, Export keeps what it held.
            if (found.empty())
                return;
            QCOMPARE(m_page->export_records()->size(), found.size());
            for (std::size_t position : found)
                QCOMPARE(*m_page->export_records()->find(std::int64_t(position)),
                         now->record(position));
        } else if (event == "click" || event == "double click") {
            check_selection(event, *now, before, id_before);
        } else if (event == "export") {
            QFile file(export_path());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll().toStdString(), record_file::encode_rows(*now));
        }
    }

private:
    QString export_path() const { return m_h.store().dir() + "/export.dat"; }

    // The clicked row's employee, as stored now, when the store still holds it at that row;
    // otherwise the table brought up to date and nothing selected or opened (a double click's
    // second click reaches the page before the table has taken it as a press).
    void check_selection(const QString& event, const RecordRows& now,
                         const std::shared_ptr<const RecordRows>& before, std::int64_t id_before) {
        const bool same = kRow < static_cast<int>(now.size()) &&
                          std::get<std::int64_t>(now.value(kRow, 0)) == id_before;
        if (!same) {
            QCOMPARE(*m_page->model()->rows(), now);
            QVERIFY(!m_page->dialog());
            if (event == "click")
                QVERIFY(!m_page->tree()->currentIndex().isValid());
            return;
        }
        QVERIFY(m_page->model()->rows() == before);
        const RecordSet selected{{kRow, now.record(kRow)}};
        QCOMPARE(*m_page->export_records(), selected);
        QCOMPARE(m_page->dialog() != nullptr, event == "double click");
        if (m_page->dialog()) {
            QCOMPARE(m_page->dialog()->record(), now.record(kRow));
            // Closing it gives the main window the activation back: the table is read again.
            m_page->dialog()->close();
            QVERIFY(QTest::qWaitFor([&] { return !m_page->dialog(); }));
            m_h.flush();
            QCOMPARE(*m_page->model()->rows(), *fresh(m_h));
        }
    }

    Harness& m_h;
    QueryData* m_page;
};

} // namespace

class TestQueryStore : public QObject {
    Q_OBJECT
    SeededStore m_seeded;

private slots:
    void initTestCase() { QVERIFY(m_seeded.seed()); }

    void the_page_shows_what_a_fresh_read_shows_data() {
        QTest::addColumn<QString>("change");
        for (const char* change :
             {"insert", "update", "delete", "replace", "unreadable", "permissions"})
            QTest::newRow(change) << QString(change);
    }
    void the_page_shows_what_a_fresh_read_shows() {
        QFETCH(QString, change);
        Harness h;
        QueryData* page = open_page(h, m_seeded);
        QVERIFY(page);
        Events events(h, page);
        const Change made = change_named(change);
        for (const QString event :
             {"activate", "reverse", "search", "click", "double click", "export", "reverse"}) {
            const QByteArray step = (event + " after " + change).toUtf8();
            // Once to keep the rows, then again after the change.
            events.run(event);
            if (page->dialog()) {
                page->dialog()->close();
                QVERIFY(QTest::qWaitFor([&] { return !page->dialog(); }));
                h.flush();
            }
            const std::shared_ptr<const RecordRows> before = page->model()->rows();
            const std::int64_t id_before = id_at(page, kRow);
            made.make(h);
            TraceCapture trace;
            events.run(event);
            events.check(event, before, id_before);
            if (QTest::currentTestFailed())
                QFAIL(step.constData());
            if (made.undo)
                made.undo(h);
        }
    }

    // Another connection holding the write lock with changes it has not committed: the page
    // shows the committed rows, and answers from those it kept.
    void another_connection_writing() {
        Harness h;
        QueryData* page = open_page(h, m_seeded);
        QVERIFY(page);
        const std::shared_ptr<const RecordRows> kept = page->model()->rows();
        Database writer(h.store().path());
        writer.execute("DELETE FROM employees WHERE employee_id > 100;");
        reactivate(h);
        QCOMPARE(*page->model()->rows(), *fresh(h));
        QVERIFY(page->model()->rows() == kept);
        writer.commit();
        reactivate(h);
        QCOMPARE(*page->model()->rows(), *fresh(h));
        QCOMPARE(page->model()->rowCount(), 100);
    }

    // Another connection holding the database locked: the refill waits as a read does, fails
    // with the store's line, and the table keeps its rows.
    void another_connection_holding_the_lock() {
        Harness h;
        QueryData* page = open_page(h, m_seeded);
        QVERIFY(page);
        const std::shared_ptr<const RecordRows> shown = page->model()->rows();
        {
            Database holder(h.store().path());
            holder.execute("BEGIN EXCLUSIVE;");
            TraceCapture trace;
            reactivate(h);
            QCOMPARE(lines_of(trace),
                     QStringList{"Something went wrong getting all employees from database "
                                 "database is locked"});
            QVERIFY(page->model()->rows() == shown);
        }
        other_writes(h, "DELETE FROM employees WHERE employee_id = 2;");
        reactivate(h);
        QCOMPARE(*page->model()->rows(), *fresh(h));
    }

    // The page's own writes go through store objects of their own: the next event shows them,
    // and still tells another connection's change after them.
    void own_writes_then_another_connection() {
        Harness h;
        m_seeded.copy_into(h);
        h.start();
        store(h, well_formed(kWellFormed, "Zed"));
        QueryData* page = sign_in_and_open_page(h);
        QVERIFY(page);
        for (bool reverse : {false, true}) {
            if (reverse)
                QTest::mouseClick(page->reverse_button(), Qt::LeftButton);
            click_row(page->tree(), kRow);
            const std::int64_t deleted = id_at(page, kRow);
            QTest::mouseClick(page->delete_button(), Qt::LeftButton);
            h.flush();
            QCOMPARE(*page->model()->rows(), *fresh(h));
            QCOMPARE(row_of_id(page, deleted), -1);

            const std::string mark = reverse ? "zqxwv" : "vwxqz";
            other_writes(h, "UPDATE employees SET skills = '" + mark +
                                "' WHERE employee_id = " + std::to_string(id_at(page, kRow)) + ";");
            reactivate(h);
            QCOMPARE(*page->model()->rows(), *fresh(h));
            type_search(page, QString::fromStdString(mark));
            QCOMPARE(page->search_results(), std::vector<std::size_t>{std::size_t(kRow)});
        }

        // An update from the detail dialog, seen when it closes.
        double_click_row(page->tree(), row_of_id(page, kWellFormed));
        Query* dialog = page->dialog();
        QVERIFY(dialog);
        dialog->inputs().name->setText(QStringLiteral("Renamed"));
        QTest::keyClick(dialog->inputs().name, Qt::Key_Shift);
        QVERIFY(dialog->update_button()->isVisible());
        QTest::mouseClick(dialog->update_button(), Qt::LeftButton);
        dialog->close();
        QVERIFY(QTest::qWaitFor([&] { return !page->dialog(); }));
        h.flush();
        QCOMPARE(*page->model()->rows(), *fresh(h));
        QCOMPARE(cell(page->tree(), row_of_id(page, kWellFormed), 1), QStringLiteral("Renamed"));
    }
};

QM_GUI_TEST_MAIN(TestQueryStore)
#include "test_query_store.moc"
