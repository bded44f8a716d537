// The compact rows: every kind of value through the arena and back, shared and differing field
// lists, one record made on demand, and the writer's bytes from rows beside those from the
// same RecordSet.

#include "core/codec/record_file.h"
#include "core/rows/record_rows.h"
#include "core/rows/row_subset.h"
#include "support/realistic_rows.h"

#include <QtTest>

#include <limits>

using namespace qm;

// Converts record sets to RecordRows, derives copies, subsets, reorderings and encoded bytes from
// those tables, and compares the results with a RecordSet built the plain way. QtTest runs a
// method ending in _data first, then its namesake once per row added there; QFETCH takes that
// row's values by column name, and the metatype declarations let record sets and records travel in
// such columns. The builders in the unnamed namespace feed several tests, which rely on their row
// positions, row counts and field lists, so a change to a builder must be checked against those
// numbers. Tables are local to a test, so no state passes between tests.
Q_DECLARE_METATYPE(qm::RecordSet)
Q_DECLARE_METATYPE(qm::EmployeeRecord)

namespace {

// Values of every kind and size, placed so that texts of every form follow one another.
RecordSet awkward_rows() {
    // 2^60 needs far more than 32 bits, so an integer cut to a smaller size on its way through the
    // rows would come back changed.
    const std::int64_t big = std::int64_t{1} << 60;
    RecordSet rows;
    rows.set(0, {{"employee_id", std::int64_t{7}},
                 {"employee_name", std::string()},
                 {"password", Value{}},
                 {"skills", std::string("Zo\xC3\xAB \xE5\xB1\xB1\xE7\x94\xB0 \xF0\x9F\x98\x80")}});
    // The explicit length 5 keeps both NUL bytes. Built from the bare literal, the string would
    // end at the first NUL and be empty, and nothing would test texts that hold NULs.
    rows.set(1, {{"employee_id", big},
                 {"employee_name", std::string(70000, 'v')},
                 {"password", std::string("\0nul\0", 5)},
                 {"skills", Value{}}});
    rows.set(2, {{"employee_id", -big - 1},
                 {"employee_name", std::string("after the long one")},
                 {"password", std::string()},
                 {"skills", std::string((std::size_t{1} << 21) + 3, 'L')}});
    rows.set(3, {{"employee_id", std::numeric_limits<std::int64_t>::min()},
                 {"employee_name", std::string("x")},
                 {"password", std::string("\xC3\xA9")},
                 {"skills", std::string("\n")}});
    // Integers stand here under names that hold texts in the rows above, so a value's kind must be
    // kept per value and cannot be taken from its field.
    rows.set(4, {{"employee_id", std::numeric_limits<std::int64_t>::max()},
                 {"employee_name", big - 1},
                 {"password", -big},
                 {"skills", std::string("end")}});
    return rows;
}

// Records naming other fields, in other orders, and none at all, among the usual ones.
RecordSet mixed_field_rows() {
    // Later tests count on the positions that follow from insertion order: 0 to 2 are the
    // realistic rows, 3 is key 10, 4 is key 11 without fields, 5 is key 12, 6 is key 13 and 7 is
    // key -5. The negative key comes last because a RecordSet keeps the order of insertion, not of
    // keys.
    RecordSet rows = test::realistic_rows(3);
    rows.set(10, {{"skills", std::string("first")}, {"employee_id", std::int64_t{10}}});
    rows.set(11, {});
    rows.set(12, {{"x", Value{}}});
    rows.set(13, test::realistic_rows(1).front().second);
    rows.set(-5, {{"skills", std::string("again")}, {"employee_id", std::int64_t{11}}});
    return rows;
}

// A large integer, a non-ASCII text, a 70,000-byte text and an empty one.
EmployeeRecord compared_record() {
    return {{"id", std::int64_t{1} << 62},
            {"name", std::string("Zo\xC3\xAB")},
            {"notes", std::string(70000, 'v')},
            {"empty", std::string()}};
}

} // namespace

class TestRecordRows : public QObject {
    Q_OBJECT

private slots:
    void values_come_back_as_they_went_in_data() {
        QTest::addColumn<RecordSet>("records");
        QTest::newRow("every kind and size of value") << awkward_rows();
        QTest::newRow("records naming other fields") << mixed_field_rows();
        QTest::newRow("no records") << RecordSet{};
        QTest::newRow("keys out of order") << RecordSet{{5, {}}, {3, {}}, {-4, {}}};
    }
    void values_come_back_as_they_went_in() {
        QFETCH(RecordSet, records);
        const RecordRows rows = RecordRows::from_record_set(records);
        // A failed QCOMPARE returns from the method, so comparing the sizes first keeps the
        // at_index calls below within the record set. The field count is compared before the inner
        // loop for the same reason.
        QCOMPARE(rows.size(), records.size());
        for (std::size_t row = 0; row < rows.size(); ++row) {
            const auto& [key, record] = records.at_index(row);
            QCOMPARE(rows.key(row), key);
            QCOMPARE(rows.record(row), record);
            QCOMPARE(rows.fields(row).size(), record.size());
            for (std::size_t f = 0; f < record.size(); ++f) {
                QCOMPARE(rows.fields(row)[f], record.at_index(f).first);
                QCOMPARE(to_value(rows.value(row, f)), record.at_index(f).second);
            }
        }
        QCOMPARE(rows.to_record_set(), records);
    }

