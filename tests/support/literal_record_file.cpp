#include "support/literal_record_file.h"

#include "core/codec/record_file.h"
#include "core/text/utf8.h"
#include "support/core/record_set_file.h"
#include "support/record_file_bytes.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <tuple>
#include <vector>

namespace qm::test {
namespace {

struct Refused {
    std::string why;
};

[[noreturn]] void refuse(std::string why) {
    throw Refused{std::move(why)};
}

// One object of a stream. A map is named by its place in the stream's list of maps, so that a
// map reached through the memo is the same map wherever it is used.
struct Object {
    enum class Kind { Empty, Integer, Text, Map };
    Kind kind = Kind::Empty;
    std::int64_t integer = 0;
    std::string text;
    std::size_t map = 0;

    // The order of keys in the look-up table; a map is never a key.
    friend bool operator<(const Object& a, const Object& b) {
        return std::tie(a.kind, a.integer, a.text) < std::tie(b.kind, b.integer, b.text);
    }
};

// A map's entries in the order their keys were first set.
struct MapObject {
    std::vector<std::pair<Object, Object>> entries;
    std::map<Object, std::size_t> position;

    void set(const Object& key, const Object& value) {
        if (key.kind == Object::Kind::Map)
            refuse("a map used as a key");
        auto [it, inserted] = position.emplace(key, entries.size());
        if (inserted)
            entries.emplace_back(key, value);
        else
            entries[it->second].second = value;
    }
};

// The state of one stream: its value stack with the marks in it, its memo and its maps.
struct Stream {
    std::vector<Object> stack;
    std::vector<std::size_t> marks; // the stack's size when each mark was pushed
    std::map<std::uint64_t, Object> memo;
    std::vector<MapObject> maps;

    // Only the items above the last mark can be reached.
    std::size_t reachable() const { return stack.size() - (marks.empty() ? 0 : marks.back()); }
    Object pop() {
        if (reachable() == 0)
            refuse("an opcode needs more items than the stack holds");
        Object top = std::move(stack.back());
        stack.pop_back();
        return top;
    }
    const Object& top() const {
        if (reachable() == 0)
            refuse("an opcode needs more items than the stack holds");
        return stack.back();
    }
    MapObject& map_of(const Object& o) {
        if (o.kind != Object::Kind::Map)
            refuse("items put into something that is not a map");
        return maps[o.map];
    }
};

// The bytes as one opcode after another, frames taken into account: a frame's length says how
// many bytes its opcodes take, and nothing may reach past its end.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : m_bytes(bytes) {}

    bool at_end() {
        if (m_frame_end && m_pos == *m_frame_end)
            m_frame_end.reset();
        return m_pos == m_bytes.size();
    }
    std::string_view take(std::size_t n) {
        const std::size_t end = m_frame_end ? *m_frame_end : m_bytes.size();
        if (end - m_pos < n)
            refuse(m_frame_end ? "an opcode runs past the end of its frame"
                               : "the file ends inside an opcode");
        const std::string_view taken = m_bytes.substr(m_pos, n);
        m_pos += n;
        return taken;
    }
    std::uint64_t unsigned_le(std::size_t n) {
        const std::string_view b = take(n);
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v |= std::uint64_t{static_cast<unsigned char>(b[i])} << (8 * i);
        return v;
    }
    void begin_frame(std::uint64_t length) {
        if (m_frame_end)
            refuse("a frame inside a frame");
        if (length > m_bytes.size() - m_pos)
            refuse("the file ends inside a frame");
        m_frame_end = m_pos + static_cast<std::size_t>(length);
    }

private:
    std::string_view m_bytes;
    std::size_t m_pos = 0;
    std::optional<std::size_t> m_frame_end;
};

Object integer(std::int64_t v) {
    Object o;
    o.kind = Object::Kind::Integer;
    o.integer = v;
    return o;
}

// n bytes of two's complement, little-endian. The program keeps integers in 64 bits and refuses
// any that does not fit there.
Object twos_complement(std::string_view b) {
    if (b.empty())
        return integer(0);
    const bool negative = static_cast<unsigned char>(b.back()) & 0x80;
    // Beyond eight bytes, every byte must only repeat the sign, and so must the top bit of the
    // eighth.
    for (std::size_t i = 8; i < b.size(); ++i)
        if (static_cast<unsigned char>(b[i]) != (negative ? 0xFF : 0x00))
            refuse("an integer beyond 64 bits");
    if (b.size() > 8 && bool(static_cast<unsigned char>(b[7]) & 0x80) != negative)
        refuse("an integer beyond 64 bits");
    std::uint64_t u = 0;
    for (std::size_t i = 0; i < b.size() && i < 8; ++i)
        u |= std::uint64_t{static_cast<unsigned char>(b[i])} << (8 * i);
    if (b.size() < 8 && negative)
        u |= ~std::uint64_t{0} << (8 * b.size());
    return integer(static_cast<std::int64_t>(u));
}

// Well-formed UTF-8 as ICU reads it, one code point at a time: a check apart from the reader's.
bool icu_reads_as_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Step step = utf8_step(text, at);
        if (step.code_point < 0)
            return false;
        at += step.length;
    }
    return true;
}

