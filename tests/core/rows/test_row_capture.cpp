// The capture of the rows an action picks from a read of the store, against the rows a table
// shows, on real database files changed between the table's read and the action's.

#include "core/rows/row_capture.h"
#include "core/store/database.h"
#include "core/trace/console.h"
#include "support/core/store_fixtures.h"
#include "support/core/trace_capture.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace qm;

Q_DECLARE_METATYPE(std::vector<std::size_t>)

namespace {

// Every stored row keyed by its position, in identifier order.
std::shared_ptr<const RecordRows> read_all(const std::string& path) {
    std::optional<RecordRows> rows = Database(path).select_all_rows(false, RowKeys::Position);
    return rows ? std::make_shared<const RecordRows>(std::move(*rows)) : nullptr;
}

QString describe(const std::vector<std::size_t>& positions) {
    QStringList parts;
    for (std::size_t p : positions)
        parts << QString::number(p);
    return parts.join(QLatin1Char(','));
}

} // namespace

class TestRowCapture : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::string m_path;
    // The rows as the table on screen shows them, read before the store changes.
    std::shared_ptr<const RecordRows> m_shown;

private slots:
    void init() {
        static int n = 0;
        m_path = m_dir.filePath(QStringLiteral("capture%1.db").arg(++n)).toStdString();
        TraceCapture quiet;
        Database(m_path).create(test::admin_source());
        Database db(m_path);
        // Positions 1 to 4 after the administrator's row 0; the third holds a NULL and a
        // line break, the fourth non-ASCII text.
        db.execute("INSERT INTO employees VALUES (2, 'Bo Lind', 'pw', 'Clerk', '12-345-6789', "
                   "'1 Road', 'bo@example.test', '(123) 456-7890', 'filing');");
        db.execute("INSERT INTO employees VALUES (3, 'Cy Marsh', NULL, 'Cook\n', '98-765-4321', "
                   "'2 Lane', 'cy@example.test', '(555) 010-2000', '');");
        db.execute("INSERT INTO employees VALUES (4, 'Dagný Þórsdóttir', 'pässwörd', 'Chef', "
                   "'11-222-3333', 'Laugavegur 3, Reykjavík', 'dagny@example.test', "
                   "'(354) 555-0100', 'sauces, brauð');");
        db.execute("INSERT INTO employees VALUES (5, 'Eve Ng', 'x', 'Driver', '44-555-6666', "
                   "'5 Way', 'eve@example.test', '(555) 010-3000', 'vans');");
        db.commit();
        m_shown = read_all(m_path);
        QVERIFY(m_shown);
        QCOMPARE(m_shown->size(), std::size_t{5});
    }

    // The rows picked are what the store holds at the action; they stay the table's own rows
    // while the store holds every one of them as the table shows it.
    void picked_rows_are_what_the_store_holds_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<std::vector<std::size_t>>("picks");
        QTest::addColumn<int>("turn_rows");
        QTest::addColumn<bool>("copied");
        using P = std::vector<std::size_t>;
        QTest::newRow("rows unchanged") << QString() << P{0, 2, 4} << 1000 << false;
        QTest::newRow("rows unchanged, read in turns of two") << QString() << P{1, 3} << 2 << false;
        QTest::newRow("a picked row changed")
            << "UPDATE employees SET employee_name = 'Cy Moss' WHERE employee_id = 3;" << P{0, 2, 4}
            << 1000 << true;
        QTest::newRow("a picked row's text turned NULL")
            << "UPDATE employees SET skills = NULL WHERE employee_id = 2;" << P{1} << 1000 << true;
        QTest::newRow("a picked row changed in its non-ASCII text, read in turns of one row")
            << "UPDATE employees SET skills = 'sósur, brauð' WHERE employee_id = 4;" << P{0, 3} << 1
            << true;
        QTest::newRow("a row changed that is not picked")
            << "UPDATE employees SET employee_name = 'Cy Moss' WHERE employee_id = 3;"
            << P{0, 1, 3, 4} << 1000 << false;
        QTest::newRow("a row removed before the picked ones")
            << "DELETE FROM employees WHERE employee_id = 2;" << P{1, 2} << 1000 << true;
        QTest::newRow("the last row removed, the picked ones before it")
            << "DELETE FROM employees WHERE employee_id = 5;" << P{0, 1, 3} << 1000 << false;
        QTest::newRow("a row added past the table's end")
            << "INSERT INTO employees VALUES (6, 'Fay', 'f', 'Clerk', '77-888-9999', '6 Row', "
               "'fay@example.test', '(555) 010-4000', '');"
            << P{4, 5} << 1000 << true;
    }
    void picked_rows_are_what_the_store_holds() {
        QFETCH(QString, change);
        QFETCH(std::vector<std::size_t>, picks);
        QFETCH(int, turn_rows);
        QFETCH(bool, copied);
        if (!change.isEmpty()) {
            Database db(m_path);
            db.execute(change.toStdString());
            db.commit();
        }
        RowCapture capture(m_shown);
        QVERIFY(Database(m_path).select_all_rows(
            false, RowKeys::Position, std::size_t(turn_rows), [&](RecordRows& turn) {
                QVERIFY(!capture.is_shown(turn));
                for (std::size_t i = 0; i < turn.size(); ++i)
                    if (std::count(picks.begin(), picks.end(), std::size_t(turn.key(i))))
                        capture.take(turn, i);
            }));
        QCOMPARE(describe(*capture.positions()), describe(picks));
        QCOMPARE(capture.copied(), copied);

        const std::shared_ptr<const RecordRows> now = read_all(m_path);
        QVERIFY(now);
        const RowSubset rows = std::move(capture).rows();
        // Unchanged rows cost no copy: the subset is of the table shown.
        QCOMPARE(rows.table == m_shown, !copied);
        const RecordSet records = rows.to_record_set();
        QCOMPARE(records.size(), picks.size());
        for (std::size_t i = 0; i < picks.size(); ++i) {
            QCOMPARE(records.at_index(i).first, std::int64_t(picks[i]));
            QVERIFY2(records.at_index(i).second == now->record(picks[i]),
                     qPrintable(QStringLiteral("pick %1").arg(i)));
        }
    }

    // A read that is the table shown gives its positions wholesale; after a copied row they
    // are copied from the table too, in the order taken.
    void rows_of_the_table_shown_data() {
        QTest::addColumn<bool>("changed_first");
        QTest::newRow("the table's rows alone") << false;
        QTest::newRow("after a changed row") << true;
    }
    void rows_of_the_table_shown() {
        QFETCH(bool, changed_first);
        RowCapture capture(m_shown);
        QVERIFY(capture.is_shown(*m_shown));
        std::vector<std::size_t> expected;
        std::shared_ptr<const RecordRows> changed;
        if (changed_first) {
            Database db(m_path);
            db.execute("UPDATE employees SET position = 'Baker' WHERE employee_id = 5;");
            db.commit();
            changed = read_all(m_path);
            QVERIFY(changed);
            capture.take(*changed, 4);
            expected.push_back(4);
        }
        capture.take_shown({1, 3});
        expected.insert(expected.end(), {1, 3});
        QCOMPARE(describe(*capture.positions()), describe(expected));
        QCOMPARE(capture.copied(), changed_first);
        const RowSubset rows = std::move(capture).rows();
        QCOMPARE(rows.table == m_shown, !changed_first);
        const RecordSet records = rows.to_record_set();
        QCOMPARE(records.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const RecordRows& from = changed_first && i == 0 ? *changed : *m_shown;
            QCOMPARE(records.at_index(i).first, std::int64_t(expected[i]));
            QVERIFY(records.at_index(i).second == from.record(expected[i]));
        }
    }

    // Without a table shown every row picked is copied.
    void no_table_shown() {
        RowCapture capture(nullptr);
        capture.take(*m_shown, 2);
        QVERIFY(capture.copied());
        const RecordSet records = std::move(capture).rows().to_record_set();
        QCOMPARE(records.size(), std::size_t{1});
        QVERIFY(records.at_index(0).second == m_shown->record(2));
    }
};

QTEST_GUILESS_MAIN(TestRowCapture)
#include "test_row_capture.moc"
