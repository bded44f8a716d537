// The mask rules on their own: keystroke sequences run through press rule, the key's own
// effect at the end of the content, and release rule; single rule steps; the e-mail check.

#include "core/rules/field_masks.h"

#include <QtTest>

#include <random>
#include <regex>

using namespace qm;

namespace {

// In key sequences "\b" stands for Backspace and "⇧" for Shift, which inserts nothing.
constexpr char32_t kBackspace = U'\b';
// The code point of the arrow written in the key sequences. type_keys runs both rules for it but
// inserts nothing, which shows what a rule does by itself.
constexpr char32_t kShift = U'\u21e7';

// Gives one element per code point. A QString holds UTF-16 units, in which an emoji takes two, and
// the length rules would then count it twice.
std::u32string u32(const QString& s) {
    return s.toStdU32String();
}

QString qs(const std::u32string& s) {
    return QString::fromStdU32String(s);
}

using PressRule = MaskResult (*)(std::u32string, MaskKey);
using ReleaseRule = MaskResult (*)(std::u32string);

// The content after the last key and the flag that key's release rule gave. With no keys the flag
// stays false, whatever the starting content.
struct Typed {
    std::u32string content;
    bool flag = false;
};

// One keystroke after another, with the cursor at the end: the press rule, then what the
// key itself does to the content, then the release rule, which sets the flag last.
Typed type_keys(std::u32string content, const std::u32string& keys, PressRule press,
                ReleaseRule release) {
    Typed out{std::move(content), false};
    for (char32_t key : keys) {
        const bool backspace = key == kBackspace;
        // Shift counts as Other here, so the press rule may add a separator even though no
        // character follows it.
        MaskResult pressed = press(out.content, backspace ? MaskKey::Backspace : MaskKey::Other);
        out.content = std::move(pressed.content);
        if (backspace) {
            // The press rule can leave nothing to delete, as with Backspace in an empty field, and
            // pop_back on an empty string is undefined.
            if (!out.content.empty())
                out.content.pop_back();
        } else if (key != kShift) {
            out.content.push_back(key);
        }
        // Release sees the content with the new character already in it, so an unwanted key is
        // taken out here and not stopped beforehand. Its flag replaces the one from the press
        // rule, which is dropped.
        MaskResult released = release(out.content);
        out.content = std::move(released.content);
        out.flag = released.flag;
    }
    return out;
}

} // namespace

