// Reading is bounded whatever the input holds: what is not a regular file is refused without
// waiting for it; a huge file is refused as soon as its bytes are wrong, having read little of
// it; and hostile streams of 1 and 8 MiB are read or refused within the reader's memory budget,
// with the reader's count of what it holds checked against the process's resident memory. The
// budget's fixed allowance decides at these sizes; the same shapes read within a budget without
// it show the decisions the reader takes at sizes where only the factor counts.

#include "core/codec/record_file.h"
#include "core/codec/record_file_input.h"
#include "support/core/record_set_file.h"
#include "support/process_memory.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <malloc.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string_view>

using namespace qm;
using namespace std::string_literals;

namespace {

// The streams are made afresh for every row; these append in place, as making them takes
// longer than reading them otherwise.
void put_le(std::string& s, std::uint64_t v, int width) {
    char bytes[8];
    for (int i = 0; i < width; ++i, v >>= 8)
        bytes[i] = static_cast<char>(v & 0xFF);
    s.append(bytes, static_cast<std::size_t>(width));
}

std::string le(std::uint64_t v, int width) {
    std::string s;
    put_le(s, v, width);
    return s;
}

// A row key: 0x4A and four bytes.
void put_key(std::string& s, std::uint64_t key) {
    s += '\x4A';
    put_le(s, key, 4);
}

void put_text(std::string& s, std::string_view utf8) {
    s += '\x8C';
    s += static_cast<char>(utf8.size());
    s.append(utf8);
    s += '\x94';
}

// `unit` `count` times, doubling what is there.
std::string repeat(const std::string& unit, std::size_t count) {
    std::string s;
    s.reserve(unit.size() * count);
    s += unit;
    while (s.size() < unit.size() * count)
        s.append(s, 0, std::min(s.size(), unit.size() * count - s.size()));
    return count == 0 ? std::string() : s;
}

// head, then unit(out, 0), unit(out, 1), ... while there is room, then tail: about `size` bytes.
std::string stream(const std::string& head,
                   const std::function<void(std::string&, std::size_t)>& unit, std::size_t size,
                   const std::string& tail) {
    std::string s;
    s.reserve(size + 64);
    s += head;
    for (std::size_t i = 0; s.size() + tail.size() + 16 < size; ++i)
        unit(s, i);
    return s += tail;
}

// head, then `unit` as often as there is room, then tail.
std::string repeated(const std::string& head, const std::string& unit, std::size_t size,
                     const std::string& tail) {
    const std::size_t count = (size - head.size() - tail.size() - 16) / unit.size();
    return head + repeat(unit, count) + tail;
}

std::string text(const std::string& utf8) {
    std::string s;
    put_text(s, utf8);
    return s;
}

// Empty records under keys 0, 1, 2, ... in one batch, as the writer writes them; `stored` says
// whether each record's map goes into the memo.
std::string empty_records(std::size_t size, bool stored = true) {
    return stream(
        stored ? "\x80\x04\x7D\x94\x28" : "\x80\x04\x7D\x28",
        [stored](std::string& s, std::size_t i) {
            put_key(s, i);
            s += stored ? "\x7D\x94" : "\x7D";
        },
        size, "\x75\x2E");
}

// Readable; refused for the memory the reading would take, or for the memory the records would
// take; or read to its end within the budget and refused for what it holds, which is no
// record set.
enum class Outcome { Readable, OverBudget, OverExpansion, NotRecords };

constexpr std::size_t kSmall = std::size_t{1} << 20;
constexpr std::size_t kLarge = std::size_t{8} << 20;

struct Shape {
    const char* name;
    std::function<std::string(std::size_t)> make;
    Outcome small;    // at 1 MiB
    Outcome large;    // at 8 MiB
    Outcome at_scale; // within a budget of only the factor: as at 100 MB and beyond
};

const std::vector<Shape>& shapes() {
    using O = Outcome;
    static const std::vector<Shape> list = {
        {"maps on the stack", [](std::size_t n) { return repeated("\x80\x04", "\x7D", n, "\x2E"); },
         O::Readable, O::OverBudget, O::OverBudget},
        {"maps stored in the memo",
         [](std::size_t n) { return repeated("\x80\x04", "\x7D\x94", n, "\x2E"); }, O::Readable,
         O::Readable, O::OverBudget},
        {"empty records, as the writer writes them", [](std::size_t n) { return empty_records(n); },
         O::Readable, O::Readable, O::Readable},
        {"empty maps in one batch, none stored",
         [](std::size_t n) { return empty_records(n, false); }, O::Readable, O::Readable,
         O::Readable},
        {"memo stores of one map",
         [](std::size_t n) { return repeated("\x80\x04\x7D", "\x94", n, "\x2E"); }, O::Readable,
         O::Readable, O::Readable},
        {"memo stores at climbing indices",
         [](std::size_t n) {
             return stream(
                 "\x80\x04\x7D",
                 [](std::string& s, std::size_t i) {
                     s += '\x72';
                     put_le(s, i + 1, 4);
                 },
                 n, "\x2E");
         },
         O::Readable, O::Readable, O::Readable},
        {"memo stores at scattered indices",
         [](std::size_t n) {
             std::mt19937 random(5);
             return stream(
                 "\x80\x04\x7D",
                 [&random](std::string& s, std::size_t) {
                     s += '\x72';
                     put_le(s, random(), 4);
                 },
                 n, "\x2E");
         },
         O::Readable, O::Readable, O::OverBudget},
        {"marks", [](std::size_t n) { return repeated("\x80\x04", "\x28", n, "\x7D\x2E"); },
         O::Readable, O::Readable, O::Readable},
        {"frames of one opcode each",
         [](std::size_t n) {
             return repeated("\x80\x04", "\x95\x01"s + std::string(7, '\0') + "\x4E", n,
                             "\x7D\x2E");
         },
         O::Readable, O::Readable, O::Readable},
        {"streams one after another",
         [](std::size_t n) { return repeated("", "\x80\x04\x7D\x2E", n, ""); }, O::Readable,
         O::Readable, O::Readable},
        {"a small stream, then maps stored in the memo",
         [](std::size_t n) {
             return "\x80\x04\x7D\x2E"s + repeated("\x80\x04", "\x7D\x94", n - 4, "\x2E");
         },
         O::Readable, O::Readable, O::OverBudget},
        {"a small stream, then empty records",
         [](std::size_t n) { return "\x80\x04\x7D\x2E"s + empty_records(n - 4); }, O::Readable,
         O::Readable, O::Readable},
        {"a small stream, then long texts, then maps stored in the memo",
         [](std::size_t n) {
             const std::string texts = stream(
                 "\x80\x04\x7D",
                 [](std::string& s, std::size_t) {
                     s += '\x58';
                     put_le(s, 64 << 10, 4);
                     s.append(64 << 10, 'x');
                     s += '\x94';
                 },
                 n / 4 * 3, "\x2E");
             return "\x80\x04\x7D\x2E"s + texts +
                    repeated("\x80\x04", "\x7D\x94", n - texts.size() - 4, "\x2E");
         },
         O::Readable, O::Readable, O::Readable},
        {"a small stream, then empty records, then maps stored in the memo",
         [](std::size_t n) {
             const std::string records = empty_records(n / 2);
             return "\x80\x04\x7D\x2E"s + records +
                    repeated("\x80\x04", "\x7D\x94", n - n / 2 - 4, "\x2E");
         },
         O::Readable, O::Readable, O::Readable},
        {"maps of one entry each",
         [](std::size_t n) { return repeated("\x80\x04", "\x7D\x4B\x01\x4E\x73", n, "\x2E"); },
         O::NotRecords, O::OverBudget, O::OverBudget},
        // Each map is put into the one below it, and the stack shrinks as the maps grow.
        {"maps nested in maps",
         [](std::size_t n) {
             const std::size_t depth = (n - 4) / 4;
             return "\x80\x04\x7D" + repeat("\x4B\x00\x7D"s, depth) + std::string(depth, '\x73') +
                    "\x2E";
         },
         O::NotRecords, O::OverBudget, O::OverBudget},
        {"maps nested under marks",
         [](std::size_t n) {
             const std::size_t depth = (n - 4) / 5;
             return "\x80\x04\x7D" + repeat("\x28\x4B\x00\x7D"s, depth) +
                    std::string(depth, '\x75') + "\x2E";
         },
         O::NotRecords, O::OverBudget, O::OverBudget},
        {"one record of ever more fields",
         [](std::size_t n) {
             return stream(
                 "\x80\x04\x7D\x94\x4B\x00\x7D\x94\x28"s,
                 [](std::string& s, std::size_t i) {
                     put_text(s, "f" + std::to_string(i));
                     s += '\x4E';
                 },
                 n, "\x75\x73\x2E");
         },
         O::Readable, O::OverBudget, O::OverBudget},
        // The record's field list, copied out of the arena when the rows are made, is the
        // largest part of what the reader holds at that moment.
        {"one record of many fields with long names",
         [](std::size_t n) {
             return stream(
                 "\x80\x04\x7D\x94\x4B\x00\x7D\x94\x28"s,
                 [](std::string& s, std::size_t i) {
                     std::string name = std::to_string(i);
                     name.resize(200, 'n');
                     put_text(s, name);
                     s += '\x4E';
                 },
                 n, "\x75\x73\x2E");
         },
         O::Readable, O::Readable, O::Readable},
        {"records each naming fields of their own",
         [](std::size_t n) {
             return stream(
                 "\x80\x04\x7D\x94\x28",
                 [](std::string& s, std::size_t i) {
                     put_key(s, i);
                     s += "\x7D\x94";
                     put_text(s, "f" + std::to_string(i));
                     s += "\x4E\x73";
                 },
                 n, "\x75\x2E");
         },
         O::Readable, O::OverBudget, O::OverBudget},
        {"one record under every key",
         [](std::size_t n) {
             return stream(
                 "\x80\x04\x7D\x94\x28\x4B\x00\x7D\x94"s + text("a") + "\x4E\x73",
                 [](std::string& s, std::size_t i) {
                     put_key(s, i + 1);
                     s += "\x68\x01";
                 },
                 n, "\x75\x2E");
         },
         O::Readable, O::Readable, O::Readable},
        {"a 256 KiB text under every key",
         [](std::size_t n) {
             const std::string head = "\x80\x04\x7D\x94\x28\x4B\x00\x7D\x94"s + text("a") + "\x58" +
                                      le(256 << 10, 4) + std::string(256 << 10, 'x') + "\x94\x73";
             return stream(
                 head,
                 [](std::string& s, std::size_t i) {
                     put_key(s, i + 1);
                     s += "\x7D\x94\x68\x02\x68\x03\x73";
                 },
                 n, "\x75\x2E");
         },
         O::OverExpansion, O::OverExpansion, O::OverExpansion},
    };
    return list;
}

std::string over_budget(std::size_t budget) {
    return "reading the file would take more than " + std::to_string(budget) +
           " bytes of memory, too many for a file of this size";
}

std::string outcome_error(Outcome expected, const record_file::RowsResult& result, std::size_t size,
                          std::size_t budget) {
    switch (expected) {
    case Outcome::Readable:
        return result.rows ? std::string() : "unreadable: " + result.reason;
    case Outcome::OverBudget:
        return result.reason == over_budget(budget)
                   ? std::string()
                   : "not refused for its budget: " + (result.rows ? "readable"s : result.reason);
    case Outcome::OverExpansion:
        return result.reason == "the records would take more than " +
                                    std::to_string(record_file::expansion_budget(size)) +
                                    " bytes of memory, too many for a file of this size"
                   ? std::string()
                   : "not refused for its records: " + (result.rows ? "readable"s : result.reason);
    case Outcome::NotRecords:
        return !result.rows && result.reason.find("bytes of memory") == std::string::npos
                   ? std::string()
                   : "not refused for what it holds: " +
                         (result.rows ? "readable"s : result.reason);
    }
    return "?";
}

// The resident memory the call added at its peak, or nullopt where it cannot be measured: the
// sanitizers keep memory of their own beside every allocation.
std::optional<std::size_t> resident_peak_of(const std::function<void()>& call) {
#if defined(__SANITIZE_ADDRESS__)
    call();
    return std::nullopt;
#else
    // Heap memory that earlier reads freed would otherwise be used again without showing.
    ::malloc_trim(0);
    const long before = test::current_rss_kb();
    if (!test::reset_peak_rss()) {
        call();
        return std::nullopt;
    }
    call();
    const long peak = test::peak_rss_kb();
    return peak > before ? static_cast<std::size_t>(peak - before) * 1024 : 0;
#endif
}

// What the process may hold beyond the reader's count: the allocator's own room, chiefly the
// heap blocks that tables below a megabyte left behind as they grew (measured up to 3.4 MiB),
// and the test's own bookkeeping.
constexpr long long kAllocatorRoom = 5ll << 20;

// One read within a budget, checked for what every read must hold to: a peak that was counted
// and stays within the budget, and no more resident memory than that count and the allocator's
// room. `beyond` is what the process held beyond the count, where it can be measured.
struct BoundedRead {
    record_file::RowsResult result;
    std::optional<long long> beyond;
    QString error;
};

BoundedRead bounded_read(const std::function<record_file::RowsResult()>& read, std::size_t budget) {
    BoundedRead r;
    const auto resident = resident_peak_of([&] { r.result = read(); });
    const std::size_t peak = r.result.peak_bytes;
    if (resident)
        r.beyond = static_cast<long long>(*resident) - static_cast<long long>(peak);
    if (peak == 0)
        r.error = "nothing was counted";
    else if (peak > budget)
        r.error = QString("the count %1 is beyond the budget %2").arg(peak).arg(budget);
    else if (r.beyond && *r.beyond > kAllocatorRoom)
        r.error = QString("%1 bytes resident, %2 counted").arg(*resident).arg(peak);
    return r;
}

} // namespace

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
        QVERIFY(QFile::link("/dev/zero", zero));
        const QString socket_path = m_dir.filePath("socket.dat");
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, QFile::encodeName(socket_path).constData(),
                     sizeof address.sun_path - 1);
        QVERIFY(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        ::close(fd);

        QTest::newRow("a pipe without a writer") << fifo << "not a regular file";
        QTest::newRow("a link to /dev/zero") << zero << "not a regular file";
        QTest::newRow("a socket") << socket_path << "not a regular file";
        QTest::newRow("a folder") << m_dir.path()
                                  << "cannot read " + m_dir.path() + ": Is a directory";
    }
    void what_is_not_a_regular_file_is_refused() {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        const std::string name = QFile::encodeName(path).toStdString();
        const auto rows = record_file::read_rows(name);
        QVERIFY(!rows.rows);
        QCOMPARE(QString::fromStdString(rows.reason), reason);
        const auto records = record_file::read_file(name);
        QVERIFY(!records.records);
        QCOMPARE(QString::fromStdString(records.reason), reason);
    }

    // A hostile file through read_rows: the window the file is read through counts like
    // everything else, so the process holds no more than the count.
    void a_hostile_file_is_read_within_bounds() {
        const std::string bytes = shapes()[0].make(kLarge);
        const QString path = m_dir.filePath("maps.dat");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
                     static_cast<qint64>(bytes.size()));
        }
        const std::size_t budget = record_file::reading_budget(bytes.size());
        const BoundedRead read = bounded_read(
            [&] { return record_file::read_rows(QFile::encodeName(path).toStdString()); }, budget);
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QCOMPARE(read.result.reason, over_budget(budget));
    }

    // A sparse file of 8 GiB, which takes no room on the disk: refused at its first wrong
    // opcode, having read little of it and holding little memory, instead of read whole first.
    void a_huge_file_is_refused_at_its_first_wrong_byte_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QString>("reason");
        constexpr qint64 kSize = qint64{8} << 30;
        QTest::newRow("zeros") << QByteArray() << "unknown opcode 0x00 at byte 0";
        QTest::newRow("a header, then zeros")
            << QByteArray("\x80\x04", 2) << "unknown opcode 0x00 at byte 2";
        QTest::newRow("a complete stream, then zeros")
            << QByteArray("\x80\x04\x7D\x2E", 4) << "unknown opcode 0x00 at byte 4";
        QByteArray frame("\x80\x04\x95", 3);
        for (int i = 0; i < 8; ++i)
            frame.append(static_cast<char>(((kSize - 11) >> (8 * i)) & 0xFF));
        QTest::newRow("a frame over the whole file") << frame << "unknown opcode 0x00 at byte 11";
    }
    void a_huge_file_is_refused_at_its_first_wrong_byte() {
        QFETCH(QByteArray, head);
        QFETCH(QString, reason);
        const QString path = m_dir.filePath("huge.dat");
        const std::string name = QFile::encodeName(path).toStdString();
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(head), qint64(head.size()));
            QVERIFY2(file.resize(qint64{8} << 30),
                     qPrintable("cannot make " + path + " sparse: " + file.errorString()));
        }
        const BoundedRead read = bounded_read([&] { return record_file::read_rows(name); },
                                              record_file::reading_budget(8ull << 30));
        QFile::remove(path);
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QCOMPARE(QString::fromStdString(read.result.reason), reason);
        // A window of the file, and nothing the size of the file.
        QVERIFY2(read.result.peak_bytes <= (std::size_t{4} << 20),
                 std::to_string(read.result.peak_bytes).c_str());
    }

    // Each shape at 1 and 8 MiB within the budget, its outcome as the budget decides, and its
    // count true to the process's memory; and at 1 MiB within a budget of the factor alone,
    // where it is refused exactly when it takes more than the factor times its size, as every
    // large input of the shape is. Wherever the budget runs out, the reader stops there: a
    // readable input, read within three quarters of what it takes, is refused holding no more.
    void hostile_streams_data() {
        QTest::addColumn<int>("shape");
        QTest::addColumn<qulonglong>("size");
        QTest::addColumn<bool>("factor_only");
        QTest::addColumn<Outcome>("outcome");
        for (std::size_t i = 0; i < shapes().size(); ++i) {
            const Shape& s = shapes()[i];
            QTest::addRow("%s, 1 MiB", s.name) << int(i) << qulonglong(kSmall) << false << s.small;
            QTest::addRow("%s, 8 MiB", s.name) << int(i) << qulonglong(kLarge) << false << s.large;
            QTest::addRow("%s, 1 MiB, the factor alone", s.name)
                << int(i) << qulonglong(kSmall) << true << s.at_scale;
        }
    }
    void hostile_streams() {
        QFETCH(int, shape);
        QFETCH(qulonglong, size);
        QFETCH(bool, factor_only);
        QFETCH(Outcome, outcome);
        const std::string bytes = shapes()[static_cast<std::size_t>(shape)].make(size);
        const std::size_t budget =
            factor_only ? record_file::reading_budget(bytes.size()) - record_file::reading_budget(0)
                        : record_file::reading_budget(bytes.size());
        const BoundedRead read =
            bounded_read([&] { return record_file::detail::decode_rows(bytes, budget); }, budget);
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        const std::string wrong = outcome_error(outcome, read.result, bytes.size(), budget);
        QVERIFY2(wrong.empty(), wrong.c_str());
        if (factor_only)
            return;
        m_reads[{shape, size}] = {bytes.size(), read.result.rows ? read.result.peak_bytes : 0};
        if (!read.result.rows)
            return;
        // Wherever the budget runs out, the reader stops there: within three quarters of what
        // it takes, the same input is refused holding no more than that.
        const std::size_t less = read.result.peak_bytes / 4 * 3;
        const BoundedRead shorter =
            bounded_read([&] { return record_file::detail::decode_rows(bytes, less); }, less);
        QVERIFY2(shorter.error.isEmpty(), qPrintable("within three quarters: " + shorter.error));
        QCOMPARE(shorter.result.reason, over_budget(less));
    }

    // A shape that reads at every size takes no more per byte than the budget gives: between 1
    // and 8 MiB, its count grows by at most the factor times the growth of the input.
    void readable_shapes_grow_within_the_factor_data() {
        QTest::addColumn<int>("shape");
        for (std::size_t i = 0; i < shapes().size(); ++i)
            if (shapes()[i].at_scale == Outcome::Readable)
                QTest::newRow(shapes()[i].name) << int(i);
    }
    void readable_shapes_grow_within_the_factor() {
        QFETCH(int, shape);
        const Read small = read_of(shape, kSmall);
        const Read large = read_of(shape, kLarge);
        QVERIFY(small.peak > 0 && large.peak > 0);
        const std::size_t factor = record_file::reading_budget(1) - record_file::reading_budget(0);
        QVERIFY2(large.peak - small.peak <= factor * (large.size - small.size),
                 (std::to_string(small.peak) + " to " + std::to_string(large.peak)).c_str());
    }

private:
    struct Read {
        std::size_t size = 0;
        std::size_t peak = 0; // 0 when unreadable
    };

    // The read hostile_streams made of the shape at that size, made again only when it did not
    // run first.
    Read read_of(int shape, std::size_t size) {
        if (auto it = m_reads.find({shape, size}); it != m_reads.end())
            return it->second;
        const std::string bytes = shapes()[static_cast<std::size_t>(shape)].make(size);
        const auto read = record_file::decode_rows(bytes);
        return m_reads[{shape, size}] = {bytes.size(), read.rows ? read.peak_bytes : 0};
    }

    std::map<std::pair<int, std::size_t>, Read> m_reads;
};

QTEST_APPLESS_MAIN(TestRecordFileBounds)
#include "test_record_file_bounds.moc"
