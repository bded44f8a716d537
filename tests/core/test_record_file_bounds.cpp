// Reading is bounded whatever the input holds: what is not a regular file is refused without
// waiting for it, and hostile streams of 10 and 100 MB are read or refused within the reader's
// memory budget, checked both as the reader counts it and as the process's resident memory.

#include "core/record_file.h"
#include "support/process_memory.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>

using namespace qm;
using namespace std::string_literals;

namespace {

// The low byte comes first, and exactly `width` bytes are written: le(1 << 20, 4) gives 00 00 10
// 00. Higher bytes that do not fit are dropped.
std::string le(std::uint64_t v, int width) {
    std::string s;
    for (int i = 0; i < width; ++i, v >>= 8)
        s.push_back(static_cast<char>(v & 0xFF));
    return s;
}

// head, then unit(out, 0), unit(out, 1), ... while there is room, then tail: about `size` bytes.
std::string stream(const std::string& head,
                   const std::function<void(std::string&, std::size_t)>& unit, std::size_t size,
                   const std::string& tail) {
    std::string s;
    s.reserve(size + 64);
    s += head;
    // The counter is passed to the unit so that it can write keys or names that do not repeat. The
    // loop stops within 16 bytes of the size, so a unit longer than that can carry the result
    // slightly past it, which the 64 spare bytes reserved above allow for.
    for (std::size_t i = 0; s.size() + tail.size() + 16 < size; ++i)
        unit(s, i);
    return s += tail;
}

// head, then `unit` as often as there is room, then tail.
std::string repeated(const std::string& head, const std::string& unit, std::size_t size,
                     const std::string& tail) {
    std::string s = head;
    // The subtraction is unsigned, so `size` must be larger than head, tail and 16 together. At 10
    // MB, a two-byte head, a one-byte tail and a one-byte unit give 10,485,760 - 19 = 10,485,741
    // units; a two-byte unit gives 5,242,870.
    const std::size_t count = (size - head.size() - tail.size() - 16) / unit.size();
    s.reserve(head.size() + count * unit.size() + tail.size());
    for (std::size_t i = 0; i < count; ++i)
        s += unit;
    return s += tail;
}

// The length goes into a single byte, so the text may be at most 255 bytes long; the names built
// here are far shorter. The s suffix makes the first plus join strings instead of moving a
// pointer.
std::string text(const std::string& utf8) {
    return "\x8C"s + static_cast<char>(utf8.size()) + utf8 + "\x94";
}

// How a stream must end: as rows, refused because reading it takes too much memory, or refused
// because its records would. hostile_streams() tells the two refusals apart by their reason texts.
enum class Outcome { Readable, OverBudget, OverExpansion };

// One kind of stream, built on demand for a size in bytes, with the outcome expected at each of
// the two sizes. An outcome may change with the size alone.
struct Shape {
    const char* name;
    std::function<std::string(std::size_t)> make;
    Outcome small; // at 10 MB
    Outcome large; // at 100 MB
};

const std::vector<Shape>& shapes() {
    using O = Outcome;
    // Tests refer to the shapes by index, and a_hostile_file_is_read_within_bounds() takes index 1
    // by number. A shape inserted before that one would change what it reads.
    static const std::vector<Shape> list = {
        {"maps on the stack", [](std::size_t n) { return repeated("\x80\x04", "\x7D", n, "\x2E"); },
         O::OverBudget, O::OverBudget},
        {"maps stored in the memo",
         [](std::size_t n) { return repeated("\x80\x04", "\x7D\x94", n, "\x2E"); }, O::Readable,
         O::OverBudget},
        {"empty records, as the writer writes them",
         [](std::size_t n) {
             // Each unit takes seven bytes and carries i as its key, so 10 MB holds about 1.5
             // million records with no key repeated.
             return stream(
                 "\x80\x04\x7D\x94\x28",
                 [](std::string& s, std::size_t i) { s += '\x4A' + le(i, 4) + "\x7D\x94"; }, n,
                 "\x75\x2E");
         },
         O::Readable, O::Readable},
        {"memo stores of one map",
         [](std::size_t n) { return repeated("\x80\x04\x7D", "\x94", n, "\x2E"); }, O::Readable,
         O::Readable},
        {"memo stores at climbing indices",
         [](std::size_t n) {
             // The indices start at 1 and have no gaps. At five bytes each, 10 MB stores the one
             // map about 2.1 million times.
             return stream(
                 "\x80\x04\x7D", [](std::string& s, std::size_t i) { s += '\x72' + le(i + 1, 4); },
                 n, "\x2E");
         },
         O::Readable, O::Readable},
        {"memo stores at scattered indices",
         [](std::size_t n) {
             // The fixed seed gives the same indices in every run, so the outcome can be relied
             // on. The lambda takes the generator by reference, as it must advance from one unit
             // to the next. The indices spread over the whole 32-bit range, unlike the climbing
             // ones above, and at 100 MB that is refused.
             std::mt19937 random(5);
             return stream(
                 "\x80\x04\x7D",
                 [&random](std::string& s, std::size_t) { s += '\x72' + le(random(), 4); }, n,
                 "\x2E");
         },
         O::Readable, O::OverBudget},
        {"marks", [](std::size_t n) { return repeated("\x80\x04", "\x28", n, "\x7D\x2E"); },
         O::Readable, O::Readable},
        {"frames of one opcode each",
         [](std::size_t n) {
             return repeated("\x80\x04", "\x95\x01"s + std::string(7, '\0') + "\x4E", n,
                             "\x7D\x2E");
         },
         O::Readable, O::Readable},
        {"streams one after another",
         [](std::size_t n) { return repeated("", "\x80\x04\x7D\x2E", n, ""); }, O::Readable,
         O::Readable},
        {"maps of one entry each",
         [](std::size_t n) { return repeated("\x80\x04", "\x7D\x4B\x01\x4E\x73", n, "\x2E"); },
         O::OverBudget, O::OverBudget},
        {"one record of ever more fields",
         [](std::size_t n) {
             // The s suffix is needed because this head contains a zero byte: as a plain literal
             // it would be cut off there when converted to a string. The units add f0, f1, f2 and
             // so on to one record, so its field list never stops growing.
             return stream(
                 "\x80\x04\x7D\x94\x4B\x00\x7D\x94\x28"s,
                 [](std::string& s, std::size_t i) { s += text("f" + std::to_string(i)) + "\x4E"; },
                 n, "\x75\x73\x2E");
         },
         O::OverBudget, O::OverBudget},
        {"records each naming fields of their own",
         [](std::size_t n) {
             return stream(
                 "\x80\x04\x7D\x94\x28",
                 [](std::string& s, std::size_t i) {
                     // Every record has one field with a name no other record uses, so no two of
                     // them can share a field list.
                     s += '\x4A' + le(i, 4) + "\x7D\x94" + text("f" + std::to_string(i)) +
                          "\x4E\x73";
                 },
                 n, "\x75\x2E");
         },
         O::OverBudget, O::OverBudget},
        {"one record under every key",
         [](std::size_t n) {
             // The head already uses key 0, so the units count from 1. Each adds only a new key
             // and the same two bytes referring back to the one record, and both sizes stay
             // readable.
             return stream(
                 "\x80\x04\x7D\x94\x28\x4B\x00\x7D\x94"s + text("a") + "\x4E\x73",
                 [](std::string& s, std::size_t i) { s += '\x4A' + le(i + 1, 4) + "\x68\x01"; }, n,
                 "\x75\x2E");
         },
         O::Readable, O::Readable},
        {"a 1 MB text under every key",
         [](std::size_t n) {
             // The megabyte of text is in the stream once, and each unit of twelve bytes makes
             // another record that refers to it. At 10 MB that is about 786,000 records, or some
             // 768 GB of text if each had its own copy. Reading stays cheap, so it is the limit on
             // the expanded records that refuses this one.
             const std::string head = "\x80\x04\x7D\x94\x28\x4B\x00\x7D\x94"s + text("a") + "\x58" +
                                      le(1 << 20, 4) + std::string(1 << 20, 'x') + "\x94\x73";
             return stream(
                 head,
                 [](std::string& s, std::size_t i) {
                     s += '\x4A' + le(i + 1, 4) + "\x7D\x94\x68\x02\x68\x03\x73";
                 },
                 n, "\x75\x2E");
         },
         O::OverExpansion, O::OverExpansion},
    };
    return list;
}

// The resident memory the call added at its peak, or nullopt where it cannot be measured: the
// sanitizers keep memory of their own beside every allocation.
std::optional<std::size_t> resident_peak_of(const std::function<void()>& call) {
#if defined(__SANITIZE_ADDRESS__)
    // The call is made even where nothing is measured, because the callers go on to check the
    // result it fills in.
    call();
    return std::nullopt;
#else
    // The peak is a high-water mark of the whole process. Unless it is reset, it could still show
    // an earlier test or the building of the stream, so without a reset there is no figure to
    // give.
    const long before = test::current_rss_kb();
    if (!test::reset_peak_rss()) {
        call();
        return std::nullopt;
    }
    call();
    const long peak = test::peak_rss_kb();
    // The figures are in kilobytes, the result in bytes. Memory the process already held can serve
    // the call, leaving the peak no higher than before; that counts as 0 and keeps a negative
    // difference out of the unsigned cast.
    return peak > before ? static_cast<std::size_t>(peak - before) * 1024 : 0;
#endif
}

// What the reader may overshoot its count by between two of its checks, and what the
// allocator keeps beside the blocks it hands out.
constexpr std::size_t kSlack = std::size_t{16} << 20;

} // namespace