// Checks the rules at two levels. The typing cases run whole keystrokes through type_keys, while
// the press and release cases call one rule once and show the state between, which a user would
// not see settled. When a typing case fails, the single-step cases tell which half changed. In
// their tables the ssn column picks the pair of rules: true for the ssn functions, false for the
// phone ones. The e-mail check has no keystrokes and is tested on finished texts.
class TestFieldMasks : public QObject {
    Q_OBJECT

private slots:
    // Keys typed with the cursor at the end, through either field's rules.
    void typing_data() {
        QTest::addColumn<bool>("ssn");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("flag");
        // The hyphens arrive with the key after them: pressing 3 turns 12 into 12-, and the digit
        // then makes 12-3; pressing 6 turns 12-345 into 12-345-. The ninth digit brings the
        // content to eleven characters and the flag to true.
        QTest::newRow("ssn: nine digits") << true << ""
                                          << "123456789"
                                          << "12-345-6789" << true;
        QTest::newRow("ssn: eight digits, not yet") << true << ""
                                                    << "12345678"
                                                    << "12-345-678" << false;
        // The press rule leaves the full number alone, the 0 makes it twelve characters long, and
        // release cuts it back to eleven, so the flag is true again after the extra key.
        QTest::newRow("ssn: tenth digit removed at release") << true << ""
                                                             << "1234567890"
                                                             << "12-345-6789" << true;
        QTest::newRow("ssn: letter after 12-3") << true << "12-3"
                                                << "a"
                                                << "12-3" << false;
        // The press rule has added its hyphen before the letter goes in: 12 becomes 12-, then
        // 12-a, and release takes off the letter but not the hyphen.
        QTest::newRow("ssn: letter on 12 leaves the hyphen") << true << "12"
                                                             << "a"
                                                             << "12-" << false;
        QTest::newRow("ssn: shift on 12 appends the hyphen") << true << "12"
                                                             << "⇧"
                                                             << "12-" << false;
        // The rule's hyphen comes first and the typed one second. Release lets a hyphen at the end
        // stand, so both remain.
        QTest::newRow("ssn: hyphen after 12") << true << "12"
                                              << "-"
                                              << "12--" << false;
        // The typed hyphen makes 12--, and 12--34 then has six characters and gets another one
        // before the 5. After the 8 the content is 12--34-5678, eleven characters long but with
        // three hyphens, so the flag is false; the 9 is cut off at release.
        QTest::newRow("ssn: 12-- never reaches a true flag") << true << ""
                                                             << "12-3456789"
                                                             << "12--34-5678" << false;
        // Shift on 12 already appends the hyphen. When 3 is pressed the content is 12-, three
        // characters long, so no second hyphen is added.
        QTest::newRow("ssn: shift before every digit") << true << ""
                                                       << "⇧1⇧2⇧3"
                                                       << "12-3" << false;
        // Ten characters plus the 9 make eleven, with two hyphens among them. That is enough for a
        // true flag, wherever the hyphens stand.
        QTest::newRow("ssn: hyphens where the user put them") << true << "1-2-345678"
                                                              << "9"
                                                              << "1-2-3456789" << true;
        // The press rule turns 12-345 into 12-34-, and the key's own deletion takes the hyphen
        // off. One Backspace thus costs the user one digit, although a separator was due at this
        // length.
        QTest::newRow("ssn: backspace on 12-345") << true << "12-345"
                                                  << "\b"
                                                  << "12-34" << false;
        QTest::newRow("ssn: backspace on 12") << true << "12"
                                              << "\b"
                                              << "1" << false;
        // Here the press rule must leave the single character for the key to delete.
        QTest::newRow("ssn: backspace on one digit") << true << "1"
                                                     << "\b"
                                                     << "" << false;
        QTest::newRow("ssn: backspace on a full number") << true << "12-345-6789"
                                                         << "\b"
                                                         << "12-345-678" << false;
        QTest::newRow("ssn: backspace then the digit again") << true << "12-345-6789"
                                                             << "\b9"
                                                             << "12-345-6789" << true;
        QTest::newRow("ssn: backspace empties the field") << true << "12-345-6789"
                                                          << "\b\b\b\b\b\b\b\b\b\b\b"
                                                          << "" << false;
        QTest::newRow("ssn: backspace on an empty field") << true << ""
                                                          << "\b\b"
                                                          << "" << false;
        QTest::newRow("ssn: return removed at release") << true << "12-3"
                                                        << "\n"
                                                        << "12-3" << false;
        QTest::newRow("ssn: tab removed at release") << true << "12-345-6789"
                                                     << "\t"
                                                     << "12-345-6789" << true;
        // The start is ten code points long, so the 9 is the eleventh and stays. Counted in UTF-16
        // units the result would be twelve long and the 9 would be cut off.
        QTest::newRow("ssn: a wide character counts once") << true << "12-3😀5-678"
                                                           << "9"
                                                           << "12-3😀5-6789" << true;
        // An Arabic-Indic digit is a digit to Unicode, but release drops it like a letter, so a
        // digit test that follows Unicode must not be used in the rule.
        QTest::newRow("ssn: only ASCII digits are kept") << true << "12-3"
                                                         << "٤"
                                                         << "12-3" << false;
        // Separators again come before the next key: 1 becomes (1, then (123 becomes (123) with a
        // space, and (123) 456 gets its hyphen. Ten digits and four separators make the fourteen
        // characters that the flag needs.
        QTest::newRow("phone: ten digits") << false << ""
                                           << "1234567890"
                                           << "(123) 456-7890" << true;
        QTest::newRow("phone: nine digits, not yet") << false << ""
                                                     << "123456789"
                                                     << "(123) 456-789" << false;
        QTest::newRow("phone: eleventh digit removed at release") << false << ""
                                                                  << "12345678901"
                                                                  << "(123) 456-7890" << true;
        QTest::newRow("phone: letter at the end removed") << false << "(12"
                                                          << "x"
                                                          << "(12" << false;
        // As with the ssn hyphen, the press rule leaves (123) 45- and the key deletes the hyphen,
        // so the 6 is what the user loses.
        QTest::newRow("phone: backspace on (123) 456") << false << "(123) 456"
                                                       << "\b"
                                                       << "(123) 45" << false;
        QTest::newRow("phone: backspace on (123") << false << "(123"
                                                  << "\b"
                                                  << "(12" << false;
        QTest::newRow("phone: backspace on one digit") << false << "1"
                                                       << "\b"
                                                       << "" << false;
        QTest::newRow("phone: backspace empties the field") << false << "(123) 456-7890"
                                                            << "\b\b\b\b\b\b\b\b\b\b\b\b\b\b"
                                                            << "" << false;
        // The last digit makes fourteen characters, the full length, but there is no space among
        // them, so length alone does not set the phone flag.
        QTest::newRow("phone: no space is no phone number") << false << "(123)-456-789"
                                                            << "1"
                                                            << "(123)-456-7891" << false;
        QTest::newRow("phone: return removed at release") << false << "(123) 4"
                                                          << "\n"
                                                          << "(123) 4" << false;
        QTest::newRow("phone: retyping the last digit") << false << "(123) 456-7890"
                                                        << "\b0"
                                                        << "(123) 456-7890" << true;
    }

