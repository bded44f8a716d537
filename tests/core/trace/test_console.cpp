// The console trace: every line stays one line of printable text, whatever the values on it.

#include "core/trace/console.h"
#include "support/core/trace_capture.h"

#include <QtTest>

using namespace qm;

namespace {

// Checks that text put on the trace can neither break its line nor reorder it. Each data row holds
// a raw text and two expected spellings: one for the text as a part of a line, one for the same
// text as a value in a record's JSON. The test prints both ways under a capture and compares the
// bytes. Two further tests cover password fields, which are dropped, and the joining of several
// parts.
std::string_view view(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// Passes the size along, so a NUL inside the text does not cut it short.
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
        // Left as it is, the text after the break would stand on a line of its own and read like a
        // genuine message.
        row("line break forging a line", "admin\nDatabase created successfully",
            "admin\\nDatabase created successfully", "\"admin\\nDatabase created successfully\"");
        row("carriage return and tab", "a\rb\tc", "a\\rb\\tc", "\"a\\rb\\tc\"");
        row("escape sequence", "\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07",
            "\"\\u001b[2J\\u001b]0;title\\u0007\"");
        // The length is given because a QByteArray made from a plain C string would end at the
        // NUL.
        row("NUL", QByteArray("a\0b", 3), "a\\x00b", "\"a\\u0000b\"");
        row("DEL", "a\x7f", "a\\x7f", "\"a\\u007f\"");
        // U+0085 is stored as the two bytes c2 85, and the escape names the code point, not the
        // bytes. The literals are split because a following "b" or "2" would be read as another
        // hex digit.
        row("C1 controls, next line and CSI",
            "a\xc2\x85"
            "b\xc2\x9b"
            "2J",
            "a\\x85b\\x9b2J", "\"a\\u0085b\\u009b2J\"");
        row("OSC and the string terminator",
            "\xc2\x9d"
            "0;title\xc2\x9c",
            "\\x9d0;title\\x9c", "\"\\u009d0;title\\u009c\"");
        row("line and paragraph separators",
            "a\xe2\x80\xa8"
            "b\xe2\x80\xa9"
            "c",
            "a\\u2028b\\u2029c", "\"a\\u2028b\\u2029c\"");
        // A right-to-left override shows "txt.exe" as "exe.txt".
        row("right-to-left override",
            "\xe2\x80\xae"
            "exe.txt",
            "\\u202eexe.txt", "\"\\u202eexe.txt\"");
        // U+202E is missing here because it has the row above to itself.
        row("every other mark, embedding and isolate that reorders text",
            "\xd8\x9c\xe2\x80\x8e\xe2\x80\x8f\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad"
            "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
            "\\u061c\\u200e\\u200f\\u202a\\u202b\\u202c\\u202d\\u2066\\u2067\\u2068\\u2069",
            "\"\\u061c\\u200e\\u200f\\u202a\\u202b\\u202c\\u202d\\u2066\\u2067\\u2068\\u2069\"");
        // Neighbours of those that are ordinary text: the zero-width joiner of emoji, the
        // Arabic letters around U+061C, the dashes and spaces around U+2028.
        row("their neighbours stay",
            "\xe2\x80\x8d\xd8\x9b\xd8\x9d\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
            "\xe2\x80\x8d\xd8\x9b\xd8\x9d\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
            "\"\xe2\x80\x8d\xd8\x9b\xd8\x9d\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\"");
        // Past the eight bytes at a time in which plain text is passed over.
        row("inside long text",
            "abcdefghijklmnopq\xe2\x80\xae"
            "rstuvwxyz0123456789\x7f",
            "abcdefghijklmnopq\\u202erstuvwxyz0123456789\\x7f",
            "\"abcdefghijklmnopq\\u202erstuvwxyz0123456789\\u007f\"");
        // c3 opens a two-byte sequence that "(" cannot finish, so c3 alone is escaped and "("
        // stays.
        row("text that is not UTF-8", "\xc3\x28", "\\xc3(", "\"\\xc3(\"");
        row("a lone continuation byte",
            "\x9b"
            "2J",
            "\\x9b2J", "\"\\x9b2J\"");
        // c0 8a is a two-byte spelling of the line break 0a, which UTF-8 forbids; both bytes are
        // escaped rather than decoded.
        row("an overlong line break", "\xc0\x8a", "\\xc0\\x8a", "\"\\xc0\\x8a\"");
        row("a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80", "\"\\xed\\xa0\\x80\"");
        // e2 82 lacks its third byte, so the decoder must stop at the end of the text.
        row("a cut-off sequence at the end", "ab\xe2\x82", "ab\\xe2\\x82", "\"ab\\xe2\\x82\"");
        // The no-break space, U+00A0, comes right after the last C1 control, U+009F, and is kept.
        row("letters beyond ASCII stay", "Zo\xc3\xab \xf0\x9f\x98\x80 \xc2\xa0",
            "Zo\xc3\xab \xf0\x9f\x98\x80 \xc2\xa0", "\"Zo\xc3\xab \xf0\x9f\x98\x80 \xc2\xa0\"");
        row("quotes and backslashes", "it\"s back\\slash", "it\"s back\\slash",
            "\"it\\\"s back\\\\slash\"");
    }

    void control_characters_are_escaped() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, value);
        TraceCapture capture;
        trace({view(text)});
        // The password carries the same text, yet the expected line has it once, under skills.
        trace({"DATRA", describe(EmployeeRecord{{"employee_id", std::int64_t{7}},
                                                {"password", std::string(view(text))},
                                                {"skills", std::string(view(text))}})});
        // A line break let through would show here as a third line.
        QCOMPARE(capture.lines().size(), std::size_t{2});
        QCOMPARE(bytes(capture.lines()[0]), line);
        QCOMPARE(bytes(capture.lines()[1]), "DATRA {\"employee_id\":7,\"skills\":" + value + "}");
    }

    // A password reaches no line, however a record file spells its field.
    void passwords_in_any_case_are_left_out() {
        TraceCapture capture;
        // The last field shows that the whole name must match: "passwords" is kept.
        trace({"DATRA", describe(EmployeeRecord{{"employee_id", std::int64_t{7}},
                                                {"Password", std::string("p1")},
                                                {"PASSWORD", std::string("p2")},
                                                {"passwords", std::string("kept")}})});
        QCOMPARE(capture.lines(),
                 (std::vector<std::string>{"DATRA {\"employee_id\":7,\"passwords\":\"kept\"}"}));
    }

    void parts_are_joined_by_single_spaces() {
        TraceCapture capture;
        // The empty part still gets its separator, hence two spaces before "end".
        trace({"Something went wrong", "disk\nfull", "", "end"});
        QCOMPARE(capture.lines(),
                 (std::vector<std::string>{"Something went wrong disk\\nfull  end"}));
    }
};

QTEST_APPLESS_MAIN(TestConsole)
#include "test_console.moc"
