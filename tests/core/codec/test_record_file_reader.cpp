// The record-file reader: what it accepts beyond the writer's own streams, every kind of
// unreadable input with its reason, hostile inputs, and round trips through the writer.

#include "core/codec/record_file.h"
#include "core/codec/record_file_input.h"
#include "support/core/record_set_file.h"
#include "support/literal_record_file.h"
#include "support/realistic_rows.h"
#include "support/record_file_bytes.h"

#include <QTemporaryDir>
#include <QtTest>

#include <limits>

using namespace qm;
using qm::test::Bytes;
using qm::test::hex;

Q_DECLARE_METATYPE(qm::RecordSet)
Q_DECLARE_METATYPE(std::string)

namespace {

RecordSet one_row() {
    RecordSet rows;
    rows.set(0, {{"employee_id", std::int64_t{7}},
                 {"employee_name", std::string("Ann")},
                 {"skills", Value{}}});
    return rows;
}

// one_row() written with 0x71 / 0x72 stores and without frames.
std::string one_row_with_explicit_stores() {
    return hex("80 04 7D 71 00 4B 00 7D 72")
        .le(1, 4)
        .hex("28 8C 0B")
        .raw("employee_id")
        .hex("71 05 4B 07")
        .hex("8C 0D")
        .raw("employee_name")
        .hex("71 06")
        .hex("8C 03")
        .raw("Ann")
        .hex("94")
        .hex("8C 06")
        .raw("skills")
        .hex("94 4E 75 73 2E")
        .str();
}

// Fails the test when the reader and the literal reading of the format part on the bytes.
#define QM_VERIFY_AS_THE_FORMAT_READS(bytes)                                                       \
    do {                                                                                           \
        const auto disagreement = test::reading_disagreement(bytes);                               \
        QVERIFY2(!disagreement, disagreement.value_or("").c_str());                                \
    } while (false)

// The bytes as a file in a folder of the test's own, read through windows of several sizes,
// the smallest a byte, so that every opcode and argument stands across a window's edge once:
// each read gives what decoding the bytes in memory gives, rows or reason.
std::optional<std::string> read_differs_through_windows(const std::string& bytes) {
    static QTemporaryDir dir;
    const std::string path = dir.filePath("input.dat").toStdString();
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()))
        return "cannot write " + path;
    file.close();
    const auto in_memory = record_file::decode_rows(bytes);
    for (const std::size_t window : {1, 2, 3, 5, 9, 64, 1 << 20}) {
        const auto read = record_file::detail::read_rows(path, window);
        const std::string with = " with a window of " + std::to_string(window) + " bytes";
        if (read.reason != in_memory.reason)
            return "the read says \"" + read.reason + "\"" + with + ", decoding \"" +
                   in_memory.reason + "\"";
        if (read.rows.has_value() != in_memory.rows.has_value() ||
            (read.rows && !(*read.rows == *in_memory.rows)))
            return "the read gives other rows" + with;
    }
    return std::nullopt;
}

#define QM_VERIFY_READ_THROUGH_WINDOWS(bytes)                                                      \
    do {                                                                                           \
        const auto difference = read_differs_through_windows(bytes);                               \
        QVERIFY2(!difference, difference.value_or("").c_str());                                    \
    } while (false)

std::string stream_of(const RecordSet& rows) {
    return record_file::encode(rows);
}

// A map of n rows that all refer to the same record, which holds one text of `text_bytes`.
std::string shared_record_stream(std::size_t rows, std::size_t text_bytes) {
    Bytes b = hex("80 04 7D 94 4B 00 7D 94 8C 06").raw("skills").hex("94 58");
    b.le(text_bytes, 4).raw(std::string(text_bytes, 'x')).hex("94 73 73");
    for (std::size_t i = 1; i < rows; ++i)
        b.hex("8A 04").le(i, 4).hex("68 01 73");
    return b.hex("2E").str();
}

} // namespace