    void typing() {
        QFETCH(bool, ssn);
        QFETCH(QString, start);
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        QFETCH(bool, flag);
        // The press and release rules must come from the same field, as the two fields differ in
        // length and separators.
        const Typed typed =
            ssn ? type_keys(u32(start), u32(keys), ssn_press_rule, ssn_char_limit)
                : type_keys(u32(start), u32(keys), phone_press_rule, phone_char_limit);
        QCOMPARE(qs(typed.content), shown);
        QCOMPARE(typed.flag, flag);
    }

    // What one press rule leaves for the key: the separators, and the Backspace step's
    // arrangement that the key's own deletion completes.
    void press_rule_data() {
        QTest::addColumn<bool>("ssn");
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("backspace");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("flag");
        QTest::newRow("ssn: hyphen at two") << true << "12" << false << "12-" << false;
        // Two characters, the length at which 12 gets its hyphen, but nothing is added to two
        // hyphens. The six hyphens below show the same for the second place.
        QTest::newRow("ssn: two hyphens stay two") << true << "--" << false << "--" << false;
        QTest::newRow("ssn: hyphen at six") << true << "12-345" << false << "12-345-" << false;
        QTest::newRow("ssn: six hyphens") << true << "------" << false << "------" << false;
        // The line break goes before the length is looked at: 12 with a break is three characters
        // long, and what remains has the two that call for a hyphen.
        QTest::newRow("ssn: line break dropped first") << true << "12\n" << false << "12-" << false;
        QTest::newRow("ssn: well formed")
            << true << "12-345-6789" << false << "12-345-6789" << true;
        QTest::newRow("ssn: any two hyphens")
            << true << "1-2-3456789" << false << "1-2-3456789" << true;
        // The last digit is already gone and a hyphen stands in its place, for the key to delete.
        // Without that trailing hyphen the key would take a second digit.
        QTest::newRow("ssn: backspace keeps the appended hyphen last")
            << true << "12-345" << true << "12-34-" << false;
        QTest::newRow("ssn: backspace on two") << true << "12" << true << "1-" << false;
        // One character: the Backspace step keeps it, and the key's own deletion removes it.
        QTest::newRow("ssn: backspace on one character") << true << "1" << true << "1" << false;
        QTest::newRow("ssn: backspace on a lone hyphen") << true << "-" << true << "-" << false;
        // The line break is dropped and nothing is left, so the key that follows finds an empty
        // content; type_keys allows for that before it deletes.
        QTest::newRow("ssn: backspace on a line break") << true << "\n" << true << "" << false;
        // A full number is left whole and still flagged true at the press. The key then deletes
        // the last digit, and the flag turns false at release.
        QTest::newRow("ssn: backspace on a full number")
            << true << "12-345-6789" << true << "12-345-6789" << true;
        QTest::newRow("ssn: backspace on nothing") << true << "" << true << "" << false;
        QTest::newRow("phone: bracket in front") << false << "1" << false << "(1" << false;
        QTest::newRow("phone: bracket typed") << false << "(" << false << "(" << false;
        // The closing bracket and the space are added in one step, so (123 grows from four
        // characters to six before the next digit.
        QTest::newRow("phone: bracket and space together")
            << false << "(123" << false << "(123) " << false;
        QTest::newRow("phone: hyphen at nine")
            << false << "(123) 456" << false << "(123) 456-" << false;
        QTest::newRow("phone: backspace on nine")
            << false << "(123) 456" << true << "(123) 45-" << false;
        QTest::newRow("phone: well formed")
            << false << "(123) 456-7890" << false << "(123) 456-7890" << true;
        QTest::newRow("phone: no space")
            << false << "(123)-456-7891" << false << "(123)-456-7891" << false;
    }

