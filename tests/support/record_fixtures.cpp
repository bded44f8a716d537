/*
 * Builds employee records whose values follow from the identifier, apart from a given name or
 * skills, and moves sets of them to files or the harness's store. Files get the codec's encoding
 * and are read back as raw bytes. Each use of the store opens it anew from the harness's context,
 * with a trace capture alive meanwhile.
 */
#include "support/record_fixtures.h"

#include "core/codec/record_file.h"
#include "support/gui_harness.h"

#include <QFile>

namespace qm::test {

namespace {

// Zero-padded remainder: 42 gives "0042" and 12345 gives "2345".
std::string four_digits(std::int64_t id) {
    const std::string n = std::to_string(id % 10000);
    return std::string(4 - n.size(), '0') + n;
}

} // namespace

EmployeeRecord employee(std::int64_t id, const std::string& name, const std::string& skills) {
    const std::string n = std::to_string(id);
    return {{"employee_id", id},
            {"employee_name", name.empty() ? "Employee " + n : name},
            {"password", password_of(id)},
            {"position", "Clerk"},
            {"ssn", "12-345-" + four_digits(id)},
            {"home_address", n + " Mill Lane"},
            {"email", "e" + n + "@example.test"},
            {"phone_number", "(555) 010-" + four_digits(id)},
            {"skills", skills}};
}

std::string password_of(std::int64_t id) {
    return "pw-secret-" + std::to_string(id);
}

bool write_record_file(const QString& path, const RecordSet& records) {
    const std::string bytes = record_file::encode(records);
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
               static_cast<qint64>(bytes.size());
}

QByteArray file_bytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// A store that does not open and a read that fails both give an empty set, the same as a store
// without rows.
RecordSet stored_rows(Harness& h) {
    TraceCapture quiet;
    auto store = gui::open_store(h.context());
    if (!store)
        return {};
    return store->select_all().value_or(RecordSet{});
}

QList<qint64> stored_ids(Harness& h) {
    QList<qint64> ids;
    for (const auto& entry : stored_rows(h))
        ids << entry.first;
    return ids;
}

// QVERIFY and QCOMPARE return from this function alone: after a failure the later records are not
// stored, and the caller runs on.
void store_records(Harness& h, const RecordSet& records) {
    TraceCapture quiet;
    for (const auto& entry : records) {
        auto store = gui::open_store(h.context());
        QVERIFY(store);
        QCOMPARE(store->insert(entry.second), Outcome::Done);
    }
}

} // namespace qm::test