Object text(std::string_view utf8) {
    if (!icu_reads_as_utf8(utf8))
        refuse("a text that is not UTF-8");
    Object o;
    o.kind = Object::Kind::Text;
    o.text = std::string(utf8);
    return o;
}

// One opcode; gives the stream's object when the opcode ends the stream.
std::optional<Object> step(unsigned char op, Cursor& in, Stream& s) {
    switch (op) {
    case 0x80:
        if (in.unsigned_le(1) > 5)
            refuse("a version above 5");
        break;
    case 0x95:
        in.begin_frame(in.unsigned_le(8));
        break;
    case 0x7D: {
        Object o;
        o.kind = Object::Kind::Map;
        o.map = s.maps.size();
        s.maps.emplace_back();
        s.stack.push_back(o);
        break;
    }
    case 0x94: {
        // The next index is the number of indices that hold an entry.
        const std::uint64_t index = s.memo.size();
        s.memo[index] = s.top();
        break;
    }
    case 0x71:
        s.memo[in.unsigned_le(1)] = s.top();
        break;
    case 0x72:
        s.memo[in.unsigned_le(4)] = s.top();
        break;
    case 0x68:
    case 0x6A: {
        const auto found = s.memo.find(in.unsigned_le(op == 0x68 ? 1 : 4));
        if (found == s.memo.end())
            refuse("a memo reference to an unset index");
        s.stack.push_back(found->second);
        break;
    }
    case 0x28:
        s.marks.push_back(s.stack.size());
        break;
    case 0x75: {
        if (s.marks.empty())
            refuse("0x75 without a mark");
        std::vector<Object> items(s.stack.begin() + static_cast<std::ptrdiff_t>(s.marks.back()),
                                  s.stack.end());
        s.stack.resize(s.marks.back());
        s.marks.pop_back();
        if (items.size() % 2 != 0)
            refuse("an odd number of items above a mark");
        MapObject& map = s.map_of(s.top());
        for (std::size_t i = 0; i < items.size(); i += 2)
            map.set(items[i], items[i + 1]);
        break;
    }
    case 0x73: {
        const Object value = s.pop();
        const Object key = s.pop();
        s.map_of(s.top()).set(key, value);
        break;
    }
    case 0x4B:
        s.stack.push_back(integer(static_cast<std::int64_t>(in.unsigned_le(1))));
        break;
    case 0x4D:
        s.stack.push_back(integer(static_cast<std::int64_t>(in.unsigned_le(2))));
        break;
    case 0x4A:
        s.stack.push_back(twos_complement(in.take(4)));
        break;
    case 0x8A:
        s.stack.push_back(twos_complement(in.take(in.unsigned_le(1))));
        break;
    case 0x8C:
        s.stack.push_back(text(in.take(in.unsigned_le(1))));
        break;
    case 0x58:
        s.stack.push_back(text(in.take(in.unsigned_le(4))));
        break;
    case 0x4E:
        s.stack.push_back(Object{});
        break;
    case 0x2E:
        return s.pop();
    default:
        refuse("an opcode outside the table");
    }
    return std::nullopt;
}

