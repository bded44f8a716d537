// The record-file writer byte by byte: the single-entry form, batches, integer opcodes, memo
// references, frames and long texts, and writing a file.

#include "core/codec/record_file.h"
#include "support/core/file_size_limit.h"
#include "support/core/record_set_file.h"
#include "support/realistic_rows.h"
#include "support/record_file_bytes.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>

using namespace qm;
using qm::test::Bytes;
using qm::test::hex;

namespace {

// Two texts occur twice here, the empty one in "position" and "skills" and "x" in "ssn" and
// "phone_number", so that the record already refers back to itself. The field order must match
// first_row_bytes(), which spells out the same nine fields one by one.
EmployeeRecord first_row() {
    return {{"employee_id", std::int64_t{1}},  {"employee_name", std::string("Ann")},
            {"password", std::string("pw")},   {"position", std::string()},
            {"ssn", std::string("x")},         {"home_address", Value{}},
            {"email", std::string("a@b.com")}, {"phone_number", std::string("x")},
            {"skills", std::string()}};
}

// The first row's record. Memo indices: outer map 0, record 1, "employee_id" 2,
// "employee_name" 3, "Ann" 4, "password" 5, "pw" 6, "position" 7, "" 8, "ssn" 9, "x" 10,
// "home_address" 11, "email" 12, "a@b.com" 13, "phone_number" 14, "skills" 15.
Bytes first_row_bytes() {
    // The helper text() ends with the memo store 94, so every call takes the next memo index,
    // while integers and the 4E of an empty Value take none. That is why "email" follows
    // "home_address" directly, 12 after 11. The two repeats are references: 68 0A to "x" at 10 and
    // 68 08 to "" at 8.
    return hex("7D 94 28")
        .text("employee_id")
        .hex("4B 01")
        .text("employee_name")
        .text("Ann")
        .text("password")
        .text("pw")
        .text("position")
        .text("")
        .text("ssn")
        .text("x")
        .text("home_address")
        .hex("4E")
        .text("email")
        .text("a@b.com")
        .text("phone_number")
        .hex("68 0A")
        .text("skills")
        .hex("68 08")
        .hex("75");
}

std::size_t count_of(const std::string& haystack, const std::string& needle) {
    std::size_t n = 0;
    // The search resumes one byte after each match, not after its end, so overlapping matches
    // count too: "aa" occurs twice in "aaa".
    for (auto pos = haystack.find(needle); pos != std::string::npos;
         pos = haystack.find(needle, pos + 1))
        ++n;
    return n;
}

// Every file under the folder, hidden ones included, by relative path, with its content.
QMap<QString, QByteArray> folder_content(const QString& folder) {
    // The map sorts by path, so two snapshots compare equal whatever order the directory is listed
    // in.
    QMap<QString, QByteArray> content;
    // Only files are listed. An empty subfolder leaves no trace in the result.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // A file that cannot be opened still gets an entry, so it cannot drop out of a comparison
        // unnoticed.
        content.insert(QDir(folder).relativeFilePath(file.fileName()),
                       file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable"));
    }
    return content;
}

RecordSet rows_with_skills(const std::string& a, const std::string& b) {
    // The callers rely on the two rows having keys 0 and 1, since the result of find() is
    // dereferenced unchecked.
    RecordSet rows = test::realistic_rows(2);
    rows.find(0)->set("skills", a);
    rows.find(1)->set("skills", b);
    return rows;
}

} // namespace

// The writer's rules, each shown on the bytes it produces.
class TestRecordFileWriter : public QObject {
    Q_OBJECT

private slots:
    void empty_record_set_is_five_bytes() {
        // Without rows, neither a batch nor a single entry follows the outer map. The three bytes
        // after 80 04 stand without a frame, whereas the four bytes 94 75 73 2E in
        // a_long_text_stands_outside_frames do get one.
        QCOMPARE(record_file::encode({}), hex("80 04 7D 94 2E").str());
    }

    void one_row_is_a_single_entry_with_0x73() {
        RecordSet rows;
        rows.set(3, first_row());
        // With one row the outer map has no opening 28 and closes its entry with 73. The record
        // inside has nine fields and keeps its own 28 ... 75.
        const std::string expected =
            hex("80 04").frame(hex("7D 94 4B 03").append(first_row_bytes()).hex("73 2E")).str();
        const std::string actual = record_file::encode(rows);
        QVERIFY2(actual == expected, test::first_difference(actual, expected).c_str());
    }

