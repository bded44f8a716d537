// Saving an import into a real store: every record in order, and each way the saving stops
// early (Cancel, a signal, a store that cannot be opened, a record that lacks a field), or goes
// on past a record the store refuses.

#include "core/store/database.h"
#include "core/store/import_saving.h"
#include "core/trace/console.h"
#include "support/core/store_fixtures.h"
#include "support/core/trace_lines.h"

#include <QtTest>

#include <memory>
#include <vector>

using namespace qm;

namespace {

// An employee with every field, under identifier `id`.
EmployeeRecord employee(std::int64_t id) {
    const std::string n = std::to_string(id);
    return EmployeeRecord{{"employee_id", id},
                          {"employee_name", "Émile " + n},
                          {"password", "pw" + n},
                          {"position", std::string("Clerk")},
                          {"ssn", std::string("12-345-6789")},
                          {"home_address", n + " Rue des Écoles"},
                          {"email", "e" + n + "@example.test"},
                          {"phone_number", std::string("(123) 456-7890")},
                          {"skills", std::string("filing\n")}};
}

// The record without `field`.
EmployeeRecord without(const EmployeeRecord& record, const std::string& field) {
    EmployeeRecord kept;
    for (const auto& [name, value] : record)
        if (name != field)
            kept.set(name, value);
    return kept;
}

// The identifiers the store holds, in order.
QList<qint64> stored_ids(const std::string& path) {
    TraceCapture quiet;
    QList<qint64> ids;
    const std::optional<RecordSet> rows = Database(path).select_all();
    if (!rows)
        return {};
    for (const auto& [key, record] : *rows)
        ids << std::get<std::int64_t>(*record.find("employee_id"));
    return ids;
}

} // namespace

class TestImportSaving : public QObject {
    Q_OBJECT

private slots:
    // `stop` names what happens at record `at` (counted from 1): the user cancels, a signal
    // arrives, no store can be opened, the record lacks a field, or the store refuses it (the
    // file opened for it holds no table).
    void saving_stops_where_it_must_data() {
        QTest::addColumn<QString>("stop");
        QTest::addColumn<int>("at");
        QTest::addColumn<QList<qint64>>("stored");
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("traced");
        QTest::addColumn<QString>("summary");
        // The administrator's row (1) is there before the import.
        const QList<qint64> all{1, 101, 102, 103, 104, 105};
        QTest::newRow("nothing stops it") << "none" << 0 << all << 5 << 5 << "Saved 5 of 5 Records";
        QTest::newRow("Cancel after the second")
            << "cancel" << 2 << QList<qint64>{1, 101, 102} << 2 << 2 << "Saved 2 of 5 Records";
        QTest::newRow("a signal during the third")
            << "signal" << 3 << QList<qint64>{1, 101, 102, 103} << 3 << 3 << "Saved 3 of 5 Records";
        QTest::newRow("a signal during the last")
            << "signal" << 5 << all << 5 << 5 << "Saved 5 of 5 Records";
        QTest::newRow("no store for the third") << "no store" << 3 << QList<qint64>{1, 101, 102}
                                                << 3 << 2 << "Saved 2 of 5 Records, 1 failed";
        QTest::newRow("the fourth lacks a field")
            << "missing field" << 4 << QList<qint64>{1, 101, 102, 103} << 4 << 3
            << "Saved 3 of 5 Records, 1 failed";
        QTest::newRow("the store refuses the second")
            << "refused" << 2 << QList<qint64>{1, 101, 103, 104, 105} << 5 << 5
            << "Saved 4 of 5 Records, 1 failed";
    }
    void saving_stops_where_it_must() {
        QFETCH(QString, stop);
        QFETCH(int, at);
        QFETCH(QList<qint64>, stored);
        QFETCH(int, done);
        QFETCH(int, traced);
        QFETCH(QString, summary);
        test::TempStore store;
        {
            TraceCapture quiet;
            Database(store.path()).create(test::admin_source());
        }
        std::vector<EmployeeRecord> records;
        for (std::int64_t id = 101; id <= 105; ++id)
            records.push_back(employee(id));
        const auto index = static_cast<std::size_t>(at - 1);
        if (stop == "missing field")
            records[index] = without(records[index], "skills");

        std::vector<bool> told;
        ImportSteps steps;
        steps.open_store = [&]() -> std::unique_ptr<Database> {
            const bool this_one = told.size() + 1 == static_cast<std::size_t>(at);
            if (stop == "no store" && this_one)
                return nullptr;
            if (stop == "refused" && this_one)
                return std::make_unique<Database>(store.dir().toStdString() + "/no-table.db");
            return std::make_unique<Database>(store.path());
        };
        // The count each call was given, which is one more record done each time.
        std::vector<std::size_t> counted;
        steps.after_record = [&](const ImportCount& count, bool saved) {
            told.push_back(saved);
            counted.push_back(count.done);
            return !(stop == "cancel" && count.done == static_cast<std::size_t>(at));
        };
        steps.signal_pending = [&] {
            return stop == "signal" && told.size() >= static_cast<std::size_t>(at);
        };
        TraceCapture trace;
        const ImportCount count = save_import(
            records.size(), [&](std::size_t i) { return records[i]; }, "INSERTING...", steps);

        QCOMPARE(count.done, static_cast<std::size_t>(done));
        QCOMPARE(told.size(), static_cast<std::size_t>(done));
        for (std::size_t i = 0; i < counted.size(); ++i)
            QCOMPARE(counted[i], i + 1);
        QCOMPARE(count.stored, static_cast<std::size_t>(stored.size() - 1));
        QCOMPARE(count.failed, count.done - count.stored);
        QCOMPARE(QString::fromStdString(count.summary()), summary);
        QCOMPARE(test::count_lines(trace, "INSERTING... "), traced);
        QCOMPARE(stored_ids(store.path()), stored);
    }
};

QTEST_APPLESS_MAIN(TestImportSaving)
#include "test_import_saving.moc"