// What the reader accepts, what it refuses and why, and round trips.
class TestRecordFileReader : public QObject {
    Q_OBJECT

private slots:
    void accepted_inputs_data() {
        QTest::addColumn<std::string>("bytes");
        QTest::addColumn<RecordSet>("expected");
        const RecordSet rows = one_row();
        const std::string s = stream_of(rows);

        QTest::newRow("the writer's stream") << s << rows;
        QTest::newRow("two streams give the first")
            << s + stream_of(test::realistic_rows(2)) << rows;
        QTest::newRow("a stream, then a lone header") << s + hex("80 04").str() << rows;
        QTest::newRow("a stream, then an incomplete one")
            << s + hex("80 04 7D 94 28").str() << rows;
        QTest::newRow("a later stream's object is not checked")
            << s + hex("80 04 4B 01 2E").str() << rows;
        QTest::newRow("explicit stores without frames") << one_row_with_explicit_stores() << rows;
        // 0x94 stores under the number of indices that hold an entry: after the store at 5,
        // four implicit stores take 1 to 4, and the next two both take 5 again.
        QTest::newRow("implicit stores after an explicit one beyond the dense indices")
            << hex("80 04 7D 72 05 00 00 00 7D 94 7D 94 7D 94 7D 94 7D 94 7D 4B 00 7D 73 94 68 05 "
                   "2E")
                   .str()
            << RecordSet{{0, {}}};
        QTest::newRow("an implicit store fills the first free index, not a gap")
            << hex("80 04 7D 71 02 7D 94 4B 00 7D 73 68 01 2E").str() << RecordSet{{0, {}}};
        QTest::newRow("a store at an index already set replaces it, counted once")
            << hex("80 04 7D 94 4E 71 00 7D 94 4B 01 7D 73 68 01 2E").str() << RecordSet{{1, {}}};
        for (int version = 0; version <= 5; ++version)
            QTest::addRow("version %d", version)
                << hex("80").le(static_cast<unsigned>(version), 1).hex("7D 2E").str()
                << RecordSet{};
        QTest::newRow("no header at all") << hex("7D 2E").str() << RecordSet{};
        QTest::newRow("an empty frame, opcodes inside and outside frames")
            << hex("80 04").frame({}).frame(hex("7D 94 4B 00")).hex("7D 94 73 2E").str()
            << RecordSet{{0, {}}};
        // The memo store that follows a text is looked for within the text's frame only: here
        // it stands outside, after the frame, and a frame follows it.
        QTest::newRow("a text that ends its frame, its store outside")
            << hex("80 04")
                   .frame(hex("7D 94 4B 00 7D 94").text("a").hex("8C 01 62"))
                   .hex("94")
                   .frame(hex("73 73 2E"))
                   .str()
            << RecordSet{{0, {{"a", std::string("b")}}}};
        QTest::newRow("0x8A of nine bytes that fit") << hex("80 04 7D 8A 09 FF FF FF FF FF FF FF "
                                                            "FF FF 7D 73 2E")
                                                            .str()
                                                     << RecordSet{{-1, {}}};
        QTest::newRow("0x8A of no bytes is zero")
            << hex("80 04 7D 8A 00 7D 73 2E").str() << RecordSet{{0, {}}};
        QTest::newRow("0x4A is signed, 0x4D is not")
            << hex("80 04 7D 28 4A FE FF FF FF 7D 4D FE FF 7D 75 2E").str()
            << RecordSet{{-2, {}}, {65534, {}}};

        // Setting a key again replaces the value where the key first stood.
        QTest::newRow("a row key set twice")
            << hex("80 04 7D 28 4B 00 7D 4B 01 7D 4B 00 7D").text("a").hex("4E 73 75 2E").str()
            << RecordSet{{0, {{"a", Value{}}}}, {1, {}}};
        QTest::newRow("a field set twice")
            << hex("80 04 7D 4B 00 7D 28")
                   .text("a")
                   .hex("4B 01")
                   .text("b")
                   .hex("4B 02")
                   .text("a")
                   .hex("4B 03 75 73 2E")
                   .str()
            << RecordSet{{0, {{"a", std::int64_t{3}}, {"b", std::int64_t{2}}}}};

        // A memo reference shares the record: a field added through one reference after the
        // record was placed shows in every row that refers to it.
        QTest::newRow("one record under two keys, changed afterwards")
            << hex("80 04 7D 94 4B 00 7D 94")
                   .text("a")
                   .hex("4E 73 73 4B 01 68 01")
                   .text("b")
                   .hex("4B 05 73 73 2E")
                   .str()
            << RecordSet{{0, {{"a", Value{}}, {"b", std::int64_t{5}}}},
                         {1, {{"a", Value{}}, {"b", std::int64_t{5}}}}};
        // A value that does not belong in a record, replaced before the end, leaves a record.
        QTest::newRow("a map value replaced by a text")
            << hex("80 04 7D 4B 00 7D 28")
                   .text("a")
                   .hex("7D")
                   .text("a")
                   .text("ok")
                   .hex("75 73 2E")
                   .str()
            << RecordSet{{0, {{"a", std::string("ok")}}}};
        {
            Bytes wide = hex("80 04 7D 4B 00 7D 28");
            EmployeeRecord record;
            for (int i = 0; i < 20; ++i) {
                const std::string name = "f" + std::to_string(i);
                wide.text(name).le(0x4B, 1).le(static_cast<unsigned>(i), 1);
                record.set(name, std::int64_t{i == 3 ? 99 : i});
            }
            wide.text("f3").hex("4B 63 75 73 2E");
            QTest::newRow("a record of twenty fields with one set twice")
                << wide.str() << RecordSet{{0, record}};
        }
    }
    void accepted_inputs() {
        QFETCH(std::string, bytes);
        QFETCH(RecordSet, expected);
        const auto result = record_file::decode(bytes);
        QVERIFY2(result.records, result.reason.c_str());
        QCOMPARE(*result.records, expected);
        QM_VERIFY_AS_THE_FORMAT_READS(bytes);
        QM_VERIFY_READ_THROUGH_WINDOWS(bytes);
    }