    // An empty text is a text, not an empty value, wherever it stands in the arena.
    void empty_texts_and_empty_values_stay_apart() {
        RecordRows rows;
        const std::uint32_t list = rows.add_field_list({"a", "b", "c"});
        // A default string_view has a null data pointer, while the view of "" points at a real,
        // empty literal. Both must be stored as texts of length zero, apart from the empty value
        // between them, so neither a null pointer nor a zero length can serve as the mark of an
        // empty value.
        const ValueView values[] = {std::string_view(), ValueView{}, std::string_view("")};
        rows.add_row(0, list, values);
        rows.add_row(1, list, values);
        for (std::size_t row = 0; row < 2; ++row) {
            QVERIFY(std::holds_alternative<std::string_view>(rows.value(row, 0)));
            QVERIFY(std::holds_alternative<std::monostate>(rows.value(row, 1)));
            // string_view compares by content, so this holds whatever address the empty text comes
            // back with.
            QCOMPARE(std::get<std::string_view>(rows.value(row, 2)), std::string_view());
        }
        QCOMPARE(rows.record(1),
                 (EmployeeRecord{{"a", std::string()}, {"b", Value{}}, {"c", std::string()}}));
    }

    void field_lists_are_shared_and_told_apart() {
        const RecordRows rows = RecordRows::from_record_set(mixed_field_rows());
        // The three realistic rows and row 13 share one list; 10 and -5 share another.
        QCOMPARE(rows.field_list_count(), std::size_t{4});
        // Positions are compared here, not keys: row 6 is key 13, a copy of a realistic record,
        // and rows 3 and 7 are keys 10 and -5, which both name skills before employee_id.
        QCOMPARE(rows.field_list_of(0), rows.field_list_of(2));
        QCOMPARE(rows.field_list_of(0), rows.field_list_of(6));
        QCOMPARE(rows.field_list_of(3), rows.field_list_of(7));
        QVERIFY(rows.field_list_of(0) != rows.field_list_of(3));
        QCOMPARE(rows.fields(4), RecordRows::FieldList{});
        // The index found depends on the row's own list: employee_id is second in row 3, first in
        // a realistic row, and absent from row 5, whose one field is x, which gives kNoIndex.
        QCOMPARE(rows.find_field(3, "employee_id"), std::size_t{1});
        QCOMPARE(rows.find_field(0, "employee_id"), std::size_t{0});
        QCOMPARE(rows.find_field(5, "employee_id"), std::size_t{kNoIndex});
    }