// The records of the first stream's object: a map from integers to maps from texts to
// integers, texts or empty markers. Gives nullopt when they would hold more than `limit` bytes.
std::optional<RecordSet> records_of(const Object& object, const std::vector<MapObject>& maps,
                                    std::size_t limit) {
    if (object.kind != Object::Kind::Map)
        refuse("the file's object is not a map");
    std::size_t bytes = 0;
    for (const auto& [key, row] : maps[object.map].entries) {
        if (key.kind != Object::Kind::Integer)
            refuse("a row key that is not an integer");
        if (row.kind != Object::Kind::Map)
            refuse("a row that is not a map");
        for (const auto& [name, value] : maps[row.map].entries) {
            if (name.kind != Object::Kind::Text)
                refuse("a field name that is not a text");
            if (value.kind == Object::Kind::Map)
                refuse("a field value that is a map");
            bytes += name.text.size() + value.text.size();
        }
    }
    if (bytes > limit)
        return std::nullopt;
    RecordSet records;
    for (const auto& [key, row] : maps[object.map].entries) {
        EmployeeRecord record;
        for (const auto& [name, value] : maps[row.map].entries) {
            switch (value.kind) {
            case Object::Kind::Integer:
                record.set(name.text, value.integer);
                break;
            case Object::Kind::Text:
                record.set(name.text, value.text);
                break;
            default:
                record.set(name.text, Value{});
            }
        }
        records.set(key.integer, std::move(record));
    }
    return records;
}

} // namespace

LiteralResult literal_decode(std::string_view bytes, std::size_t record_bytes_limit) {
    using Outcome = LiteralResult::Outcome;
    try {
        Cursor in(bytes);
        Stream stream;
        std::optional<LiteralResult> first;
        // Streams one after another: each opcode belongs to the stream that is open, and the end
        // of a stream starts the next one afresh.
        while (!in.at_end()) {
            const auto op = static_cast<unsigned char>(in.take(1)[0]);
            const std::optional<Object> object = step(op, in, stream);
            if (!object)
                continue;
            if (!first) {
                first.emplace();
                if (auto records = records_of(*object, stream.maps, record_bytes_limit)) {
                    first->outcome = Outcome::Readable;
                    first->records = std::move(*records);
                } else {
                    first->outcome = Outcome::TooLarge;
                }
            }
            stream = Stream{};
        }
        if (!first)
            refuse(bytes.empty() ? "the file is empty" : "no stream is complete");
        return std::move(*first);
    } catch (const Refused& r) {
        return {Outcome::Unreadable, {}, r.why};
    }
}

bool refused_for_memory(const std::string& reason) {
    static const char* const kPrefixes[] = {"reading the file would take more than",
                                            "the records would take more than",
                                            "there is not enough memory"};
    for (const char* prefix : kPrefixes)
        if (reason.rfind(prefix, 0) == 0)
            return true;
    return false;
}

namespace {

std::string describe(const RecordSet& records) {
    std::string out = std::to_string(records.size()) + " rows:";
    for (const auto& [key, record] : records) {
        out += " " + std::to_string(key) + "{";
        for (const auto& [name, value] : record)
            out += name + "=" + display_text(value) + ",";
        out += "}";
        if (out.size() > 300)
            return out + " ...";
    }
    return out;
}

} // namespace

std::optional<std::string> reading_disagreement(std::string_view bytes) {
    using Outcome = LiteralResult::Outcome;
    const record_file::DecodeResult program = record_file::decode(bytes);
    if (!program.records && refused_for_memory(program.reason))
        return std::nullopt;
    // The program counts more than the texts for each field, so within its limit the texts
    // alone are well below this.
    const LiteralResult literal =
        literal_decode(bytes, record_file::expansion_budget(bytes.size()));
    if (!program.records && literal.outcome == Outcome::Unreadable)
        return std::nullopt;
    if (!program.records)
        return "the program finds the bytes unreadable (" + program.reason +
               ") where the format reads " +
               (literal.outcome == Outcome::Readable ? describe(literal.records)
                                                     : std::string("records too large to hold"));
    if (literal.outcome != Outcome::Readable)
        return "the program reads " + describe(*program.records) + " where the format gives " +
               (literal.outcome == Outcome::Unreadable ? "an unreadable file (" + literal.why + ")"
                                                       : std::string("records too large"));
    if (!(*program.records == literal.records))
        return "the program reads " + describe(*program.records) + " where the format gives " +
               describe(literal.records);
    return std::nullopt;
}