// Lets the enum be a column of test data. The macro specializes a Qt template and so has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Outcome)

class TestRecordFileBounds : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Without O_NONBLOCK the open of a pipe with no writer would wait for one, and the test
    // would hang here instead of failing.
    void what_is_not_a_regular_file_is_refused_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        const QString fifo = m_dir.filePath("pipe.dat");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const QString zero = m_dir.filePath("zero.dat");
        // The device behind the link never runs out of bytes, so a reader that waited for the end
        // of the file would not return.
        QVERIFY(QFile::link("/dev/zero", zero));
        const QString socket_path = m_dir.filePath("socket.dat");
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // One byte is left over for the terminator, which is there because the whole address was
        // zeroed.
        std::strncpy(address.sun_path, QFile::encodeName(socket_path).constData(),
                     sizeof address.sun_path - 1);
        // Binding is what creates the socket's file. Closing the descriptor does not remove it, so
        // the path is still there for the test.
        QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        ::close(fd);

        QTest::newRow("a pipe without a writer") << fifo << "not a regular file";
        QTest::newRow("a link to /dev/zero") << zero << "not a regular file";
        QTest::newRow("a socket") << socket_path << "not a regular file";
        // A folder is refused with the system's own message and its path, not with the wording
        // used for the other three.
        QTest::newRow("a folder") << m_dir.path()
                                  << "cannot read " + m_dir.path() + ": Is a directory";
    }
    void what_is_not_a_regular_file_is_refused() {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        const std::string name = QFile::encodeName(path).toStdString();
        // Both ways into a file, as rows and as records, must refuse it with the same reason.
        const auto rows = record_file::read_rows(name);
        QVERIFY(!rows.rows);
        QCOMPARE(QString::fromStdString(rows.reason), reason);
        const auto records = record_file::read_file(name);
        QVERIFY(!records.records);
        QCOMPARE(QString::fromStdString(records.reason), reason);
    }

    // A hostile file through read_rows: the reader's count stays within the budget, and the
    // process holds no more than that beside the file's own bytes.
    void a_hostile_file_is_read_within_bounds() {
        const Shape& shape = shapes()[1];
        const std::string bytes = shape.make(std::size_t{100} << 20);
        const QString path = m_dir.filePath("maps.dat");
        {
            // The inner block closes the file, and so flushes what QFile still buffers, before the
            // reader opens it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
                     static_cast<qint64>(bytes.size()));
        }
        // The budget follows from the size of the input, and the refusal must quote exactly this
        // number.
        const std::size_t budget = record_file::reading_budget(bytes.size());
        record_file::RowsResult result;
        const auto resident = resident_peak_of(
            [&] { result = record_file::read_rows(QFile::encodeName(path).toStdString()); });
        QCOMPARE(result.reason, "reading the file would take more than " + std::to_string(budget) +
                                    " bytes of memory, too many for a file of this size");
        QVERIFY(result.peak_bytes <= budget);
        // `bytes` was in memory before the measurement began and does not count towards it. What
        // the reader loads of the file does, which is why the file's size is added here and not in
        // hostile_streams().
        if (resident)
            QVERIFY2(*resident <= budget + bytes.size() + kSlack,
                     std::to_string(*resident).c_str());
    }

    void hostile_streams_data() {
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("megabytes");
        QTest::addColumn<Outcome>("outcome");
        for (std::size_t i = 0; i < shapes().size(); ++i) {
            // A data row holds only the index of its shape. The streams are built inside the test,
            // one at a time, so the 100 MB ones are not all in memory together.
            QTest::addRow("%s, 10 MB", shapes()[i].name) << int(i) << 10 << shapes()[i].small;
            QTest::addRow("%s, 100 MB", shapes()[i].name) << int(i) << 100 << shapes()[i].large;
        }
    }
    void hostile_streams() {
        QFETCH(int, shape);
        QFETCH(int, megabytes);
        QFETCH(Outcome, outcome);
        // Built before the measurement starts, so the stream itself is not counted as the reader's
        // memory.
        const std::string bytes = shapes()[static_cast<std::size_t>(shape)].make(
            static_cast<std::size_t>(megabytes) << 20);
        const std::size_t budget = record_file::reading_budget(bytes.size());

        record_file::RowsResult result;
        const auto resident = resident_peak_of([&] { result = record_file::decode_rows(bytes); });
        switch (outcome) {
        case Outcome::Readable:
            QVERIFY2(result.rows, result.reason.c_str());
            break;
        case Outcome::OverBudget:
            QCOMPARE(result.reason, "reading the file would take more than " +
                                        std::to_string(budget) +
                                        " bytes of memory, too many for a file of this size");
            break;
        case Outcome::OverExpansion:
            // This limit is separate from the reading budget, so the peak must still be within
            // that budget below.
            QCOMPARE(result.reason,
                     "the records would take more than " +
                         std::to_string(record_file::expansion_budget(bytes.size())) +
                         " bytes of memory, too many for a file of this size");
            break;
        }
        // A count of zero would meet the bound on the next line without showing anything, so the
        // reader must have counted something, even for a stream it refused.
        QVERIFY(result.peak_bytes > 0);
        QVERIFY(result.peak_bytes <= budget);
        if (resident)
            QVERIFY2(*resident <= budget + kSlack,
                     (std::to_string(*resident) + " bytes resident").c_str());
    }
};

QTEST_APPLESS_MAIN(TestRecordFileBounds)
#include "test_record_file_bounds.moc"