    // The key itself has no effect here, so a Backspace case shows the arrangement before the
    // deletion, one character longer than what the field ends up with where there is something to
    // delete.
    void press_rule() {
        QFETCH(bool, ssn);
        QFETCH(QString, content);
        QFETCH(bool, backspace);
        QFETCH(QString, after);
        QFETCH(bool, flag);
        const MaskKey key = backspace ? MaskKey::Backspace : MaskKey::Other;
        const MaskResult result =
            ssn ? ssn_press_rule(u32(content), key) : phone_press_rule(u32(content), key);
        QCOMPARE(qs(result.content), after);
        QCOMPARE(result.flag, flag);
    }

    void release_rule_data() {
        QTest::addColumn<bool>("ssn");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("flag");
        QTest::newRow("ssn: twelfth removed") << true << "12-345-67890"
                                              << "12-345-6789" << true;
        // Twelve characters lose the last one, the 9, and the x that is now at the end stays: the
        // cut for length is the one removal made. The flag is true because it rests on length and
        // hyphens, not on digits.
        QTest::newRow("ssn: a letter inside still counts as a character") << true << "12-345-678x9"
                                                                          << "12-345-678x" << true;
        QTest::newRow("ssn: letter at the end") << true << "12-3a"
                                                << "12-3" << false;
        // Release looks at the end of the content, so a letter with a digit after it is not taken
        // out.
        QTest::newRow("ssn: letter in the middle stays") << true << "12-3a5"
                                                         << "12-3a5" << false;
        QTest::newRow("ssn: empty") << true << ""
                                    << "" << false;
        QTest::newRow("ssn: hyphen at the end stays") << true << "12-"
                                                      << "12-" << false;
        QTest::newRow("phone: fifteenth removed") << false << "(123) 456-78901"
                                                  << "(123) 456-7890" << true;
        // The space belongs to the phone separators and stays at the end, while the tab below is
        // removed.
        QTest::newRow("phone: separators stay") << false << "(12) "
                                                << "(12) " << false;
        QTest::newRow("phone: tab at the end") << false << "(123) 456-7890\t"
                                               << "(123) 456-7890" << true;
        QTest::newRow("phone: no space") << false << "(123)-456-7891"
                                         << "(123)-456-7891" << false;
    }

    void release_rule() {
        QFETCH(bool, ssn);
        QFETCH(QString, content);
        QFETCH(QString, after);
        QFETCH(bool, flag);
        const MaskResult result =
            ssn ? ssn_char_limit(u32(content)) : phone_char_limit(u32(content));
        QCOMPARE(qs(result.content), after);
        QCOMPARE(result.flag, flag);
    }