    void unreadable_inputs_data() {
        QTest::addColumn<std::string>("bytes");
        QTest::addColumn<QString>("reason");
        const std::string s = stream_of(one_row());
        const QString end = QString::number(s.size());

        QTest::newRow("no bytes") << std::string() << "the file is empty";
        QTest::newRow("a lone header") << hex("80 04").str() << "no stream in the file is complete";
        QTest::newRow("a stream without its end")
            << hex("80 04 7D 94").str() << "no stream in the file is complete";
        QTest::newRow("a stream, then a lone 0x95")
            << s + hex("95").str() << "the file ends inside opcode 0x95 at byte " + end;
        QTest::newRow("a stream, then an unknown opcode")
            << s + hex("80 04 63").str()
            << "unknown opcode 0x63 at byte " + QString::number(s.size() + 2);
        QTest::newRow("a reference to an unset memo index")
            << hex("80 04 7D 94 68 05 2E").str() << "memo index 5 at byte 4 is not set";
        QTest::newRow("a long reference to an unset memo index")
            << hex("80 04 7D 71 07 6A 06 00 00 00 2E").str() << "memo index 6 at byte 5 is not set";
        QTest::newRow("0x75 without a mark")
            << hex("80 04 7D 94 75").str() << "0x75 at byte 4 has no mark";
        QTest::newRow("an odd number of items") << hex("80 04 7D 94 28 4B 00 75").str()
                                                << "0x75 at byte 7 has an odd number of items "
                                                   "above its mark";
        QTest::newRow("0x73 into an integer")
            << hex("80 04 4B 00 4B 01 4B 02 73").str()
            << "opcode 0x73 at byte 8 puts items into something that is not a map";
        QTest::newRow("0x75 into a text")
            << hex("80 04").text("a").hex("28 4B 01 4B 02 75").str()
            << "opcode 0x75 at byte 11 puts items into something that is not a map";
        QTest::newRow("0x73 short of items")
            << hex("80 04 7D 94 4B 00 73").str()
            << "opcode 0x73 at byte 6 needs more items than the stack holds";
        QTest::newRow("items below a mark are out of reach")
            << hex("80 04 7D 28 4B 00 4B 01 73").str()
            << "opcode 0x73 at byte 8 needs more items than the stack holds";
        QTest::newRow("0x75 with nothing below its mark")
            << hex("80 04 28 4B 00 4B 01 75").str()
            << "opcode 0x75 at byte 7 needs more items than the stack holds";
        QTest::newRow("0x2E on an empty stack")
            << hex("80 04 2E").str()
            << "opcode 0x2E at byte 2 needs more items than the stack holds";
        QTest::newRow("0x94 on an empty stack")
            << hex("80 04 94").str()
            << "opcode 0x94 at byte 2 needs more items than the stack holds";
        QTest::newRow("a map as a key")
            << hex("80 04 7D 7D 4B 00 73").str() << "opcode 0x73 at byte 6 uses a map as a key";
        QTest::newRow("a broken UTF-8 sequence")
            << hex("80 04 8C 02 C3 28").str() << "the text at byte 2 is not valid UTF-8";
        QTest::newRow("an overlong UTF-8 form")
            << hex("80 04 58 02 00 00 00 C0 80").str() << "the text at byte 2 is not valid UTF-8";
        QTest::newRow("a UTF-8 surrogate")
            << hex("80 04 8C 03 ED A0 80").str() << "the text at byte 2 is not valid UTF-8";
        QTest::newRow("a code point above U+10FFFF")
            << hex("80 04 8C 04 F4 90 80 80").str() << "the text at byte 2 is not valid UTF-8";
        QTest::newRow("a UTF-8 sequence cut by the text's end")
            << hex("80 04 8C 09 61 61 61 61 61 61 61 61 E2 2E").str()
            << "the text at byte 2 is not valid UTF-8";
        QTest::newRow("version 6") << hex("80 06 7D 2E").str() << "version 6 at byte 0 is above 5";
        QTest::newRow("an object that is not a map")
            << hex("80 04 4B 01 2E").str() << "the file's object is not a map";
        QTest::newRow("a map of texts") << hex("80 04 7D").text("a").text("b").hex("73 2E").str()
                                        << "the file's map has a key that is not an integer";
        QTest::newRow("a text key for a record")
            << hex("80 04 7D").text("a").hex("7D 73 2E").str()
            << "the file's map has a key that is not an integer";
        QTest::newRow("a row that is not a map")
            << hex("80 04 7D 4B 00 4B 05 73 2E").str() << "the value under key 0 is not a map";
        QTest::newRow("a field named by an integer")
            << hex("80 04 7D 4B 09 7D 4B 01 4B 02 73 73 2E").str()
            << "the record under key 9 has a field name that is not a text";
        QTest::newRow("a field holding a map")
            << hex("80 04 7D 4B 00 7D").text("a").hex("7D 73 73 2E").str()
            << "the record under key 0 has a field whose value is a map";
        QTest::newRow("an integer beyond 64 bits")
            << hex("80 04 8A 09 00 00 00 00 00 00 00 80 00").str()
            << "the integer at byte 2 does not fit in 64 bits";
        QTest::newRow("2^64 - 1") << hex("80 04 8A 09 FF FF FF FF FF FF FF FF 00").str()
                                  << "the integer at byte 2 does not fit in 64 bits";
        QTest::newRow("a 0x58 length beyond the file")
            << hex("80 04 58 FF FF FF FF 61").str()
            << "the text at byte 2 declares 4294967295 bytes but only 1 are left";
        QTest::newRow("a 0x8C length beyond the file") << hex("80 04 8C 05 61 62").str()
                                                       << "the text at byte 2 declares 5 bytes "
                                                          "but only 2 are left";
        QTest::newRow("a frame length beyond the file")
            << hex("80 04 95 FF FF FF FF FF FF FF 7F 7D").str()
            << "the frame at byte 2 declares 9223372036854775807 bytes but only 1 are left";
        QTest::newRow("a frame cut short")
            << s.substr(0, s.size() - 1)
            << "the frame at byte 2 declares " + QString::number(s.size() - 11) +
                   " bytes but only " + QString::number(s.size() - 12) + " are left";
        QTest::newRow("the file ends inside arguments") << hex("80 04 7D 4A 01 02").str()
                                                        << "the file ends inside opcode 0x4A at "
                                                           "byte 3";
        QTest::newRow("a frame inside a frame")
            << hex("80 04").frame(hex("7D").frame(hex("2E"))).str()
            << "a frame begins at byte 12 inside another frame";
        QTest::newRow("arguments across a frame's end")
            << hex("80 04").frame(hex("7D 4A 01")).hex("02 03 04 7D 73 2E").str()
            << "opcode 0x4A at byte 12 runs past the end of its frame";
        QTest::newRow("a text across a frame's end")
            << hex("80 04").frame(hex("8C 03 61")).hex("62 63 2E").str()
            << "the text at byte 11 runs past the end of its frame";
    }
    void unreadable_inputs() {
        QFETCH(std::string, bytes);
        QFETCH(QString, reason);
        const auto result = record_file::decode(bytes);
        QVERIFY(!result.records);
        QCOMPARE(QString::fromStdString(result.reason), reason);
        QM_VERIFY_AS_THE_FORMAT_READS(bytes);
        QM_VERIFY_READ_THROUGH_WINDOWS(bytes);
    }

