// The console trace: every line stays one line of printable text, whatever the values on it.

#include "core/console.h"

#include <QtTest>

using namespace qm;

namespace {

// The size is passed on, so a NUL within the bytes does not end the text. The view points into the
// array and is valid only while that array lives unchanged.
std::string_view view(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// Copies by length for the same reason: a captured line may hold any byte.
QByteArray bytes(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

class TestConsole : public QObject {
    Q_OBJECT

private slots:
    // A text on a line (a typed user name, a path, an engine's message) and the same text as a
    // record's value, in the JSON the records are written in.
    void control_characters_are_escaped_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("value");
        auto row = [](const char* name, QByteArray text, QByteArray line, QByteArray value) {
            QTest::newRow(name) << text << line << value;
        };
        row("plain", "Ann Lee", "Ann Lee", "\"Ann Lee\"");
        row("line break forging a line", "admin\nDatabase created successfully",
            "admin\\nDatabase created successfully", "\"admin\\nDatabase created successfully\"");
        row("carriage return and tab", "a\rb\tc", "a\\rb\\tc", "\"a\\rb\\tc\"");
        row("escape sequence", "\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07",
            "\"\\u001b[2J\\u001b]0;title\\u0007\"");
        // The length of 3 is given because a QByteArray made from a plain literal would end at the
        // NUL.
        row("NUL", QByteArray("a\0b", 3), "a\\x00b", "\"a\\u0000b\"");
        // JSON's own escapes cover the controls below 0x20, so DEL takes the \x form in the value
        // too.
        row("DEL", "a\x7f", "a\\x7f", "\"a\\x7f\"");
        // One escape stands for the character, not for its two bytes: C2 85 is U+0085 and becomes
        // \x85. The literals are split because a hex escape would otherwise swallow the b that
        // follows.
        row("C1 controls, next line and CSI",
            "a\xc2\x85"
            "b\xc2\x9b"
            "2J",
            "a\\x85b\\x9b2J", "\"a\\x85b\\x9b2J\"");
        // C3 opens a two-byte sequence that 28 cannot continue, so C3 alone is escaped and the
        // parenthesis is kept.
        row("text that is not UTF-8", "\xc3\x28", "\\xc3(", "\"\\xc3(\"");
        row("a lone continuation byte",
            "\x9b"
            "2J",
            "\\x9b2J", "\"\\x9b2J\"");
        // A lenient decoder would read C0 8A as a line break. Each byte is escaped by itself.
        row("an overlong line break", "\xc0\x8a", "\\xc0\\x8a", "\"\\xc0\\x8a\"");
        row("a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80", "\"\\xed\\xa0\\x80\"");
        row("a cut-off sequence at the end", "ab\xe2\x82", "ab\\xe2\\x82", "\"ab\\xe2\\x82\"");
        // C2 A0 is U+00A0, the first character past the C1 controls, and is left as it is.
        row("letters beyond ASCII stay", "Zo\xc3\xab \xf0\x9f\x98\x80 \xc2\xa0",
            "Zo\xc3\xab \xf0\x9f\x98\x80 \xc2\xa0", "\"Zo\xc3\xab \xf0\x9f\x98\x80 \xc2\xa0\"");
        // A plain line leaves backslashes alone, so only the JSON value doubles them.
        row("quotes and backslashes", "it\"s back\\slash", "it\"s back\\slash",
            "\"it\\\"s back\\\\slash\"");
    }

    void control_characters_are_escaped() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, value);
        TraceCapture capture;
        trace({view(text)});
        trace({"DATRA", describe(EmployeeRecord{{"employee_id", std::int64_t{7}},
                                                {"password", std::string(view(text))},
                                                {"skills", std::string(view(text))}})});
        QCOMPARE(capture.lines().size(), std::size_t{2});
        QCOMPARE(bytes(capture.lines()[0]), line);
        // The password held the same text, yet the line must go from employee_id straight to
        // skills: describe() leaves the password out.
        QCOMPARE(bytes(capture.lines()[1]), "DATRA {\"employee_id\":7,\"skills\":" + value + "}");
    }

    void parts_are_joined_by_single_spaces() {
        TraceCapture capture;
        // An empty part still gets its separator, hence the two spaces before "end". The line
        // break inside a part is escaped, not treated as a join.
        trace({"Something went wrong", "disk\nfull", "", "end"});
        QCOMPARE(capture.lines(),
                 (std::vector<std::string>{"Something went wrong disk\\nfull  end"}));
    }
};

QTEST_APPLESS_MAIN(TestConsole)
#include "test_console.moc"
