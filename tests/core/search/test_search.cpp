// Search over the list's rows: which positions a text highlights, by field or over all fields,
// over compact rows made from records and over the rows of a store read.

#include "core/search/search.h"
#include "core/search/search_index.h"
#include "core/store/database.h"
#include "core/store/store_cache.h"
#include "core/trace/console.h"
#include "support/core/trace_capture.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <random>

using namespace qm;

namespace {

// The text lower-cased as search folds it.
std::string to_lower(std::string_view text) {
    std::string out;
    append_lower(text, out);
    return out;
}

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
        // Greek with its final sigma, in both cases, and a sharp s.
        employee(90, "Οδυσσέας", "Ταχυδρόμος\n", "οδος\n"),
        employee(91, "ΟΔΟΣ ΕΡΜΟΥ", "Φύλακας\n", "\n"),
        employee(92, "Jürgen Weiß", "Fahrer\n", "Kochen\n"),
    };
    std::int64_t position = 0;
    for (const auto& record : list)
        records.set(position++, record);
    return records;
}

using Positions = std::vector<std::int64_t>;

// Stores the records in a store of their own.
void store_all(const std::string& path, const RecordSet& records) {
    Database(path).execute(Database::kCreateTableSql);
    TraceCapture quiet;
    // Each insert closes its store object's connection.
    for (const auto& [position, record] : records)
        Database(path).insert(record);
}

// The rows of rows() in a store of their own, read in identifier order: the positions whose
// rows the matcher takes, and those the index of the read finds, as positions of rows().
std::pair<Positions, Positions> store_search(const std::string& path,
                                             std::optional<std::string_view> field,
                                             const std::string& text) {
    const RecordSet records = rows();
    store_all(path, records);
    const std::optional<RecordRows> stored = Database(path).select_all_rows(false);
    if (!stored)
        return {};
    auto as_positions = [&](const std::vector<std::size_t>& found) {
        Positions positions;
        for (std::size_t row : found)
            for (const auto& [position, record] : records)
                if (std::get<std::int64_t>(*record.find("employee_id")) == stored->key(row))
                    positions.push_back(position);
        std::sort(positions.begin(), positions.end());
        return positions;
    };
    const std::unique_ptr<SearchIndex> index = SearchIndex::build(*stored);
    if (!index)
        return {};
    return {as_positions(search(*stored, field, text)),
            as_positions(index->find(*stored, field, text))};
}

// Texts made of what folds in uncommon ways: capitals and small letters, the Greek sigmas,
// the sharp s, the long s, the Kelvin sign, the dotted and dotless i, letters that fold to an
// ASCII letter and another character, ligatures, accents, digits, and bytes that are not UTF-8.
std::string awkward_text(std::mt19937& random, std::size_t length) {
    static const char* const pieces[] = {
        "a",  "A", "b", "K",    "k",    "s",        "S", "i", "I", "1", "5", "-", " ",
        "\n", "é", "É", "Σ",    "σ",    "ς",        "ß", "ẞ", "ſ", "K", "İ", "ı", "ŉ",
        "ẖ",  "ǅ", "ΐ", "\xff", "\xc3", "\xf5\x80", "ﬃ", "ﬅ", "n", "h", "t"};
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        text += pieces[random() % std::size(pieces)];
    return text;
}

} // namespace

Q_DECLARE_METATYPE(std::optional<std::string>)
Q_DECLARE_METATYPE(Positions)

class TestSearch : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::optional<RecordRows> m_many_rows;

    // Some megabytes of rows, each with texts outside ASCII, made once.
    const RecordRows& many_rows() {
        if (m_many_rows)
            return *m_many_rows;
        std::string filler;
        for (int i = 0; i < 150; ++i)
            filler += "\xC3\xB6";
        RecordRows& rows = m_many_rows.emplace();
        for (std::int64_t id = 1; id <= 12000; ++id) {
            const std::string skills = filler + (id % 3 == 0 ? " \xC3\x89T\xC3\xA9 " : " ") +
                                       (id % 997 == 0 ? "Rarity " : "") + "xy";
            rows.add(id * 10 + 7, employee(id * 10 + 7, "zw \xCE\xA3\xCF\x82 " + std::to_string(id),
                                           "Every" + std::to_string(id), skills));
        }
        return rows;
    }