namespace {

// Writes random streams and keeps track, by the format's rule, of what each memo index holds,
// so that most references name what they are meant to and the streams are often readable.
class MemoHeavyWriter {
public:
    explicit MemoHeavyWriter(std::uint64_t seed) : m_random(seed) {}

    std::string write() {
        const int streams = 1 + pick(3);
        for (int i = 0; i < streams; ++i) {
            m_memo.clear();
            stream(i + 1 == streams);
        }
        return m_out.str();
    }

private:
    enum class Kind { Text, Record, Other };

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    bool chance(int percent) { return pick(100) < percent; }

    // The top of the stack into the memo: at the next index, at an explicit index near the
    // ones in use or far beyond them, or not at all.
    void store(Kind kind) {
        const std::uint64_t next = m_memo.size();
        const int way = pick(10);
        std::uint64_t index;
        if (way < 5) {
            m_out.hex("94");
            index = next;
        } else if (way < 7) {
            index = std::min<std::uint64_t>(static_cast<std::uint64_t>(pick(int(next) + 3)), 255);
            m_out.hex("71").le(index, 1);
        } else if (way < 9) {
            static const std::uint64_t far[] = {5, 9, 255, 256, 300, 65536, 4294967295u};
            index =
                chance(50) ? next + static_cast<std::uint64_t>(pick(4)) : far[pick(std::size(far))];
            m_out.hex("72").le(index, 4);
        } else {
            return;
        }
        m_memo[index] = kind;
    }

    // A reference, mostly to an index that holds the kind wanted; false, writing nothing, when
    // none does.
    bool reference(Kind kind) {
        std::vector<std::uint64_t> fitting;
        for (const auto& [index, held] : m_memo)
            if (held == kind)
                fitting.push_back(index);
        if (fitting.empty())
            return false;
        std::uint64_t index = fitting[static_cast<std::size_t>(pick(int(fitting.size())))];
        if (chance(15))
            index = static_cast<std::uint64_t>(pick(static_cast<int>(m_memo.size()) + 4));
        if (index < 256 && chance(70))
            m_out.hex("68").le(index, 1);
        else
            m_out.hex("6A").le(index, 4);
        return true;
    }

    void text(const std::string& utf8) {
        m_out.hex("8C").le(utf8.size(), 1).raw(utf8);
        store(Kind::Text);
    }

    void field_name() {
        static const char* const names[] = {"a", "b", "employee_id", "skills"};
        if (!chance(40) || !reference(Kind::Text))
            text(names[pick(std::size(names))]);
    }

    void field_value() {
        switch (pick(5)) {
        case 0:
            m_out.hex("4B").le(static_cast<std::uint64_t>(pick(256)), 1);
            break;
        case 1:
            m_out.hex("4E");
            break;
        case 2:
            if (reference(Kind::Text))
                break;
            [[fallthrough]];
        default:
            text(std::string(static_cast<std::size_t>(pick(3)), static_cast<char>('x' + pick(3))));
        }
    }

    // A record: new, with its fields in one batch or one by one, or a reference to one.
    void record() {
        if (chance(25) && reference(Kind::Record))
            return;
        m_out.hex("7D");
        store(Kind::Record);
        const int fields = pick(4);
        if (fields == 1 || chance(30)) {
            for (int f = 0; f < fields; ++f) {
                field_name();
                field_value();
                m_out.hex("73");
            }
            return;
        }
        m_out.hex("28");
        for (int f = 0; f < fields; ++f) {
            field_name();
            field_value();
        }
        m_out.hex("75");
    }

    void stream(bool last) {
        m_out.hex("80 04 7D");
        store(Kind::Other);
        m_out.hex("28");
        const int rows = pick(6);
        for (int r = 0; r < rows; ++r) {
            m_out.hex("4B").le(static_cast<std::uint64_t>(pick(4)), 1);
            record();
        }
        m_out.hex("75");
        // Now and then the last stream stops short of its end.
        if (!last || !chance(5))
            m_out.hex("2E");
    }

    std::mt19937_64 m_random;
    Bytes m_out;
    std::map<std::uint64_t, Kind> m_memo;
};

} // namespace

std::string memo_heavy_stream(std::uint64_t seed) {
    return MemoHeavyWriter(seed).write();
}

} // namespace qm::test
