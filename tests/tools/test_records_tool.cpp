// quillmere-records as a process: dump and write, their JSON, and their errors.

#include "core/codec/record_file.h"
#include "records_tool_process.h"
#include "support/core/record_set_file.h"
#include "support/realistic_rows.h"
#include "support/record_file_bytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <nlohmann/json.hpp>

#include <limits>

using namespace qm;

namespace {

using test::bytes_of;
using test::run_tool;
using test::ToolRun;

// QVERIFY2 returns from the function it stands in, here this helper: a failure marks the test as
// failed, but the calling slot goes on.
void put(const QString& path, const QByteArray& content) {
    QVERIFY2(test::put_file(path, content), qPrintable("cannot write " + path));
}

// Fields out of alphabetical order, every kind of value, keys out of order.
RecordSet mixed_rows() {
    // Key 4 goes in before key 1, so sorting anywhere on the way would show. -9000000000 does not
    // fit in 32 bits, and the null password beside the empty ssn tells whether the two are kept
    // apart.
    RecordSet rows;
    rows.set(4, {{"employee_id", std::int64_t{-9000000000}},
                 {"employee_name", std::string("Zo\xC3\xAB \"Q\"")},
                 {"password", Value{}},
                 {"ssn", std::string()}});
    rows.set(1, {});
    return rows;
}

// What dump has to print for mixed_rows(), and also the input from which write has to make the
// same records. The name's quotes are escaped, while its UTF-8 bytes stay as they are.
const char* const kMixedJson =
    "[\n"
    "  [4,{\"employee_id\":-9000000000,\"employee_name\":\"Zo\xC3\xAB \\\"Q\\\"\","
    "\"password\":null,\"ssn\":\"\"}],\n"
    "  [1,{}]\n"
    "]\n";

// Text with the characters that JSON allows raw but a terminal acts on written as \u escapes:
// the control characters, the line and paragraph separators and those that reorder text.
std::string with_hidden_controls_escaped(const std::string& json) {
    // Walks whole code points and not UTF-16 units, so a character beyond U+FFFF, such as an
    // emoji, is looked up and copied as one.
    std::string out;
    for (const char32_t c : QString::fromStdString(json).toUcs4()) {
        const QChar::Direction direction = QChar::direction(c);
        const bool reorders = c == 0x061C || c == 0x200E || c == 0x200F ||
                              (direction >= QChar::DirLRE && direction <= QChar::DirPDF) ||
                              (direction >= QChar::DirLRI && direction <= QChar::DirPDI);
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph || reorders)
            out += QString::asprintf("\\u%04x", static_cast<unsigned>(c)).toStdString();
        else
            out += QString::fromUcs4(&c, 1).toStdString();
    }
    return out;
}

// The dump as the tool wrote it before it streamed: each pair serialised by nlohmann-json, and
// since then with the characters that drive terminals escaped.
QByteArray previous_dump(const RecordSet& records) {
    using Json = nlohmann::ordered_json;
    // The ordered JSON type keeps the fields in the order they are added; the library's default
    // type would sort them by name, and the comparison with the tool would fail.
    std::string out = "[";
    bool first = true;
    for (const auto& [key, record] : records) {
        out += first ? "\n  " : ",\n  ";
        first = false;
        // Made an object at once, so that a record without fields gives {} and not null.
        Json object = Json::object();
        for (const auto& [name, value] : record) {
            if (const auto* i = std::get_if<std::int64_t>(&value))
                object[name] = *i;
            else if (const auto* s = std::get_if<std::string>(&value))
                object[name] = *s;
            else
                object[name] = nullptr;
        }
        out += with_hidden_controls_escaped(Json::array({key, object}).dump());
    }
    // With no records `first` is still true, and the result is "[]" and a newline, without an
    // empty line between the brackets.
    out += first ? "]\n" : "\n]\n";
    return QByteArray::fromStdString(out);
}