private slots:
    void highlights_data() {
        QTest::addColumn<std::optional<std::string>>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Positions>("expected");
        const std::optional<std::string> all;
        const std::optional<std::string> id = "employee_id";
        const std::optional<std::string> name = "employee_name";
        const std::optional<std::string> position = "position";

        QTest::newRow("one digit of the identifier") << id << "5" << Positions{0, 1, 2, 3, 4};
        QTest::newRow("identifier digits in order") << id << "50" << Positions{2, 4};
        QTest::newRow("identifier text as typed") << id << "a" << Positions{};
        QTest::newRow("identifier, empty text") << id << "" << Positions{};
        QTest::newRow("one letter of a name") << name << "J" << Positions{};
        QTest::newRow("two letters in any case") << name << "jo" << Positions{0, 1, 2};
        QTest::newRow("non-ASCII capital") << name << "ÉL" << Positions{4};
        QTest::newRow("one non-ASCII character") << name << "é" << Positions{};
        QTest::newRow("all fields, any capitals") << all << "manager" << Positions{0, 2, 4};
        QTest::newRow("the same text in one field") << position << "manager" << Positions{0, 4};
        QTest::newRow("identifier among all fields") << all << "105" << Positions{3};
        QTest::newRow("only in a password") << all << "zqxw" << Positions{};
        QTest::newRow("across two fields") << all << "smithsales" << Positions{};
        QTest::newRow("a line break in the text") << all << "clerk\n" << Positions{1};
        QTest::newRow("empty text") << all << "" << Positions{};
        QTest::newRow("one character, all fields") << all << "a" << Positions{};
        QTest::newRow("ASCII text, a needle that lowers to ASCII")
            << name << "\u212Aa" << Positions{7};
        QTest::newRow("text with a sign that lowers to ASCII") << name << "ka" << Positions{7};
        QTest::newRow("the dotted capital I, lowered") << name << "ist" << Positions{7};
        QTest::newRow("a needle whose capital lowers to ASCII, all fields")
            << all << "\u212Ait" << Positions{6, 8};
        QTest::newRow("ASCII capitals in the needle") << all << "KITCH" << Positions{6, 8};
        QTest::newRow("a final sigma in capitals finds the small one")
            << all << "ΟΔΟΣ" << Positions{9, 10};
        QTest::newRow("a small final sigma finds the capital") << all << "οδος" << Positions{9, 10};
        QTest::newRow("the small sigma within a word") << name << "ΟΔΥΣΣ" << Positions{9};
        QTest::newRow("a sharp s finds its two letters") << name << "WEISS" << Positions{11};
        QTest::newRow("two letters find a sharp s") << all << "eiß" << Positions{11};
    }
    void highlights() {
        QFETCH(std::optional<std::string>, field);
        QFETCH(QString, text);
        QFETCH(Positions, expected);
        std::optional<std::string_view> chosen;
        if (field)
            chosen = *field;
        const std::string typed = text.toStdString();

        // Over compact rows, whose row indices are the positions here.
        std::vector<std::size_t> indices =
            search(RecordRows::from_record_set(rows()), chosen, typed);
        QCOMPARE(Positions(indices.begin(), indices.end()), expected);

        // And over the rows of a store read, mapped once for the read, and through its index.
        static int n = 0;
        const std::string path = m_dir.filePath(QStringLiteral("s%1.db").arg(++n)).toStdString();
        const auto [matched, indexed] = store_search(path, chosen, typed);
        QCOMPARE(matched, expected);
        QCOMPARE(indexed, expected);
    }

    // The index finds what the matcher finds, over many rows of awkward texts and many texts
    // looked for, by every field and over all of them; and so does the cache's search over its
    // kept rows in the other order and after a delete of its own.
    void index_finds_what_the_matcher_finds() {
        std::mt19937 random(20240611);
        RecordSet records;
        for (std::int64_t id = 1; id <= 300; ++id) {
            EmployeeRecord record;
            record.set("employee_id", id * 37);
            for (std::size_t f = 1; f < kColumns.size(); ++f)
                record.set(std::string(kColumns[f]),
                           random() % 9 == 0 ? Value{}
                                             : Value(awkward_text(random, random() % 12)));
            // A text long enough to be kept in the arena's other form, and a long one.
            if (id == 6)
                record.set("skills", std::string((std::size_t{1} << 21) + 5, 'q'));
            if (id == 7)
                record.set("employee_name", std::string(70000, 'Q') + "Σ");
            records.set(id, std::move(record));
        }
        const std::string path = m_dir.filePath(QStringLiteral("differential.db")).toStdString();
        store_all(path, records);

        StoreCache cache;
        const auto kept = Database(path, &cache).select_all_kept(false);
        QVERIFY(kept);
        const std::unique_ptr<SearchIndex> index = SearchIndex::build(**kept);
        QVERIFY(index);
        std::vector<std::string> needles = {"qΣ", "QQ", "3", "37", "-", "ss", "SS", "ΣΣ", "\xff"};
        for (int i = 0; i < 150; ++i) {
            const auto& [key, record] = records.at_index(random() % records.size());
            const Value& value = record.at_index(1 + random() % (kColumns.size() - 1)).second;
            const std::string text = std::holds_alternative<std::string>(value)
                                         ? std::get<std::string>(value)
                                         : awkward_text(random, 3);
            const std::size_t from = text.empty() ? 0 : random() % text.size();
            needles.push_back(i % 3 == 0 ? awkward_text(random, 1 + random() % 3)
                                         : text.substr(from, 1 + random() % 6));
        }
        std::vector<std::optional<std::string_view>> fields = {std::nullopt, "password"};
        for (std::string_view field : kSearchableFields)
            fields.push_back(field);
        // Each needle is also the first an index of its own is asked for, since the index folds
        // its texts only once a needle could be found in them and not as stored.
        for (const std::string& needle : needles) {
            const std::unique_ptr<SearchIndex> first = SearchIndex::build(**kept);
            for (const auto& field : fields) {
                const std::vector<std::size_t> expected = search(**kept, field, needle);
                const std::string what = needle + " in " + std::string(field.value_or("all"));
                QVERIFY2(first->find(**kept, field, needle) == expected,
                         qPrintable(QString::fromStdString("first " + what)));
                QVERIFY2(index->find(**kept, field, needle) == expected,
                         qPrintable(QString::fromStdString(what)));
            }
        }

        // The kept rows reversed, then one of them deleted by the program itself.
        const auto reversed = Database(path, &cache).select_all_kept(true);
        QVERIFY(reversed);
        {
            TraceCapture quiet;
            QCOMPARE(Database(path, &cache).delete_entry(37 * 150), Outcome::Done);
        }
        const auto after = Database(path, &cache).select_all_kept(true);
        QVERIFY(after && (*after)->shares_values_with(**kept));
        for (const auto& rows : {*reversed, *after})
            for (std::size_t i = 0; i < needles.size(); i += 4)
                for (const auto& field : {fields[0], fields[3], fields[8]})
                    QCOMPARE(cache.search(*rows, field, needles[i]),
                             search(*rows, field, needles[i]));
    }

    // Over rows enough for the index to look through them in parts at once, it finds each
    // row once, those at the parts' edges too, and no match runs from one row into the next.
    void index_finds_each_row_once_over_many_rows_data() {
        QTest::addColumn<std::string>("needle");
        QTest::newRow("in every row, as stored") << std::string("every");
        QTest::newRow("in every row, folded") << std::string("\xCF\x83\xCF\x83");
        QTest::newRow("in every third row, folded") << std::string("\xC3\xA9t\xC3\xA9");
        QTest::newRow("rare") << std::string("rarity");
        QTest::newRow("a row's end and the next row's start") << std::string("xyzw");
        QTest::newRow("in every row's identifier") << std::string("7");
    }
    void index_finds_each_row_once_over_many_rows() {
        QFETCH(std::string, needle);
        const RecordRows& rows = many_rows();
        const std::unique_ptr<SearchIndex> index = SearchIndex::build(rows);
        QVERIFY(index);
        for (const std::optional<std::string_view> field :
             {std::optional<std::string_view>{}, std::optional<std::string_view>{"skills"}}) {
            const std::vector<std::size_t> expected = search(rows, field, needle);
            QCOMPARE(index->find(rows, field, needle), expected);
        }
        QCOMPARE(index->find(rows, std::nullopt, "every").size(), rows.size());
    }

    // Compact rows whose records name other fields, or the same in another order.
    void rows_with_other_fields() {
        RecordSet records;
        records.set(0, {{"skills", std::string("Cooking")}, {"employee_id", std::int64_t{15}}});
        records.set(1, {{"employee_id", std::int64_t{51}}, {"skills", std::string("Baking")}});
        records.set(2, {{"notes", std::string("cooking")}});
        const RecordRows compact = RecordRows::from_record_set(records);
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
        QCOMPARE(search(compact, std::string_view("skills"), "77"), std::vector<std::size_t>{});
        QCOMPARE(search(compact, std::string_view("employee_id"), "7"),
                 std::vector<std::size_t>{0});
    }

    void folding_is_full_and_lower_case_per_character() {
        QCOMPARE(fold_for_search("ΟΔΟΣ Straße ǅ \u212A \u0130"), std::string("οδοσ strasse ǆ k i"));
        QCOMPARE(to_lower("ÀÉÎ ΣΑΣ ДОМ Ǆ"), std::string("àéî σασ дом ǆ"));
        QCOMPARE(character_count("añ€𝄞"), std::size_t{4});
    }

    // Every ASCII byte that a character outside ASCII folds to is among those the index looks
    // for beyond the arena.
    void characters_outside_ascii_fold_to_the_ascii_named() {
        const std::bitset<128> named = ascii_folded_from_others();
        QVERIFY(named.test('s') && named.test('k') && named.test('i'));
        QVERIFY(!named.test('q') && !named.test('Q') && !named.test('-') && !named.test('5'));
        SearchFolder folder;
        std::string folded;
        for (std::uint32_t c = 0x80; c <= 0x10FFFF; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            char encoded[4];
            std::size_t n = 0;
            if (c < 0x800) {
                encoded[n++] = static_cast<char>(0xC0 | (c >> 6));
            } else if (c < 0x10000) {
                encoded[n++] = static_cast<char>(0xE0 | (c >> 12));
                encoded[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            } else {
                encoded[n++] = static_cast<char>(0xF0 | (c >> 18));
                encoded[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                encoded[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            }
            encoded[n++] = static_cast<char>(0x80 | (c & 0x3F));
            folded.clear();
            folder.append(std::string_view(encoded, n), folded);
            QVERIFY2(!folded.empty(), qPrintable(QString::number(c, 16)));
            for (char b : folded)
                if (static_cast<unsigned char>(b) < 0x80 &&
                    !named.test(static_cast<unsigned char>(b)))
                    QFAIL(
                        qPrintable(QStringLiteral("U+%1 folds to %2").arg(c, 4, 16).arg(QChar(b))));
        }
    }

    void folding_and_lower_case_keep_broken_bytes() {
        const std::string broken = "A\xff"
                                   "B\xc3";
        const std::string lowered = "a\xff"
                                    "b\xc3";
        QCOMPARE(fold_for_search(broken), lowered);
        QCOMPARE(to_lower(broken), lowered);
    }
};

QTEST_APPLESS_MAIN(TestSearch)
#include "test_search.moc"