    void a_field_list_names_each_field_once() {
        RecordRows rows;
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, rows.add_field_list({"a", "b", "a"}));
        // The refused list left nothing behind: the next one is the first.
        QCOMPARE(rows.add_field_list({"a", "b"}), std::uint32_t{0});
        // Adding an equal list again returns the number it already has. The same names in another
        // order make a different list, because cells are matched to fields by place.
        QCOMPARE(rows.add_field_list({"a", "b"}), std::uint32_t{0});
        QCOMPARE(rows.add_field_list({"b", "a"}), std::uint32_t{1});
        const ValueView one[] = {std::int64_t{1}};
        // List 0 names two fields and one value is given. The count must match, or the row's
        // second field would have no cell of its own.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, rows.add_row(0, 0, one));
    }

    // Rows the reader lays over the same cells are equal records, each on its own.
    void rows_over_shared_cells() {
        RecordRows rows;
        const std::uint32_t list = rows.add_field_list({"name"});
        // Cells are made and filled before a row is laid over them. Both rows then start at the
        // same cell index, so the text is stored once and read under keys 4 and 9.
        const std::size_t first = rows.add_cells(1);
        rows.cell(first) = rows.store_text("shared");
        rows.add_row_over(4, list, first);
        rows.add_row_over(9, list, first);
        QCOMPARE(rows.record(0), rows.record(1));
        QCOMPARE(rows.to_record_set(), (RecordSet{{4, {{"name", std::string("shared")}}},
                                                  {9, {{"name", std::string("shared")}}}}));
    }

    // Rows copied from one table to another are the same rows, whatever their values, and
    // the copies of a subset keep their keys and order without the table they came from.
    void rows_copied_between_tables_data() {
        QTest::addColumn<RecordSet>("records");
        QTest::newRow("every kind and size of value") << awkward_rows();
        QTest::newRow("records naming other fields") << mixed_field_rows();
    }
    void rows_copied_between_tables() {
        QFETCH(RecordSet, records);
        const RecordRows rows = RecordRows::from_record_set(records);
        RecordRows copy;
        // Rows are appended one at a time under their own keys. The equal list count below shows
        // that rows with the same fields still share a list in the copy, instead of bringing a new
        // one with each append.
        for (std::size_t row = 0; row < rows.size(); ++row)
            copy.append_row(rows, row, rows.key(row));
        QCOMPARE(copy, rows);
        QCOMPARE(copy.field_list_count(), rows.field_list_count());
        for (std::size_t row = 0; row < rows.size(); ++row)
            QVERIFY(copy.same_row(row, rows, row));

        // The positions are neither sorted nor adjacent, so the subset must follow the order
        // given. With the mixed rows, 3, 0, 2 gives key 10 first and then two realistic rows. Both
        // data sets have at least five rows, which keeps these positions in range.
        RowSubset subset{
            std::make_shared<const RecordRows>(rows),
            std::make_shared<const std::vector<std::size_t>>(std::vector<std::size_t>{3, 0, 2})};
        RecordSet chosen;
        for (std::size_t row : {3, 0, 2})
            chosen.set(records.at_index(row).first, records.at_index(row).second);
        QCOMPARE(subset.to_record_set(), chosen);
        const RowSubset own = subset.own_copy();
        // Another table pointer shows that the copy does not lean on the first table; the equal
        // contents below show that nothing was lost by it.
        QVERIFY(own.table != subset.table);
        QCOMPARE(own.size(), std::size_t{3});
        QCOMPARE(own.to_record_set(), chosen);
        QCOMPARE(RowSubset::all_of(rows).to_record_set(), records);
    }

    // Tables made by reordering a table's rows, or leaving some out, share its values and are
    // keyed by position; a table that adds values while it shares them takes its own first, so
    // that the others keep theirs.
    void reordered_rows_share_their_values_data() { rows_copied_between_tables_data(); }
    void reordered_rows_share_their_values() {
        QFETCH(RecordSet, records);
        const RecordRows rows = RecordRows::from_record_set(records);
        // Builds the expected result apart from the code under test: record order[i] of the source
        // goes under key i, since reordered tables drop the old keys.
        auto by_position = [&](std::vector<std::size_t> order) {
            RecordSet expected;
            for (std::size_t i = 0; i < order.size(); ++i)
                expected.set(std::int64_t(i), records.at_index(order[i]).second);
            return expected;
        };
        const std::size_t n = rows.size();
        std::vector<std::size_t> backwards(n);
        for (std::size_t i = 0; i < n; ++i)
            backwards[i] = n - 1 - i;
        const RecordRows reversed = rows.reversed_by_position();
        QVERIFY(reversed.shares_values_with(rows));
        QCOMPARE(reversed.to_record_set(), by_position(backwards));
        // These are positions in the reversed table, not in the source. With five rows the
        // reversed order is 4, 3, 2, 1, 0; leaving out positions 0, 2 and 4 keeps source rows 3
        // and 1, now under keys 0 and 1. The three positions are distinct because both data sets
        // have more than three rows.
        const std::vector<std::size_t> left_out = {0, 2, n - 1};
        const RecordRows fewer = reversed.without_rows(left_out);
        QVERIFY(fewer.shares_values_with(rows));
        std::vector<std::size_t> kept;
        for (std::size_t i = 0; i < n; ++i)
            if (std::find(left_out.begin(), left_out.end(), i) == left_out.end())
                kept.push_back(backwards[i]);
        QCOMPARE(fewer.to_record_set(), by_position(kept));

        RecordRows added = fewer;
        QVERIFY(added.shares_values_with(fewer));
        // The copy still shares its values with fewer at this point. Adding must separate them
        // first, and the comparisons below show that neither fewer nor reversed sees the new row.
        added.add(99, {{"employee_name", std::string("added later")}});
        QVERIFY(!added.shares_values_with(fewer));
        QCOMPARE(fewer.to_record_set(), by_position(kept));
        QCOMPARE(reversed.to_record_set(), by_position(backwards));
        QCOMPARE(added.record(added.size() - 1),
                 (EmployeeRecord{{"employee_name", std::string("added later")}}));
        // Clearing a table that shares its values empties that table alone; reversed still reads
        // all of its rows afterwards.
        RecordRows cleared = reversed;
        cleared.clear();
        QVERIFY(cleared.empty());
        QCOMPARE(reversed.to_record_set(), by_position(backwards));
    }

    // Rows that differ in one value, in a value's kind, or in a field's name or place.
    void rows_that_differ_are_told_apart_data() {
        QTest::addColumn<EmployeeRecord>("other");
        QTest::addColumn<bool>("same");
        const EmployeeRecord base = compared_record();
        // Works on a copy of base and replaces one value in place, so the record differs from base
        // in that value and in nothing else.
        auto with = [&base](const char* field, Value value) {
            EmployeeRecord record = base;
            record.set(field, std::move(value));
            return record;
        };
        std::string one_byte_off = *field_text(base, "notes");
        one_byte_off.back() = 'w';
        QTest::newRow("the same") << base << true;
        QTest::newRow("last byte of a long text") << with("notes", one_byte_off) << false;
        QTest::newRow("an empty value for an empty text") << with("empty", Value{}) << false;
        // The integer 2^62 against its text form: the two read alike but differ in kind, so
        // same_row must not compare them as text.
        QTest::newRow("an integer's text") << with("id", *field_text(base, "id")) << false;
        // Base is id, name, notes, empty. The loop completes reordered to name, id, notes, empty,
        // and fewer to id, name, notes, because at i = 3 the test i + 1 < 4 fails and the last
        // field is left out.
        EmployeeRecord reordered{base.at_index(1), base.at_index(0)};
        EmployeeRecord fewer{base.at_index(0), base.at_index(1)};
        for (std::size_t i = 2; i < base.size(); ++i) {
            reordered.set(base.at_index(i).first, base.at_index(i).second);
            if (i + 1 < base.size())
                fewer.set(base.at_index(i).first, base.at_index(i).second);
        }
        QTest::newRow("fields in another order") << reordered << false;
        QTest::newRow("a field fewer") << fewer << false;
    }
    void rows_that_differ_are_told_apart() {
        QFETCH(EmployeeRecord, other);
        QFETCH(bool, same);
        const RecordRows rows = RecordRows::from_record_set(RecordSet{{0, compared_record()}});
        // Behind another row, so that its texts stand elsewhere in the arena.
        const RecordRows others = RecordRows::from_record_set(
            RecordSet{{5, {{"x", std::string("padding")}}}, {0, other}});
        // Asked from both sides, since a comparison that walked the fields of one row alone could
        // miss a field that the other row has in addition.
        QCOMPARE(rows.same_row(0, others, 1), same);
        QCOMPARE(others.same_row(1, rows, 0), same);
    }

    void writing_rows_gives_the_record_set_s_bytes_data() {
        QTest::addColumn<RecordSet>("records");
        QTest::newRow("no records") << RecordSet{};
        QTest::newRow("one record") << test::realistic_rows(1);
        QTest::newRow("every kind and size of value") << awkward_rows();
        QTest::newRow("records naming other fields") << mixed_field_rows();
        QTest::newRow("1,000 rows: a full batch and the empty one") << test::realistic_rows(1000);
        QTest::newRow("3,000 rows with gaps, across frames") << test::realistic_rows(3000, 3);
    }
    void writing_rows_gives_the_record_set_s_bytes() {
        QFETCH(RecordSet, records);
        const RecordRows rows = RecordRows::from_record_set(records);
        const std::string expected = record_file::encode(records);
        QCOMPARE(record_file::encode_rows(rows), expected);
        // Read back as rows, the same bytes again.
        const auto read = record_file::decode_rows(expected);
        // Stops here with the decoder's reason when there are no rows; the lines below dereference
        // read.rows and rely on that.
        QVERIFY2(read.rows, read.reason.c_str());
        QCOMPARE(*read.rows, rows);
        QCOMPARE(record_file::encode_rows(*read.rows), expected);
    }

    void writing_chosen_rows() {
        const RecordSet records = mixed_field_rows();
        const RecordRows rows = RecordRows::from_record_set(records);
        // Positions, in the order to be written: 6 is key 13, 0 the first realistic row and 3 is
        // key 10. The bytes must match a record set filled in this order, not in the table's.
        const std::size_t which[] = {6, 0, 3};
        RecordSet chosen;
        for (std::size_t row : which)
            chosen.set(records.at_index(row).first, records.at_index(row).second);
        QCOMPARE(record_file::encode_rows(rows, which), record_file::encode(chosen));
        // An empty choice writes no rows at all, unlike the call without a second argument, which
        // writes the whole table.
        QCOMPARE(record_file::encode_rows(rows, {}), record_file::encode({}));
    }
};

// The main made here creates no application object, which these tests do without. The class is
// declared in a .cpp file, so its generated moc source has to be included after it.
QTEST_APPLESS_MAIN(TestRecordRows)
#include "test_record_rows.moc"