    // Every class of UTF-8 sequence, each in several places: as a whole text, after eight
    // ASCII bytes, before an ASCII byte, at the end of a 0x58 text, and as the last bytes of
    // the file. A text's 0x94 follows it and looks like a continuation byte, so a sequence cut
    // by the text's end is not completed by it.
    void utf8_sequences_data() {
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<bool>("valid");
        const auto row = [](const char* name, const char* sequence, bool valid) {
            QTest::newRow(name) << QString(sequence) << valid;
        };
        row("1 byte: U+0000", "00", true);
        row("1 byte: U+007F", "7F", true);
        row("2 bytes: U+0080", "C2 80", true);
        row("2 bytes: U+07FF", "DF BF", true);
        row("3 bytes: U+0800", "E0 A0 80", true);
        row("3 bytes: U+0FFF", "E0 BF BF", true);
        row("3 bytes: U+1000", "E1 80 80", true);
        row("3 bytes: U+CFFF", "EC BF BF", true);
        row("3 bytes: U+D000", "ED 80 80", true);
        row("3 bytes: U+D7FF, below the surrogates", "ED 9F BF", true);
        row("3 bytes: U+E000, above the surrogates", "EE 80 80", true);
        row("3 bytes: U+FFFF", "EF BF BF", true);
        row("4 bytes: U+10000", "F0 90 80 80", true);
        row("4 bytes: U+3FFFF", "F0 BF BF BF", true);
        row("4 bytes: U+40000", "F1 80 80 80", true);
        row("4 bytes: U+FFFFF", "F3 BF BF BF", true);
        row("4 bytes: U+100000", "F4 80 80 80", true);
        row("4 bytes: U+10FFFF", "F4 8F BF BF", true);

        row("overlong 2 bytes: lead C0", "C0 80", false);
        row("overlong 2 bytes: lead C1", "C1 BF", false);
        row("overlong 3 bytes: E0 80", "E0 80 80", false);
        row("overlong 3 bytes: E0 9F", "E0 9F BF", false);
        row("overlong 4 bytes: F0 80", "F0 80 80 80", false);
        row("overlong 4 bytes: F0 8F", "F0 8F BF BF", false);
        row("surrogate U+D800", "ED A0 80", false);
        row("surrogate U+DFFF", "ED BF BF", false);
        row("above U+10FFFF: F4 90", "F4 90 80 80", false);
        row("above U+10FFFF: F4 BF", "F4 BF BF BF", false);
        row("lead F5", "F5 80 80 80", false);
        row("lead F6", "F6 80 80 80", false);
        row("lead F7", "F7 BF BF BF", false);
        row("lead F8", "F8 88 80 80 80", false);
        row("lead FB", "FB BF BF BF BF", false);
        row("lead FC", "FC 84 80 80 80 80", false);
        row("lead FD", "FD BF BF BF BF BF", false);
        row("lead FE", "FE 80", false);
        row("lead FF", "FF 80", false);
        row("a lone continuation byte 80", "80", false);
        row("a lone continuation byte BF", "BF", false);

        row("cut: 2 bytes, lead C2 alone", "C2", false);
        row("cut: 2 bytes, lead DF alone", "DF", false);
        row("cut: 3 bytes, lead E0 alone", "E0", false);
        row("cut: 3 bytes after E0 A0", "E0 A0", false);
        row("cut: 3 bytes after E1 80", "E1 80", false);
        row("cut: 3 bytes after ED 9F", "ED 9F", false);
        row("cut: 3 bytes after EF BF", "EF BF", false);
        row("cut: 4 bytes, lead F0 alone", "F0", false);
        row("cut: 4 bytes after F0 90", "F0 90", false);
        row("cut: 4 bytes after F0 90 80", "F0 90 80", false);
        row("cut: 4 bytes after F1 80 80", "F1 80 80", false);
        row("cut: 4 bytes after F4 8F BF", "F4 8F BF", false);

        row("2 bytes, second not a continuation: 7F", "C2 7F", false);
        row("2 bytes, second not a continuation: C0", "DF C0", false);
        row("3 bytes E0, second 7F", "E0 7F 80", false);
        row("3 bytes E0, second C0", "E0 C0 80", false);
        row("3 bytes E1, second 7F", "E1 7F 80", false);
        row("3 bytes E1, second C0", "E1 C0 80", false);
        row("3 bytes ED, second 7F", "ED 7F 80", false);
        row("3 bytes ED, second C0", "ED C0 80", false);
        row("3 bytes EE, second 7F", "EE 7F 80", false);
        row("3 bytes E0, third 7F", "E0 A0 7F", false);
        row("3 bytes E1, third C0", "E1 80 C0", false);
        row("3 bytes ED, third 7F", "ED 80 7F", false);
        row("3 bytes EF, third C0", "EF BF C0", false);
        row("4 bytes F0, second 7F", "F0 7F 80 80", false);
        row("4 bytes F0, second C0", "F0 C0 80 80", false);
        row("4 bytes F1, second 7F", "F1 7F 80 80", false);
        row("4 bytes F1, second C0", "F1 C0 80 80", false);
        row("4 bytes F4, second 7F", "F4 7F 80 80", false);
        row("4 bytes F0, third 7F", "F0 90 7F 80", false);
        row("4 bytes F1, third C0", "F1 80 C0 80", false);
        row("4 bytes F4, third 7F", "F4 80 7F 80", false);
        row("4 bytes F0, fourth 7F", "F0 90 80 7F", false);
        row("4 bytes F1, fourth C0", "F1 80 80 C0", false);
        row("4 bytes F4, fourth 7F", "F4 8F BF 7F", false);
    }
    void utf8_sequences() {
        QFETCH(QString, sequence);
        QFETCH(bool, valid);
        const std::string seq = hex(sequence.toStdString()).str();
        // {0: {"s": text}}, the text's 0x8C at byte 10.
        auto in_a_record = [](const std::string& text, bool long_form) {
            Bytes b = hex("80 04 7D 4B 00 7D").text("s");
            if (long_form)
                b.hex("58").le(text.size(), 4);
            else
                b.hex("8C").le(text.size(), 1);
            return b.raw(text).hex("94 73 73 2E").str();
        };
        for (const auto& [text, long_form] :
             {std::pair{seq, false}, std::pair{"abcdefgh" + seq, false},
              std::pair{seq + "z", false}, std::pair{"abcdefghijk" + seq, true}}) {
            const std::string bytes = in_a_record(text, long_form);
            const auto result = record_file::decode(bytes);
            if (valid) {
                QVERIFY2(result.records, result.reason.c_str());
                QCOMPARE(*result.records, (RecordSet{{0, {{"s", text}}}}));
            } else {
                QVERIFY2(!result.records, test::to_hex(text).c_str());
                QCOMPARE(result.reason, std::string("the text at byte 10 is not valid UTF-8"));
            }
            QM_VERIFY_AS_THE_FORMAT_READS(bytes);
        }
        // The text's bytes end the file: the stream is never complete, but the text is checked
        // first.
        const std::string at_the_end = hex("80 04 8C").le(seq.size(), 1).raw(seq).str();
        QCOMPARE(record_file::decode(at_the_end).reason,
                 std::string(valid ? "no stream in the file is complete"
                                   : "the text at byte 2 is not valid UTF-8"));
        QM_VERIFY_AS_THE_FORMAT_READS(at_the_end);
    }