    // The second record refers to every field name and to the empty and one-character texts
    // of the first; "pw" and "Bo" are not short enough to be referenced and stand in full.
    void second_row_refers_to_names_and_short_texts() {
        RecordSet rows;
        rows.set(0, first_row());
        rows.set(1, {{"employee_id", std::int64_t{300}},
                     {"employee_name", std::string("Bo")},
                     {"password", std::string("pw")},
                     {"position", std::string()},
                     {"ssn", std::string("x")},
                     {"home_address", std::string("x")},
                     {"email", Value{}},
                     {"phone_number", std::string("Zo\xC3\xAB")},
                     {"skills", std::string()}});
        // The references follow the memo indices listed at first_row_bytes(): 68 02 is
        // "employee_id", 68 0F is "skills". This record's map takes index 16, the next free one.
        // The number 300 is 0x012C, too large for one byte, and is written low byte first as 4D 2C
        // 01.
        const Bytes second = hex("7D 94 28")
                                 .hex("68 02 4D 2C 01")
                                 .hex("68 03")
                                 .text("Bo")
                                 .hex("68 05")
                                 .text("pw")
                                 .hex("68 07 68 08")
                                 .hex("68 09 68 0A")
                                 .hex("68 0B 68 0A")
                                 .hex("68 0C 4E")
                                 .hex("68 0E")
                                 .text("Zo\xC3\xAB")
                                 .hex("68 0F 68 08")
                                 .hex("75");
        // Two rows make a batch: one 28 after the outer map, then key and record in turn, and one
        // 75 for both entries.
        const std::string expected = hex("80 04")
                                         .frame(hex("7D 94 28 4B 00")
                                                    .append(first_row_bytes())
                                                    .hex("4B 01")
                                                    .append(second)
                                                    .hex("75 2E"))
                                         .str();
        const std::string actual = record_file::encode(rows);
        QVERIFY2(actual == expected, test::first_difference(actual, expected).c_str());
    }

    // Qt Test calls a slot named with the suffix _data before the slot of the same name, which
    // then runs once for each row added here.
    void integers_take_the_smallest_opcode_data() {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("bytes");
        QTest::newRow("0") << qint64{0} << "4B 00";
        QTest::newRow("255") << qint64{255} << "4B FF";
        QTest::newRow("256") << qint64{256} << "4D 00 01";
        QTest::newRow("65535") << qint64{65535} << "4D FF FF";
        QTest::newRow("65536") << qint64{65536} << "4A 00 00 01 00";
        // The one-byte and two-byte forms are unsigned, so even -1 needs the four-byte signed
        // form.
        QTest::newRow("-1") << qint64{-1} << "4A FF FF FF FF";
        QTest::newRow("int32 max") << qint64{2147483647} << "4A FF FF FF 7F";
        QTest::newRow("int32 min") << qint64{-2147483647 - 1} << "4A 00 00 00 80";
        // After 8A comes a byte count, then the number in two's complement, low byte first. 2^31
        // would fit four bytes, but the top bit of 80 would make it negative, so a fifth byte 00
        // carries the sign.
        QTest::newRow("2^31") << qint64{2147483648} << "8A 05 00 00 00 80 00";
        // The mirror case: the low four bytes end in 7F, which would read as positive, so FF is
        // added as the sign byte.
        QTest::newRow("-2^31-1") << qint64{-2147483649} << "8A 05 FF FF FF 7F FF";
        // Bit 39 is the top bit of the fifth byte, so a sixth byte is needed for the sign. 2^40
        // also takes six, because there the sixth byte holds the 01 itself.
        QTest::newRow("2^39") << (qint64{1} << 39) << "8A 06 00 00 00 00 80 00";
        QTest::newRow("2^40") << (qint64{1} << 40) << "8A 06 00 00 00 00 00 01";
        QTest::newRow("int64 max")
            << std::numeric_limits<qint64>::max() << "8A 08 FF FF FF FF FF FF FF 7F";
        // The top bit of the eighth byte is already the right sign, so neither end of the range
        // needs a ninth byte.
        QTest::newRow("int64 min")
            << std::numeric_limits<qint64>::min() << "8A 08 00 00 00 00 00 00 00 80";
    }
    void integers_take_the_smallest_opcode() {
        QFETCH(qint64, value);
        QFETCH(QString, bytes);
        RecordSet rows;
        // The number is the row key and the record is empty, so the key is the only part of the
        // stream that differs between the data rows. An empty record is just 7D 94, with no batch
        // after it.
        rows.set(value, {});
        const std::string expected =
            hex("80 04").frame(hex("7D 94").hex(bytes.toStdString()).hex("7D 94 73 2E")).str();
        const std::string actual = record_file::encode(rows);
        QVERIFY2(actual == expected, test::first_difference(actual, expected).c_str());
    }