    void email_check_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "john@example.com" << true;
        QTest::newRow("dot in the local part") << "john.doe@example.com" << true;
        QTest::newRow("local part starts with an underscore") << "_jd@example.com" << true;
        // The pattern's last class is written [A-Z|a-z], in which the bar is a plain member and
        // not an alternative, so c|m passes as three characters of the last part.
        QTest::newRow("bar between letters of the last part") << "jd@example.c|m" << true;
        QTest::newRow("all the local signs") << "a%b+c-d@mail-host.co.uk" << true;
        QTest::newRow("capitals") << "JD@EXAMPLE.COM" << true;
        QTest::newRow("starts with a digit") << "1jd@example.com" << true;
        QTest::newRow("last part of one letter") << "jd@example.c" << false;
        // The pattern opens with a word boundary, so the first character must be a letter, digit
        // or underscore. A hyphen or dot is allowed in the local part, but not in front.
        QTest::newRow("local part starts with a hyphen") << "-jd@example.com" << false;
        QTest::newRow("local part starts with a dot") << ".jd@example.com" << false;
        // The bar is in the class of the last part, but the closing word boundary needs a word
        // character before the end, so com| fails where c|m passes.
        QTest::newRow("ends with a bar") << "jd@example.com|" << false;
        QTest::newRow("ends with a space") << "jd@example.com " << false;
        QTest::newRow("starts with a space") << " jd@example.com" << false;
        QTest::newRow("empty local part") << "@example.com" << false;
        QTest::newRow("no at sign") << "jd.example.com" << false;
        // The last part takes no digits, and the match has to reach the end of the text, so co
        // cannot be accepted with the 1 left over.
        QTest::newRow("last part ends with a digit") << "jd@example.co1" << false;
        QTest::newRow("only a part of the text matches") << "jd@example.com and more" << false;
        QTest::newRow("letter beyond ASCII") << "jé@example.com" << false;
        QTest::newRow("empty") << "" << false;
    }

    void email_check() {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        QCOMPARE(email_well_formed(u32(address)), accepted);
    }

    // Texts far longer than any address: the check neither recurses per character nor slows
    // down beyond the text's length, and gives the short form's answer.
    void email_check_of_a_long_text_data() {
        QTest::addColumn<int>("length");
        QTest::newRow("20,000") << 20000;
        QTest::newRow("100,000") << 100000;
        QTest::newRow("1,000,000") << 1000000;
    }

    void email_check_of_a_long_text() {
        QFETCH(int, length);
        const auto n = static_cast<std::size_t>(length);
        // The long run is placed in turn in the local part, the domain and the last part, so that
        // a step which recursed or started over in any of the three would show. The rejected forms
        // go wrong near the end, after the run has been read.
        const std::u32string local(n, U'a');
        QVERIFY(email_well_formed(local + U"@example.com"));
        QVERIFY(!email_well_formed(local + U"@example.c"));
        QVERIFY(email_well_formed(U"jd@" + std::u32string(n, U'x') + U".com"));
        QVERIFY(email_well_formed(U"jd@example." + std::u32string(n, U'm')));
        QVERIFY(!email_well_formed(U"jd@example." + std::u32string(n, U'm') + U"1"));
        // Dots on both sides of the at sign give a backtracking engine the most ways to try.
        std::u32string dotted;
        // Grows by two characters up to half the length: for 20,000 that is 5,000 pairs, and the
        // two copies used below bring the whole text to about n.
        while (dotted.size() < n / 2)
            dotted += U"a.";
        QVERIFY(email_well_formed(dotted + U"b@" + dotted + U"cd"));
        // The part after the last dot is a single letter, so the text fails, but each earlier dot
        // in the domain is a place where the last part might have begun.
        QVERIFY(!email_well_formed(dotted + U"b@" + dotted + U"c"));
        // A second at sign after a long and well-formed start: no part of the pattern after the
        // first one can hold it.
        QVERIFY(!email_well_formed(dotted + U"b@" + dotted + U"c@d.ef"));
        QVERIFY(!email_well_formed(std::u32string(n, U'@')));
    }

    // The check accepts exactly what the pattern's own backtracking reading does, on short
    // texts of the characters that matter to it: random ones, and ones shaped like addresses.
    void email_check_agrees_with_the_pattern() {
        // The reference for the check. It runs on short texts alone, because a backtracking
        // std::regex may recurse with the length of its input.
        const std::regex pattern(R"(\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Z|a-z]{2,}\b)",
                                 std::regex::ECMAScript);
        // There is no at sign in this alphabet, so the even turns below supply rejections, and the
        // acceptances must come from the odd ones.
        const std::u32string any = U"aZ1_.-|% \u00e9\t";
        // Mostly what an address part holds, and a few characters that end it.
        const std::u32string part = U"abZ19_.-%+| \u00e9";
        const std::u32string ending = U"abcZ|1.";
        // A fixed seed, so the same build tries the same texts on each run and a failure can be
        // repeated.
        std::mt19937 random(11);
        std::uniform_int_distribution<int> length(0, 4);
        // Gives zero to four characters, so a part can be empty and the ending can be shorter than
        // the two letters required. The upper bound of pick is inclusive, hence size() - 1.
        auto piece = [&](const std::u32string& alphabet) {
            std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
            std::u32string text;
            for (int k = length(random); k > 0; --k)
                text.push_back(alphabet[pick(random)]);
            return text;
        };
        int accepted = 0;
        int rejected = 0;
        for (int i = 0; i < 20000; ++i) {
            const std::u32string text =
                i % 2 ? piece(part) + U"@" + piece(part) + U"." + piece(ending)
                      : piece(any) + piece(any) + piece(any);
            std::string narrow;
            // std::regex reads single chars, so a code point beyond ASCII becomes one 0x7f, which
            // is in none of the pattern's classes and is no word character. Encoding it as UTF-8
            // would turn one character into several.
            for (char32_t c : text)
                narrow.push_back(c < 0x80 ? static_cast<char>(c) : '\x7f');
            // regex_match demands that the whole text fits, as the check does; regex_search would
            // accept an address with other text around it.
            const bool expected = std::regex_match(narrow, pattern);
            (expected ? accepted : rejected) += 1;
            if (email_well_formed(text) != expected)
                QFAIL(qPrintable(QString("differs on '%1'").arg(qs(text))));
        }
        // Both answers were compared, many times each.
        QVERIFY(accepted > 100);
        QVERIFY(rejected > 100);
    }

    void shape_checks_count_code_points() {
        // Two emoji in place of digits: eleven code points and two hyphens satisfy the shape,
        // which looks neither at digits nor at UTF-16 units. The phone case with three accented
        // letters does the same at fourteen.
        QVERIFY(ssn_well_formed(U"\U0001F600\U0001F600-345-6789"));
        QVERIFY(!ssn_well_formed(U"12-345-678"));
        QVERIFY(!ssn_well_formed(U"12-345-67-9-"));
        QVERIFY(phone_well_formed(U"(\u00e9\u00e9\u00e9) 456-7890"));
        QVERIFY(!phone_well_formed(U"(123) 456-789"));
    }

    // The whole text is compared, so the order of the names and the absence of spaces are fixed
    // too. The braces fill the flags in the order ssn, email, phone number.
    void flags_line_in_order() {
        QCOMPARE(QString::fromStdString(flags_line({})),
                 QString("{\"ssn\":false,\"email\":false,\"phone_number\":false}"));
        QCOMPARE(QString::fromStdString(flags_line({true, false, true})),
                 QString("{\"ssn\":true,\"email\":false,\"phone_number\":true}"));
    }
};

// The rules are plain functions on strings and need no application object, so the main made here
// creates none. The moc source must follow, because the test class is declared in this .cpp file.
QTEST_APPLESS_MAIN(TestFieldMasks)
#include "test_field_masks.moc"