    // An opcode outside the record-file table is refused where it stands, before any argument
    // bytes that follow it.
    void refused_opcodes_data() {
        QTest::addColumn<std::string>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("0x63") << hex("80 04 63").raw("launch\n").str()
                              << "unknown opcode 0x63 at byte 2";
        QTest::newRow("0x52") << hex("80 04 7D 52 2E").str() << "unknown opcode 0x52 at byte 3";
        QTest::newRow("0x00") << hex("80 04 7D 00 2E").str() << "unknown opcode 0x00 at byte 3";
        QTest::newRow("0x81") << hex("80 04 7D 81 2E").str() << "unknown opcode 0x81 at byte 3";
        QTest::newRow("0x93") << hex("80 04 7D 93 2E").str() << "unknown opcode 0x93 at byte 3";
        QTest::newRow("0xFF") << hex("80 04 7D FF 2E").str() << "unknown opcode 0xFF at byte 3";
    }
    void refused_opcodes() { unreadable_inputs(); }

    // Every memo reference becomes a copy in the RecordSet; a small file that refers to a large
    // text many times is refused before it can take the memory its copies would need.
    void references_cannot_multiply_memory() {
        const std::string bytes = shared_record_stream(5000, 1 << 20);
        const auto result = record_file::decode(bytes);
        QVERIFY(!result.records);
        const std::size_t budget = (std::size_t{32} << 20) + 64 * bytes.size();
        QCOMPARE(result.reason, "the records would take more than " + std::to_string(budget) +
                                    " bytes of memory, too many for a file of this size");
        // Within the limit the same shape reads, every row its own equal copy.
        const auto small = record_file::decode(shared_record_stream(50, 1000));
        QVERIFY2(small.records, small.reason.c_str());
        QCOMPARE(small.records->size(), std::size_t{50});
        QCOMPARE(*small.records->find(49), small.records->front().second);
    }