    void rows_are_written_in_batches_of_1000_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("batches");
        QTest::newRow("2 rows") << 2 << QList<int>{2};
        QTest::newRow("999 rows") << 999 << QList<int>{999};
        // Batches go on until one holds fewer than 1,000 rows. A full last batch is therefore
        // followed by an empty one, here and at 2,000 rows, while 999 rows need no second batch.
        QTest::newRow("1,000 rows end with an empty batch") << 1000 << QList<int>{1000, 0};
        // The single-entry form is for a map that has one entry in total. A lone row left over
        // from a full batch is still written as a batch, which the check for 0x73 in the test
        // confirms.
        QTest::newRow("1,001 rows: the last alone in a batch") << 1001 << QList<int>{1000, 1};
        QTest::newRow("1,200 rows") << 1200 << QList<int>{1000, 200};
        QTest::newRow("2,000 rows") << 2000 << QList<int>{1000, 1000, 0};
    }
    void rows_are_written_in_batches_of_1000() {
        QFETCH(int, rows);
        QFETCH(QList<int>, batches);
        const auto tokens = test::scan(record_file::encode(test::realistic_rows(rows)));
        // An empty token list would satisfy the none_of below without showing anything.
        QVERIFY(!tokens.empty());
        QList<int> actual;
        for (std::size_t b : test::outer_batches(tokens))
            actual.append(static_cast<int>(b));
        QCOMPARE(actual, batches);
        // Each record is one batch of its nine fields, so 0x73 never occurs.
        QVERIFY(std::none_of(tokens.begin(), tokens.end(),
                             [](const test::Token& t) { return t.op == 0x73; }));
    }

    void a_map_of_one_entry_uses_0x73_also_inside_a_record() {
        RecordSet rows;
        rows.set(0, {{"skills", std::string("x")}});
        // Each map has one entry, so neither opens a batch. The first 73 adds the field to the
        // record, the second adds the record to the outer map.
        const std::string expected =
            hex("80 04")
                .frame(hex("7D 94 4B 00 7D 94").text("skills").text("x").hex("73 73 2E"))
                .str();
        QCOMPARE(record_file::encode(rows), expected);
    }

    // With short values, a stream of 200,000 to 260,000 bytes takes four frames; each closes at
    // the first object boundary at or past 65,536 bytes, and the next one begins with an object.
    void frames_close_at_the_first_object_boundary_past_64_KiB() {
        const std::string stream = record_file::encode(test::realistic_rows(1500));
        // The frame count below depends on this range. Three frames of at least 65,536 bytes take
        // 196,608, so 200,000 bytes leave some for a fourth, and 260,000 stay below the 262,144
        // that four full frames would need.
        QVERIFY2(stream.size() >= 200000 && stream.size() <= 260000,
                 std::to_string(stream.size()).c_str());
        const auto tokens = test::scan(stream);
        const auto frames = test::frames_of(tokens);
        QCOMPARE(frames.size(), std::size_t{4});
        // The first frame starts right after the two bytes 80 04, which stand outside it.
        QCOMPARE(frames.front().header, std::size_t{2});
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // A frame header is nine bytes: 95 and an eight-byte length. The length counts the
            // content only, not the header.
            const std::size_t content = frames[i].header + 9;
            const std::size_t end = content + frames[i].length;
            // Frames must join without a gap, each ending where the next header starts and the
            // last one at the end of the stream.
            QCOMPARE(end, i + 1 < frames.size() ? frames[i + 1].header : stream.size());
            // The last frame ends because the stream does, so it may be shorter than the target
            // and has no successor to check.
            if (i + 1 == frames.size())
                break;
            QVERIFY(frames[i].length >= record_file::kFrameTarget);
            // If no object were found in the frame, this would stay 0 and the unsigned subtraction
            // below would wrap to a huge number, so the check would fail rather than pass by
            // accident.
            std::size_t last_object = 0;
            for (const auto& t : tokens)
                if (t.offset >= content && t.offset < end && test::begins_object(t.op))
                    last_object = t.offset;
            // The last object has to begin before the target is reached. Had the content already
            // been that long at its start, the frame should have ended there and the object
            // belonged to the next one.
            QVERIFY2(last_object - content < record_file::kFrameTarget,
                     "the frame should have closed before its last object");
            // The next header starts at end, so its content starts nine bytes later. The cast
            // keeps opcodes from 0x80 up from turning negative where char is signed.
            const auto first = static_cast<unsigned char>(stream[end + 9]);
            QVERIFY2(test::begins_object(first), QByteArray::number(first, 16).constData());
        }
        QCOMPARE(static_cast<unsigned char>(stream.back()), 0x2E);
    }

    // A text of 65,536 bytes or more stands outside frames: the frame before it closes, and its
    // 0x94 opens the next one, which here holds exactly 94 75 73 2E.
    void a_long_text_stands_outside_frames() {
        RecordSet rows;
        EmployeeRecord record = first_row();
        const std::string skills(70000, 's');
        // "skills" is the last field, so after its text only the memo store, the end of the
        // record's batch, the outer single entry and the final 2E remain.
        record.set("skills", skills);
        rows.set(0, record);
        const std::string stream = record_file::encode(rows);

        const std::string text_header = hex("58").le(70000, 4).str();
        // A few letters of the text are added to the five header bytes, so that the match is the
        // text itself and not the same bytes elsewhere.
        const auto at = stream.find(text_header + "sss");
        QVERIFY(at != std::string::npos);
        const auto frames = test::frames_of(test::scan(stream));
        QCOMPARE(frames.size(), std::size_t{2});
        // The first frame must end exactly at the text's opcode, so that neither the header nor
        // the letters of the text fall inside a frame.
        QCOMPARE(frames[0].header + 9 + frames[0].length, at);
        // The text takes 5 bytes of header, 58 and a four-byte length, and 70,000 letters. The
        // next frame must follow at once, with a length of 4.
        QCOMPARE(stream.substr(at + 5 + 70000), hex("95").le(4, 8).hex("94 75 73 2E").str());
        // The field name just before the text is the last object of the first frame.
        QCOMPARE(stream.substr(at - 9, 9), hex("").text("skills").str());
    }

    // A text's length form and framing at their boundaries: 0x8C up to 255 bytes, 0x58 from
    // 256; inside the frame up to 65,535 bytes, outside frames from 65,536, as a field value and
    // as a field name alike. A name that fills its frame to 64 KiB ends it before the value.
    void texts_at_the_length_boundaries_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("as_name");
        QTest::addColumn<QString>("length_form");
        QTest::addColumn<QString>("frames");
        QTest::newRow("a value of 255 bytes") << 255 << false << "8C FF"
                                              << "one";
        QTest::newRow("a value of 256 bytes") << 256 << false << "58 00 01 00 00"
                                              << "one";
        QTest::newRow("a value of 65,535 bytes") << 65535 << false << "58 FF FF 00 00"
                                                 << "one";
        QTest::newRow("a value of 65,536 bytes") << 65536 << false << "58 00 00 01 00"
                                                 << "text outside";
        QTest::newRow("a name of 255 bytes") << 255 << true << "8C FF"
                                             << "one";
        QTest::newRow("a name of 256 bytes") << 256 << true << "58 00 01 00 00"
                                             << "one";
        // Map bytes 6, text header 5, text 65,535 and memo store 1 make 65,547 bytes, past the
        // target, so the value, being the next object, opens a new frame. A value of the same
        // length also passes the target, but no object follows it, so its frame runs on to the
        // end.
        QTest::newRow("a name of 65,535 bytes") << 65535 << true << "58 FF FF 00 00"
                                                << "value opens the next";
        QTest::newRow("a name of 65,536 bytes") << 65536 << true << "58 00 00 01 00"
                                                << "text outside";
    }
    void texts_at_the_length_boundaries() {
        QFETCH(int, length);
        QFETCH(bool, as_name);
        QFETCH(QString, length_form);
        QFETCH(QString, frames);
        const std::string text(static_cast<std::size_t>(length), 't');
        RecordSet rows;
        rows.set(0, as_name ? EmployeeRecord{{text, std::int64_t{1}}}
                            : EmployeeRecord{{"skills", text}});
        // Outer map and record, and the field name when the text is the value; the text; its
        // memo store; the rest.
        Bytes before = hex("7D 94 4B 00 7D 94");
        if (!as_name)
            before.text("skills");
        // The memo store is left out here because its place varies: it follows the text inside the
        // same frame, or it opens the next frame when the text stands outside.
        const Bytes full_text = hex(length_form.toStdString()).raw(text);
        // When the long text is the name, its value 4B 01 is still to come. When it is the value,
        // only the two single entries and the final 2E are left.
        const Bytes rest = as_name ? hex("4B 01 73 73 2E") : hex("73 73 2E");
        Bytes expected = hex("80 04");
        if (frames == "one")
            expected.frame(before.append(full_text).hex("94").append(rest));
        else if (frames == "value opens the next")
            expected.frame(before.append(full_text).hex("94")).frame(rest);
        else
            expected.frame(before).append(full_text).frame(hex("94").append(rest));
        const std::string actual = record_file::encode(rows);
        QVERIFY2(actual == expected.str(), test::first_difference(actual, expected.str()).c_str());
    }

    // A field name is referenced by its memo index: 0x68 with one byte below 256, 0x6A with four
    // bytes from 256 on. The first record names fields f0, f1, ... holding integers, so that
    // name i takes index 2 + i; the second names one of them.
    void references_at_the_index_boundaries_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("reference");
        QTest::newRow("255") << 255 << "68 FF";
        QTest::newRow("256") << 256 << "6A 00 01 00 00";
        QTest::newRow("257") << 257 << "6A 01 01 00 00";
    }
    void references_at_the_index_boundaries() {
        QFETCH(int, index);
        QFETCH(QString, reference);
        // The last name, number names - 1, must get the wanted index 2 + (names - 1), so names is
        // index - 1. For 256 there are 255 names, and f254 sits at 2 + 254 = 256.
        const int names = index - 1;
        EmployeeRecord first;
        Bytes first_bytes = hex("7D 94 28");
        for (int i = 0; i < names; ++i) {
            const std::string name = "f" + std::to_string(i);
            // The remainder keeps every value below 256, so that each one is written as 4B and a
            // single byte. The values take no memo index and do not shift the names.
            first.set(name, std::int64_t{i % 200});
            first_bytes.text(name).hex("4B").le(static_cast<unsigned>(i % 200), 1);
        }
        first_bytes.hex("75");
        RecordSet rows;
        rows.set(0, first);
        // The second record has one field and closes with 73, while the two rows together form an
        // outer batch that closes with 75.
        rows.set(1, {{"f" + std::to_string(names - 1), std::int64_t{7}}});
        const std::string expected = hex("80 04")
                                         .frame(hex("7D 94 28 4B 00")
                                                    .append(first_bytes)
                                                    .hex("4B 01 7D 94")
                                                    .hex(reference.toStdString())
                                                    .hex("4B 07 73 75 2E"))
                                         .str();
        const std::string actual = record_file::encode(rows);
        QVERIFY2(actual == expected, test::first_difference(actual, expected).c_str());
    }

    // Records that share field names in other orders, with fields left out or added: every name
    // after its first occurrence is a reference to that occurrence, wherever it stands.
    void shared_field_names_are_referenced_in_any_order() {
        RecordSet rows;
        rows.set(0, {{"a", std::int64_t{1}}, {"b", std::int64_t{2}}, {"c", std::int64_t{3}}});
        rows.set(1, {{"b", std::int64_t{4}}, {"a", std::int64_t{5}}});
        rows.set(2, {{"c", std::int64_t{6}}});
        rows.set(3, {{"a", std::int64_t{7}},
                     {"b", std::int64_t{8}},
                     {"c", std::int64_t{9}},
                     {"d", std::int64_t{10}}});
        // "d" first occurs in the fourth record and gets index 8, not 5: the maps of the second,
        // third and fourth records take 5, 6 and 7 first, although the names in them are mostly
        // references.
        rows.set(4, {{"d", std::int64_t{11}}, {"b", std::int64_t{12}}});
        // Memo indices: outer map 0, record 1, "a" 2, "b" 3, "c" 4, record 5, record 6,
        // record 7, "d" 8, record 9.
        const std::string expected =
            hex("80 04")
                .frame(hex("7D 94 28")
                           .hex("4B 00 7D 94 28")
                           .text("a")
                           .hex("4B 01")
                           .text("b")
                           .hex("4B 02")
                           .text("c")
                           .hex("4B 03 75")
                           .hex("4B 01 7D 94 28 68 03 4B 04 68 02 4B 05 75")
                           .hex("4B 02 7D 94 68 04 4B 06 73")
                           .hex("4B 03 7D 94 28 68 02 4B 07 68 03 4B 08 68 04 4B 09")
                           .text("d")
                           .hex("4B 0A 75")
                           .hex("4B 04 7D 94 28 68 08 4B 0B 68 03 4B 0C 75")
                           .hex("75 2E"))
                .str();
        const std::string actual = record_file::encode(rows);
        QVERIFY2(actual == expected, test::first_difference(actual, expected).c_str());
    }

    void equal_texts_are_written_in_full_each_time() {
        const RecordSet rows = rows_with_skills("Typing", "Typing");
        // The needle includes the length header and the memo store, so only complete texts count.
        // The whole stream is searched, so no other field of the generated rows may hold the same
        // text.
        QCOMPARE(count_of(record_file::encode(rows), hex("").text("Typing").str()), std::size_t{2});
    }

    // Only the empty text and one-character texts below U+0100 are referenced after their
    // first occurrence as a value.
    void short_texts_are_referenced_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("in_full");
        QTest::newRow("empty") << "" << 1;
        QTest::newRow("ASCII letter") << "x" << 1;
        QTest::newRow("U+00E9") << QString::fromUtf8("\xC3\xA9") << 1;
        QTest::newRow("U+00FF") << QString::fromUtf8("\xC3\xBF") << 1;
        // U+0101 takes two bytes in UTF-8 just as U+00FF does. The limit is the character's code
        // point, not its encoded length.
        QTest::newRow("U+0101") << QString::fromUtf8("\xC4\x81") << 2;
        QTest::newRow("U+20AC") << QString::fromUtf8("\xE2\x82\xAC") << 2;
        QTest::newRow("two letters") << "xy" << 2;
    }
    void short_texts_are_referenced() {
        QFETCH(QString, text);
        QFETCH(int, in_full);
        const std::string utf8 = text.toStdString();
        const std::string stream = record_file::encode(rows_with_skills(utf8, utf8));
        // A referenced text appears in full once in the whole stream, even if another field
        // happens to hold it first. A text that is not referenced appears once for each of the two
        // rows.
        QCOMPARE(count_of(stream, hex("").text(utf8).str()), std::size_t(in_full));
    }

    // A text equal to a field name is still written in full as a value, and a field name equal
    // to an earlier value is still written in full as a name.
    void names_and_values_are_referenced_apart() {
        RecordSet rows;
        rows.set(0, {{"x", std::string("a")}, {"b", std::string("x")}});
        rows.set(1, {{"a", std::string("x")}});
        // Memo indices: outer map 0, record 1, name "x" 2, value "a" 3, name "b" 4, value "x" 5,
        // second record 6, name "a" 7. The closing 68 05 therefore refers to "x" as a value, not
        // to the name at 2.
        const std::string expected = hex("80 04")
                                         .frame(hex("7D 94 28 4B 00 7D 94 28")
                                                    .text("x")
                                                    .text("a")
                                                    .text("b")
                                                    .text("x")
                                                    .hex("75 4B 01 7D 94")
                                                    .text("a")
                                                    .hex("68 05 73 75 2E"))
                                         .str();
        const std::string actual = record_file::encode(rows);
        QVERIFY2(actual == expected, test::first_difference(actual, expected).c_str());
    }

    void memo_indices_from_256_take_four_bytes() {
        RecordSet rows = test::realistic_rows(40);
        // The field is added to the last two rows only: the first use comes after enough memo
        // entries to pass 255, and the second use has to be a reference to it.
        rows.find(38)->set("extra", Value{});
        rows.find(39)->set("extra", Value{});
        const auto tokens = test::scan(record_file::encode(rows));
        std::size_t memo = 0;
        std::size_t extra_index = 0;
        for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
            // A text's memo index is the number of 0x94 tokens before it, because its own store
            // comes right after. The first byte of the arguments is the length and is cut off
            // before the comparison.
            if (tokens[i].op == 0x8C && tokens[i].args.substr(1) == "extra")
                extra_index = memo;
            if (tokens[i].op == 0x94)
                ++memo;
        }
        // This fails too if the name was never found in full, since the index then stays 0.
        QVERIFY(extra_index >= 256);
        const std::string reference = hex("").le(extra_index, 4).str();
        QVERIFY(std::any_of(tokens.begin(), tokens.end(), [&](const test::Token& t) {
            return t.op == 0x6A && t.args == reference;
        }));
    }

    // Encoded into a sink, the stream is the same bytes, handed over in turns of about a
    // megabyte (one long text may make a turn longer); so is a file written from rows.
    void a_stream_in_turns_is_the_stream_whole() {
        RecordSet records = test::realistic_rows(40000, 7);
        EmployeeRecord long_texts = first_row();
        long_texts.set("skills", std::string(3 << 20, 's'));
        long_texts.set("home_address", std::string(70000, 'h'));
        // The key -1 lies outside those of the generated rows, so the long record is added and
        // replaces none of them. Both its long texts exceed 65,536 bytes and so stand outside
        // frames.
        records.set(-1, long_texts);
        const RecordRows rows = RecordRows::from_record_set(records);
        // The order is deliberately not ascending, and both ends are included: 40,000 generated
        // rows and the long one make 40,001, so 40000 is the highest index.
        const std::vector<std::size_t> some = {40000, 3, 17, 39999, 0};
        std::vector<std::size_t> turns;
        std::string streamed;
        const record_file::ByteSink sink = [&](std::string_view bytes) {
            turns.push_back(bytes.size());
            // The bytes are copied during the call, because a string_view does not keep its data
            // alive afterwards.
            streamed.append(bytes);
        };
        record_file::encode_to(records, sink);
        QCOMPARE(streamed, record_file::encode(records));
        // Without this check, a writer that handed over the whole stream in one call would pass
        // the comparison above.
        QVERIFY(turns.size() > 3);
        // The bound is one megabyte, two frames of slack and the 3 MiB text: 1,048,576 + 131,072 +
        // 3,145,728 = 4,325,376 bytes. Only the turns of the first call are measured.
        for (std::size_t turn : turns)
            QVERIFY(turn <= (1 << 20) + 2 * record_file::kFrameTarget + (3 << 20));
        streamed.clear();
        record_file::encode_rows_to(rows, sink);
        QCOMPARE(streamed, record_file::encode_rows(rows));
        streamed.clear();
        record_file::encode_rows_to(rows, some, sink);
        QCOMPARE(streamed, record_file::encode_rows(rows, some));

        QTemporaryDir dir;
        const std::string path = dir.filePath("rows.dat").toStdString();
        QVERIFY(record_file::write_rows(path, rows, nullptr));
        QCOMPARE(folder_content(dir.path()).value("rows.dat").toStdString(),
                 record_file::encode_rows(rows));
        // This writes over the file from the call before with far fewer rows, so leftover bytes of
        // the longer content would show in the comparison.
        QVERIFY(record_file::write_rows(path, rows, some, nullptr));
        QCOMPARE(folder_content(dir.path()).value("rows.dat").toStdString(),
                 record_file::encode_rows(rows, some));
    }

    void write_file_replaces_the_content() {
        QTemporaryDir dir;
        const std::string path = dir.filePath("rows.dat").toStdString();
        const RecordSet rows = test::realistic_rows(3);
        std::string error;
        // The longer content goes first, so that a tail of the 50 rows left behind the 3 would be
        // noticed.
        QVERIFY(record_file::write_file(path, test::realistic_rows(50), &error));
        QVERIFY(record_file::write_file(path, rows, &error));
        // The listing includes hidden files, so a temporary file left beside the target would
        // appear here.
        QCOMPARE(folder_content(dir.path()).keys(), QStringList{"rows.dat"});
        QCOMPARE(folder_content(dir.path()).value("rows.dat").toStdString(),
                 record_file::encode(rows));
        const auto read = record_file::read_file(path);
        // The result must be checked before it is dereferenced; QVERIFY leaves the test when it
        // fails.
        QVERIFY(read.records);
        QCOMPARE(*read.records, rows);
    }

    // A link stays a link: the file it names takes the new content and keeps its permissions.
    void write_file_replaces_the_file_a_link_names() {
        QTemporaryDir dir;
        const QString target = dir.filePath("target.dat");
        QVERIFY(record_file::write_file(target.toStdString(), test::realistic_rows(5), nullptr));
        namespace fs = std::filesystem;
        const auto permissions =
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
        // The permissions are set to 0640 after the first write, so the second write has something
        // particular to preserve.
        fs::permissions(target.toStdString(), permissions);
        // The link holds a relative name, which is resolved against the link's own folder and not
        // the working directory.
        QVERIFY(QFile::link("target.dat", dir.filePath("link.dat")));
        const RecordSet rows = test::realistic_rows(2);
        QVERIFY(record_file::write_file(dir.filePath("link.dat").toStdString(), rows, nullptr));
        // Moving a new file onto the link's own path would fail here, because the link would
        // become a regular file.
        QVERIFY(QFileInfo(dir.filePath("link.dat")).isSymLink());
        QCOMPARE(folder_content(dir.path()).value("target.dat").toStdString(),
                 record_file::encode(rows));
        QVERIFY(fs::status(target.toStdString()).permissions() == permissions);
    }

    // Whatever fails, the folder keeps exactly what it held: the earlier file byte for byte,
    // and no new file beside it.
    void a_failed_write_leaves_the_folder_as_it_was_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("size_limit");
        QTest::addColumn<QString>("reason");
        // The three rows fail at different steps, as their messages show: while writing the bytes,
        // while putting the result in place, and while opening. The %1 stands for the target's
        // path, which the test fills in.
        QTest::newRow("the disk takes only part of the bytes")
            << "rows.dat" << true << "cannot write %1: File too large";
        QTest::newRow("the target is a folder")
            << "folder" << false << "cannot replace %1: Is a directory";
        QTest::newRow("the folder does not exist")
            << "missing/rows.dat" << false << "cannot open %1: No such file or directory";
    }
    void a_failed_write_leaves_the_folder_as_it_was() {
        QFETCH(QString, target);
        QFETCH(bool, size_limit);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(record_file::write_file(dir.filePath("rows.dat").toStdString(),
                                        test::realistic_rows(3), nullptr));
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        // A file inside the folder makes the snapshot cover the folder target as well: its loss
        // would change the comparison.
        QVERIFY(record_file::write_file(dir.filePath("folder/inside.dat").toStdString(),
                                        test::realistic_rows(1), nullptr));
        // The snapshot is taken after both files are written and before the limit applies, so it
        // holds the complete earlier content.
        const QMap<QString, QByteArray> before = folder_content(dir.path());

        const std::string path = dir.filePath(target).toStdString();
        std::string error;
        bool written;
        {
            // The limit exists only within this block and ends before the checks. It is an
            // optional because just one of the data rows needs it.
            std::optional<test::FileSizeLimit> limit;
            if (size_limit)
                limit.emplace(1000);
            written = record_file::write_file(path, test::realistic_rows(50), &error);
        }
        QVERIFY(!written);
        QCOMPARE(QString::fromStdString(error), reason.arg(QString::fromStdString(path)));
        // In the size-limit case the target is the existing rows.dat, so even a partly overwritten
        // file would differ from the snapshot.
        QCOMPARE(folder_content(dir.path()), before);
    }
};

// This main creates no application object, which is enough because no test here needs an event
// loop. The .moc file is included afterwards because the Q_OBJECT class is declared in this source
// file and not in a header.
QTEST_APPLESS_MAIN(TestRecordFileWriter)
#include "test_record_file_writer.moc"
