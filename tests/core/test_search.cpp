// Search over the list's rows: which positions a text highlights, by field or over all fields,
// over compact rows made from records and over the rows of a store read.

#include "core/console.h"
#include "core/database.h"
#include "core/search.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace qm;

namespace {

// The contact fields are the same for every employee, so only the identifier, name, position,
// skills and password can tell two rows apart in a search.
EmployeeRecord employee(std::int64_t id, const std::string& name, const std::string& position,
                        const std::string& skills, const std::string& password = "pw") {
    return {{"employee_id", id},
            {"employee_name", name},
            {"password", password},
            {"position", position},
            {"ssn", "12-345-6789"},
            {"home_address", "10 Road"},
            {"email", "someone@example.com"},
            {"phone_number", "(123) 456-7890"},
            {"skills", skills}};
}

// Keyed by position, as the list page reads its rows.
RecordSet rows() {
    RecordSet records;
    // The place in this list is the position the tests expect. The identifiers are deliberately
    // out of order: employee 2 stands at position 5, so reading by identifier gives another order
    // than this one.
    const std::vector<EmployeeRecord> list = {
        employee(5, "John", "Sales Manager\n", "selling\n"),
        employee(15, "JOANNA", "Clerk\n", "filing\n"),
        employee(50, "Marjorie", "Driver\n", "MANAGER of the fleet\n"),
        employee(105, "Peter", "Cook\n", "soups\n", "zqxwvu"),
        employee(250, "Élodie", "Account manager\n", "ledgers\n"),
        employee(2, "Smith", "Salesman\n", "\n"),
        employee(60, "Ann", "Lead\n", "kitchen\n"),
        // The Kelvin sign and the dotted capital I lower to ASCII letters.
        employee(70,
                 "\xE2\x84\xAA"
                 "ate \xC4\xB0stanbul",
                 "Porter\n", "lifting\n"),
        employee(80, "Kim", "Porter\n", "Kitchen\n"),
    };
    std::int64_t position = 0;
    for (const auto& record : list)
        records.set(position++, record);
    return records;
}

using Positions = std::vector<std::int64_t>;

// The rows of rows() in a store of their own, read in identifier order: the positions whose
// rows the matcher takes, as positions of rows().
Positions store_search(const std::string& path, std::optional<std::string_view> field,
                       const std::string& text) {
    const RecordSet records = rows();
    // Only the table is created, with no administrator row, so the store holds exactly the rows of
    // rows().
    Database(path).execute(Database::kCreateTableSql);
    {
        TraceCapture quiet;
        // Each insert closes its store object's connection.
        for (const auto& [position, record] : records)
            Database(path).insert(record);
    }
    Positions found;
    const std::optional<RecordRows> stored = Database(path).select_all_rows(false);
    if (!stored)
        return found;
    // A row index of the store read counts in identifier order: row 0 is employee 2, which is
    // position 5 here. The identifier, which is the row's key in this read, leads back to the
    // position.
    for (std::size_t row : search(*stored, field, text))
        for (const auto& [position, record] : records)
            if (std::get<std::int64_t>(*record.find("employee_id")) == stored->key(row))
                found.push_back(position);
    // Walking the store by identifier meets the positions as 5, 0, 1, 2, 6, 7, 8, 3, 4, so they
    // are sorted before they are compared.
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

Q_DECLARE_METATYPE(std::optional<std::string>)
Q_DECLARE_METATYPE(Positions)

class TestSearch : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void highlights_data() {
        QTest::addColumn<std::optional<std::string>>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Positions>("expected");
        // No field chosen means a search over all fields.
        const std::optional<std::string> all;
        const std::optional<std::string> id = "employee_id";
        const std::optional<std::string> name = "employee_name";
        const std::optional<std::string> position = "position";

        // For the identifier a single digit is enough: 5, 15, 50, 105 and 250 all contain a 5.
        QTest::newRow("one digit of the identifier") << id << "5" << Positions{0, 1, 2, 3, 4};
        // The digits must be adjacent and in this order, which 50 and 250 satisfy. 105 has both
        // digits, but the other way round.
        QTest::newRow("identifier digits in order") << id << "50" << Positions{2, 4};
        QTest::newRow("identifier text as typed") << id << "a" << Positions{};
        QTest::newRow("identifier, empty text") << id << "" << Positions{};
        // Three names contain a j, yet one character highlights nothing outside the identifier;
        // the next row finds all three with two.
        QTest::newRow("one letter of a name") << name << "J" << Positions{};
        QTest::newRow("two letters in any case") << name << "jo" << Positions{0, 1, 2};
        QTest::newRow("non-ASCII capital") << name << "ÉL" << Positions{4};
        // The letter takes two bytes in UTF-8 but counts as one character, so it is too short as
        // well.
        QTest::newRow("one non-ASCII character") << name << "é" << Positions{};
        // Position 2 matches through its skills, "MANAGER of the fleet". The next row, limited to
        // the position field, drops it.
        QTest::newRow("all fields, any capitals") << all << "manager" << Positions{0, 2, 4};
        QTest::newRow("the same text in one field") << position << "manager" << Positions{0, 4};
        QTest::newRow("identifier among all fields") << all << "105" << Positions{3};
        // Peter's password contains this text, but a search over all fields leaves passwords out.
        QTest::newRow("only in a password") << all << "zqxw" << Positions{};
        // Smith is followed by Salesman, so fields joined without a separator would match here.
        QTest::newRow("across two fields") << all << "smithsales" << Positions{};
        // The line break is searched for like any other character and is not trimmed from the
        // typed text.
        QTest::newRow("a line break in the text") << all << "clerk\n" << Positions{1};
        QTest::newRow("empty text") << all << "" << Positions{};
        QTest::newRow("one character, all fields") << all << "a" << Positions{};
        // U+212A lowers to a plain k, so three bytes of the needle become one and the search is
        // for "ka".
        QTest::newRow("ASCII text, a needle that lowers to ASCII")
            << name << "\u212Aa" << Positions{7};
        QTest::newRow("text with a sign that lowers to ASCII") << name << "ka" << Positions{7};
        QTest::newRow("the dotted capital I, lowered") << name << "ist" << Positions{7};
        // Lowered, this is "kit", found in the skills of positions 6 and 8. Kim and Kate do not
        // contain it.
        QTest::newRow("a needle whose capital lowers to ASCII, all fields")
            << all << "\u212Ait" << Positions{6, 8};
        QTest::newRow("ASCII capitals in the needle") << all << "KITCH" << Positions{6, 8};
    }
    void highlights() {
        QFETCH(std::optional<std::string>, field);
        QFETCH(QString, text);
        QFETCH(Positions, expected);
        // The view points into `field`, which lives until both searches are done.
        std::optional<std::string_view> chosen;
        if (field)
            chosen = *field;
        const std::string typed = text.toStdString();

        // Over compact rows, whose row indices are the positions here.
        std::vector<std::size_t> indices =
            search(RecordRows::from_record_set(rows()), chosen, typed);
        QCOMPARE(Positions(indices.begin(), indices.end()), expected);

        // And over the rows of a store read, mapped once for the read.
        static int n = 0;
        // The counter gives each data row a new database, so no rows are left over from the one
        // before.
        const std::string path = m_dir.filePath(QStringLiteral("s%1.db").arg(++n)).toStdString();
        QCOMPARE(store_search(path, chosen, typed), expected);
    }

    // Compact rows whose records name other fields, or the same in another order.
    void rows_with_other_fields() {
        RecordSet records;
        records.set(0, {{"skills", std::string("Cooking")}, {"employee_id", std::int64_t{15}}});
        records.set(1, {{"employee_id", std::int64_t{51}}, {"skills", std::string("Baking")}});
        records.set(2, {{"notes", std::string("cooking")}});
        const RecordRows compact = RecordRows::from_record_set(records);
        // The third record contains "cooking" too, but under "notes", which a search over all
        // fields does not cover. The first two match although their fields stand in opposite
        // order.
        QCOMPARE(search(compact, std::nullopt, "king"), (std::vector<std::size_t>{0, 1}));
        QCOMPARE(search(compact, std::string_view("employee_id"), "5"),
                 (std::vector<std::size_t>{0, 1}));
        QCOMPARE(search(compact, std::string_view("skills"), "COOK"),
                 (std::vector<std::size_t>{0}));
    }

    void a_field_the_record_lacks_matches_nothing() {
        RecordSet records;
        records.set(0, EmployeeRecord{{"employee_id", std::int64_t{7}}});
        const RecordRows compact = RecordRows::from_record_set(records);
        // Two characters are enough for a text field, so it is the missing field alone that leaves
        // this without a match.
        QCOMPARE(search(compact, std::string_view("skills"), "77"), std::vector<std::size_t>{});
        QCOMPARE(search(compact, std::string_view("employee_id"), "7"),
                 std::vector<std::size_t>{0});
    }

    void lower_case_is_per_character_and_keeps_broken_bytes() {
        // Each character is lowered without regard to its neighbours: the sigma that ends the word
        // becomes σ, not the final form ς.
        QCOMPARE(to_lower("ÀÉÎ ΣΑΣ ДОМ Ǆ"), std::string("àéî σασ дом ǆ"));
        // The literal is split because \xff would otherwise take the B as another hex digit.
        const std::string broken = "A\xff"
                                   "B\xc3";
        // Bytes that are not UTF-8 pass through unchanged, even a lead byte at the very end, while
        // the letters around them are still lowered.
        QCOMPARE(to_lower(broken), std::string("a\xff"
                                               "b\xc3"));
        // The four characters take 1, 2, 3 and 4 bytes in UTF-8, so the count is 4 where the
        // length in bytes is 10.
        QCOMPARE(character_count("añ€𝄞"), std::size_t{4});
    }
};

QTEST_APPLESS_MAIN(TestSearch)
#include "test_search.moc"