    // No recursion: a million open marks or nested maps are only items on explicit stacks.
    void deep_structures_do_not_recurse() {
        const std::string marks = hex("80 04").raw(std::string(1000000, '\x28')).hex("7D 2E").str();
        auto result = record_file::decode(marks);
        QVERIFY2(result.records, result.reason.c_str());
        QVERIFY(result.records->empty());

        Bytes nested = hex("80 04 7D");
        for (int i = 0; i < 300000; ++i)
            nested.hex("4B 00 7D");
        for (int i = 0; i < 300000; ++i)
            nested.hex("73");
        result = record_file::decode(nested.hex("2E").str());
        QVERIFY(!result.records);
        QCOMPARE(QString::fromStdString(result.reason),
                 "the record under key 0 has a field name that is not a text");
    }

    void round_trips_data() {
        QTest::addColumn<RecordSet>("rows");
        QTest::newRow("empty") << RecordSet{};
        QTest::newRow("non-ASCII text")
            << RecordSet{{0,
                          {{"employee_name", std::string("Zo\xC3\xAB \xE5\xB1\xB1\xE7\x94\xB0")},
                           {"skills", std::string("\xF0\x9F\x98\x80 \xC3\xBF\xC4\x81")}}}};
        QTest::newRow("empty values and empty texts")
            << RecordSet{{0, {{"a", Value{}}, {"b", std::string()}}},
                         {1, {{"a", std::string()}, {"b", Value{}}}},
                         {2, {}}};
        QTest::newRow("negative and large integers") << RecordSet{
            {std::numeric_limits<std::int64_t>::min(),
             {{"employee_id", std::numeric_limits<std::int64_t>::max()}}},
            {-1, {{"employee_id", std::int64_t{-2147483649}}}},
            {std::numeric_limits<std::int64_t>::max(), {{"employee_id", std::int64_t{1} << 40}}}};
        QTest::newRow("keys out of order") << RecordSet{{5, {}}, {3, {}}, {700, {}}, {-4, {}}};
        QTest::newRow("long texts and a long field name")
            << RecordSet{{0,
                          {{std::string(300, 'n'), std::string(70000, 'v')},
                           {"skills", std::string(65535, 'w')}}},
                         {1, {{std::string(300, 'n'), std::string(65536, 'x')}}}};
        QTest::newRow("1,001 realistic rows") << test::realistic_rows(1001);
        QTest::newRow("3,000 realistic rows across frames") << test::realistic_rows(3000);
    }
    void round_trips() {
        QFETCH(RecordSet, rows);
        const std::string bytes = record_file::encode(rows);
        const auto result = record_file::decode(bytes);
        QVERIFY2(result.records, result.reason.c_str());
        QCOMPARE(*result.records, rows);
        QCOMPARE(record_file::encode(*result.records), bytes);
        QM_VERIFY_AS_THE_FORMAT_READS(bytes);
        QM_VERIFY_READ_THROUGH_WINDOWS(bytes);
    }