// Every byte that JSON escapes or might: each control character, DEL, quote, backslash,
// slash, text beyond ASCII, the C1 controls (CSI, OSC), the separators and the marks that
// reorder text.
std::string awkward_text() {
    // Added one by one because the first is NUL, which would end a plain C string at once.
    std::string s;
    for (int c = 0; c < 0x20; ++c)
        s.push_back(static_cast<char>(c));
    return s +
           "\x7F\"\\/ Zo\xC3\xAB \xE5\xB1\xB1 \xF0\x9F\x98\x80 \xE2\x80\xA8 \xE2\x80\xA9 \xC2\x80"
           "\xC2\x9B\xC2\x9D\xC2\x9F \xC2\xA0 \xE2\x80\xAE \xE2\x81\xA6 \xE2\x80\x8F \xD8\x9C";
}

} // namespace

// Lets a RecordSet be the type of a test data column, as addColumn and QFETCH need a type known to
// Qt's meta-type system.
Q_DECLARE_METATYPE(qm::RecordSet)

// The companion's two commands, run as a separate process.
class TestRecordsTool : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    // Key 4 has to come out before key 1: the order is that of the file, not of the numbers.
    void dump_prints_pairs_in_the_file_order() {
        QVERIFY(record_file::write_file(path("mixed.dat").toStdString(), mixed_rows(), nullptr));
        const ToolRun r = run_tool({"dump", path("mixed.dat")});
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.exit_code, 0);
        QCOMPARE(r.out, QByteArray(kMixedJson));
    }

    // The streaming dump writes what nlohmann-json wrote, byte for byte.
    void dump_equals_the_previous_writer_data() {
        QTest::addColumn<QByteArray>("file");
        auto file = [](const RecordSet& records) {
            return QByteArray::fromStdString(record_file::encode(records));
        };
        QTest::newRow("mixed values") << file(mixed_rows());
        QTest::newRow("1,200 realistic rows with gaps") << file(test::realistic_rows(1200, 3));
        RecordSet awkward;
        // Holds the smallest 64-bit integer, the awkward text as a field name as well as a value,
        // and a text of 70000 characters, which a writer working in pieces has to keep whole.
        awkward.set(0, {{"employee_id", std::numeric_limits<std::int64_t>::min()},
                        {awkward_text(), std::string(awkward_text())},
                        {"long", std::string(70000, 'q')},
                        {"empty", std::string()},
                        {"none", Value{}}});
        // With 0 before it and the largest 64-bit integer after it, the keys include a negative
        // one, reach the upper end of their range and are not in ascending order.
        awkward.set(-1, {});
        awkward.set(std::numeric_limits<std::int64_t>::max(),
                    {{"z", std::int64_t{0}}, {"\t", std::string("a\nb\rc")}});
        QTest::newRow("escapes, long and empty values, odd keys") << file(awkward);
        // One record under two keys, written by hand with a memo reference to it.
        QTest::newRow("a record shared by two keys")
            << QByteArray::fromStdString(test::hex("80 04 7D 94 28 4B 00 7D 94")
                                             .text("a")
                                             .text("x\"y")
                                             .hex("73 4B 01 68 01 75 2E")
                                             .str());
    }
    void dump_equals_the_previous_writer() {
        QFETCH(QByteArray, file);
        put(path("same.dat"), file);
        // The expected text is made from what the codec reads back from the same file, not from
        // the rows that went in. Both writers thus start from the same bytes, and a row written by
        // hand needs no RecordSet beside it.
        const auto read = record_file::read_file(path("same.dat").toStdString());
        QVERIFY2(read.records, read.reason.c_str());
        const ToolRun r = run_tool({"dump", path("same.dat")});
        QCOMPARE(r.exit_code, 0);
        QCOMPARE(r.out, previous_dump(*read.records));
    }

    void dump_of_an_empty_record_set() {
        QVERIFY(record_file::write_file(path("empty.dat").toStdString(), {}, nullptr));
        const ToolRun r = run_tool({"dump", path("empty.dat")});
        QCOMPARE(r.exit_code, 0);
        QCOMPARE(r.out, QByteArray("[]\n"));
    }

    void dump_of_an_unreadable_file_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no bytes") << QByteArray() << "the file is empty";
        // The position given is that of the byte that starts the version mark, not of the version
        // number after it.
        QTest::newRow("version 6") << QByteArray("\x80\x06}.") << "version 6 at byte 0 is above 5";
        // The literal is split because a hex escape takes in every hex digit that follows:
        // unsplit, \x04 and the c of "claunch" would be read as one escape. That c is 0x63, and
        // two bytes stand before it, hence byte 2.
        QTest::newRow("0x63") << QByteArray("\x80\x04"
                                            "claunch\n")
                              << "unknown opcode 0x63 at byte 2";
    }
    void dump_of_an_unreadable_file() {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        put(path("bad.dat"), content);
        const ToolRun r = run_tool({"dump", path("bad.dat")});
        QCOMPARE(r.exit_code, 1);
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(QString::fromUtf8(r.err), "quillmere-records: unreadable: " + reason + "\n");
    }

    // A missing file is reported under the same "unreadable" heading and status as a damaged one,
    // with the path and the system's own reason.
    void dump_of_a_missing_file() {
        const ToolRun r = run_tool({"dump", path("none.dat")});
        QCOMPARE(r.exit_code, 1);
        QCOMPARE(QString::fromUtf8(r.err), "quillmere-records: unreadable: cannot open " +
                                               path("none.dat") + ": No such file or directory\n");
    }

    // The file has to equal what the codec makes of the same records in this process, so a changed
    // key order, a lost null or a narrowed integer would show.
    void write_makes_the_writer_s_bytes() {
        const ToolRun r = run_tool({"write", path("w.dat")}, kMixedJson);
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.exit_code, 0);
        QCOMPARE(bytes_of(path("w.dat")).toStdString(), record_file::encode(mixed_rows()));
    }

    // A field named twice keeps its first place and its last value, as a record file would.
    void write_replaces_repeated_names_in_place() {
        // Key 0 comes twice. Its second record replaces the first one whole, so a and b are gone,
        // yet it keeps the first place, ahead of key 5.
        const ToolRun r =
            run_tool({"write", path("dup.dat")},
                     R"([[0, {"a": 1, "b": 2, "a": "three"}], [5, {}], [0, {"c": null}]])");
        QCOMPARE(r.exit_code, 0);
        const auto read = record_file::read_file(path("dup.dat").toStdString());
        QVERIFY(read.records);
        QCOMPARE(*read.records, (RecordSet{{0, {{"c", Value{}}}}, {5, {}}}));
        // A second run, because in the first the record with the repeated name is itself replaced.
        // Here a takes the value "three" and still stands before b.
        const ToolRun again =
            run_tool({"write", path("dup2.dat")}, R"([[0, {"a": 1, "b": 2, "a": "three"}]])");
        QCOMPARE(again.exit_code, 0);
        QCOMPARE(*record_file::read_file(path("dup2.dat").toStdString()).records,
                 (RecordSet{{0, {{"a", std::string("three")}, {"b", std::int64_t{2}}}}}));
    }

    void dump_then_write_gives_the_same_file_data() {
        QTest::addColumn<RecordSet>("rows");
        QTest::newRow("1,200 realistic rows") << test::realistic_rows(1200);
        RecordSet awkward;
        awkward.set(0, {{awkward_text(), std::string(awkward_text())}});
        QTest::newRow("every character that is escaped") << awkward;
    }
    // The rows go from file to JSON to file again, and the two files have to be equal byte for
    // byte. A character escaped wrongly or a field moved on either leg would make them differ.
    void dump_then_write_gives_the_same_file() {
        QFETCH(RecordSet, rows);
        QVERIFY(record_file::write_file(path("a.dat").toStdString(), rows, nullptr));
        const ToolRun dumped = run_tool({"dump", path("a.dat")});
        QCOMPARE(dumped.exit_code, 0);
        const ToolRun written = run_tool({"write", path("b.dat")}, dumped.out);
        QCOMPARE(written.exit_code, 0);
        QCOMPARE(bytes_of(path("b.dat")), bytes_of(path("a.dat")));
    }

    void write_refuses_what_is_not_a_record_set_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("message");
        // Elements are counted from 0 in these messages, so in the row of the triple, element 1 is
        // the second pair; the first is valid and passes.
        const QString shape = "quillmere-records: standard input is not a record set: ";
        QTest::newRow("an object") << QByteArray(R"({"0": {}})")
                                   << shape + "the JSON is not an array of [key, record] pairs";
        QTest::newRow("a bare record")
            << QByteArray(R"([{"a": 1}])") << shape + "element 0 is not a [key, record] pair";
        QTest::newRow("a triple") << QByteArray(R"([[0, {}], [1, {}, 2]])")
                                  << shape + "element 1 is not a [key, record] pair";
        QTest::newRow("a text key") << QByteArray(R"([["0", {}]])")
                                    << shape + "the key of element 0 is not an integer of at most "
                                               "64 bits";
        QTest::newRow("a fractional key") << QByteArray(R"([[1.5, {}]])")
                                          << shape + "the key of element 0 is not an integer of at "
                                                     "most 64 bits";
        // One above the largest signed 64-bit integer, 9223372036854775807. Merely cast to that
        // type it would turn into a negative key, so it has to be refused.
        QTest::newRow("a key of 2^63") << QByteArray(R"([[9223372036854775808, {}]])")
                                       << shape + "the key of element 0 is not an integer of at "
                                                  "most 64 bits";
        QTest::newRow("a record that is an array")
            << QByteArray(R"([[0, [1, 2]]])")
            << shape + "the record of element 0 is not a JSON object";
        QTest::newRow("a true value")
            << QByteArray(R"([[0, {"ok": true}]])")
            << shape + "the field \"ok\" of element 0 is not null, an integer of at most 64 bits "
                       "or a text";
        QTest::newRow("a nested object")
            << QByteArray(R"([[0, {"a": 1}], [1, {"sub": {}}]])")
            << shape + "the field \"sub\" of element 1 is not null, an integer of at most 64 bits "
                       "or a text";
        // 2.0 is a whole number, but it is written as a fraction: the form decides, and the value
        // is not quietly turned into the integer 2.
        QTest::newRow("a fractional value")
            << QByteArray(R"([[0, {"n": 2.0}]])")
            << shape + "the field \"n\" of element 0 is not null, an integer of at most 64 bits "
                       "or a text";
    }
    void write_refuses_what_is_not_a_record_set() {
        QFETCH(QByteArray, input);
        QFETCH(QString, message);
        // The target exists beforehand, so the last comparison can show that a refused input
        // leaves it untouched, neither emptied nor partly written.
        put(path("keep.dat"), "old content");
        const ToolRun r = run_tool({"write", path("keep.dat")}, input);
        QCOMPARE(r.exit_code, 1);
        QCOMPARE(QString::fromUtf8(r.err), message + "\n");
        QCOMPARE(bytes_of(path("keep.dat")), QByteArray("old content"));
    }

    void write_refuses_bad_json_and_creates_nothing_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("cut short") << QByteArray(R"([[0, {"a": )");
        // 0xC3 starts a two-byte character, whose second byte must lie between 0x80 and 0xBF; 0x28
        // does not.
        QTest::newRow("invalid UTF-8") << QByteArray("[[0, {\"a\": \"\xC3\x28\"}]]");
    }
    void write_refuses_bad_json_and_creates_nothing() {
        QFETCH(QByteArray, input);
        const ToolRun r = run_tool({"write", path("never.dat")}, input);
        QCOMPARE(r.exit_code, 1);
        // Only the start is fixed; what follows the colon is the detail of each error and is left
        // open.
        QVERIFY2(r.err.startsWith("quillmere-records: standard input is not valid JSON: "),
                 r.err.constData());
        // No row may create the file, so one left by an earlier row would be a failure as well,
        // and nothing is removed in between.
        QVERIFY(!QFile::exists(path("never.dat")));
    }

    void write_reports_a_file_it_cannot_write() {
        // "[]" is a valid, empty record set, so the only thing that can fail here is opening the
        // target in a folder that does not exist.
        const ToolRun r = run_tool({"write", path("no/such/folder.dat")}, "[]");
        QCOMPARE(r.exit_code, 1);
        QCOMPARE(QString::fromUtf8(r.err), "quillmere-records: cannot open " +
                                               path("no/such/folder.dat") +
                                               ": No such file or directory\n");
    }
};

QTEST_APPLESS_MAIN(TestRecordsTool)
#include "test_records_tool.moc"