    // Streams that store in the memo and refer to it at every turn, at random, read as the
    // literal reading of the format reads them, readable or not.
    void random_memo_heavy_streams_read_as_the_format_says() {
        std::size_t readable = 0;
        constexpr std::uint64_t kStreams = 4000;
        for (std::uint64_t seed = 0; seed < kStreams; ++seed) {
            const std::string bytes = test::memo_heavy_stream(seed);
            const auto disagreement = test::reading_disagreement(bytes);
            QVERIFY2(!disagreement, ("stream " + std::to_string(seed) + " [" + test::to_hex(bytes) +
                                     "]: " + disagreement.value_or(""))
                                        .c_str());
            readable += record_file::decode(bytes).records.has_value();
        }
        // Both outcomes are well represented, so that neither side is compared on one alone.
        QVERIFY2(readable > kStreams / 4 && readable < kStreams * 3 / 4,
                 std::to_string(readable).c_str());
    }

    // Files larger than the reader's window of a megabyte, and texts larger than it, read as
    // their bytes decode; the window's room counts against the budget.
    void files_beyond_the_window_read_as_their_bytes_data() {
        QTest::addColumn<RecordSet>("rows");
        QTest::newRow("10,000 realistic rows") << test::realistic_rows(10000);
        RecordSet long_texts = test::realistic_rows(3);
        long_texts.find(0)->set("skills", std::string(3 << 20, 'a'));
        long_texts.find(1)->set("skills", std::string(5 << 20, 'b'));
        long_texts.find(2)->set("skills", std::string(1 << 20, 'c'));
        QTest::newRow("texts of 3, 5 and 1 MiB") << long_texts;
    }
    void files_beyond_the_window_read_as_their_bytes() {
        QFETCH(RecordSet, rows);
        QTemporaryDir dir;
        const std::string path = dir.filePath("rows.dat").toStdString();
        QVERIFY(record_file::write_file(path, rows, nullptr));
        const auto read = record_file::read_rows(path);
        QVERIFY2(read.rows, read.reason.c_str());
        QCOMPARE(read.rows->to_record_set(), rows);
        const std::string bytes = record_file::encode(rows);
        const auto in_memory = record_file::decode_rows(bytes);
        // The window, a megabyte or the longest text, is the difference.
        QVERIFY(read.peak_bytes > in_memory.peak_bytes);
        QVERIFY(read.peak_bytes <= record_file::reading_budget(bytes.size()));
        const auto small_window = record_file::detail::read_rows(path, 1000);
        QVERIFY2(small_window.rows, small_window.reason.c_str());
        QVERIFY(*small_window.rows == *read.rows);
    }

    void read_file_reports_what_it_cannot_open() {
        QTemporaryDir dir;
        const std::string missing = dir.filePath("none.dat").toStdString();
        auto result = record_file::read_file(missing);
        QVERIFY(!result.records);
        QCOMPARE(result.reason, "cannot open " + missing + ": No such file or directory");

        result = record_file::read_file(dir.path().toStdString());
        QVERIFY(!result.records);
        QCOMPARE(result.reason, "cannot read " + dir.path().toStdString() + ": Is a directory");

        const std::string empty = dir.filePath("empty.dat").toStdString();
        QVERIFY(QFile(QString::fromStdString(empty)).open(QIODevice::WriteOnly));
        result = record_file::read_file(empty);
        QCOMPARE(result.reason, std::string("the file is empty"));
    }
};

QTEST_APPLESS_MAIN(TestRecordFileReader)
#include "test_record_file_reader.moc"
