/*
 * Runs a small stack machine over a byte stream of opcodes and builds rows from it. Opcodes push
 * integers, texts, empty values and maps, keep items in a memo for reuse, and move the pairs above
 * a mark into the map below it. What the reader holds is weighed against a budget that grows with
 * the input size, when tables are about to grow and at regular steps. The end of the first stream
 * turns its top map into rows; later streams are still decoded and can still fail the read, but
 * their rows are dropped.
 */
#include "core/record_file.h"
#include "core/record_file_objects.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::record_file {
namespace {

using detail::Cell;
using detail::fail;
using detail::Obj;

// ORs the bytes together and tests their high bits once at the end, so there is no branch per
// byte.
bool ascii(const unsigned char* s, std::size_t n) {
    std::uint64_t bits = 0;
    std::uint64_t word;
    std::size_t i = 0;
    for (; n - i >= 8; i += 8) {
        std::memcpy(&word, s + i, 8);
        bits |= word;
    }
    // This word may overlap the loop's last one: for n = 13 the loop reads bytes 0 to 7 and this
    // reads 5 to 12. ORing a byte twice changes nothing.
    if (n >= 8) {
        std::memcpy(&word, s + n - 8, 8);
        bits |= word;
    } else {
        for (; i < n; ++i)
            bits |= s[i];
    }
    return (bits & 0x8080808080808080ULL) == 0;
}

bool valid_utf8(const unsigned char* s, std::size_t n) {
    if (ascii(s, n))
        return true;
    std::size_t i = 0;
    while (i < n) {
        // Skips ASCII eight bytes at a time. A word with a high bit set is left to the code below,
        // which moves past one character and then tries whole words again.
        while (n - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, s + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i == n)
            return true;
        const unsigned char c = s[i];
        auto cont = [&](std::size_t k) { return (s[i + k] & 0xC0) == 0x80; };
        if (c < 0x80) {
            ++i;
        } else if (c < 0xC2) {
            // Covers stray continuation bytes, 0x80 to 0xBF, and the leads 0xC0 and 0xC1, which
            // could only begin overlong forms.
            return false;
        } else if (c < 0xE0) {
            if (n - i < 2 || !cont(1))
                return false;
            i += 2;
        } else if (c < 0xF0) {
            // The length test must come first because cont reads beyond s[i]. The second byte is
            // tested further down, as its range depends on the lead byte.
            if (n - i < 3 || !cont(2))
                return false;
            const unsigned char c1 = s[i + 1];
            // No overlong forms, no surrogates.
            if (c == 0xE0   ? (c1 < 0xA0 || c1 > 0xBF)
                : c == 0xED ? (c1 < 0x80 || c1 > 0x9F)
                            : !cont(1))
                return false;
            i += 3;
        } else if (c < 0xF5) {
            if (n - i < 4 || !cont(2) || !cont(3))
                return false;
            const unsigned char c1 = s[i + 1];
            // No overlong forms, nothing above U+10FFFF.
            if (c == 0xF0   ? (c1 < 0x90 || c1 > 0xBF)
                : c == 0xF4 ? (c1 < 0x80 || c1 > 0x8F)
                            : !cont(1))
                return false;
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

// An input of 1 MiB may take 64 + 12 = 76 MiB while it is read.
constexpr std::size_t kReadingAllowance = std::size_t{64} << 20;
constexpr std::size_t kReadingFactor = 12;
// A separate limit, handed to build_rows: 1 MiB of input gives 32 + 64 = 96 MiB.
constexpr std::size_t kExpansionAllowance = std::size_t{32} << 20;
constexpr std::size_t kExpansionFactor = 64;

// The reader weighs what it holds after this many opcodes, and at every step that can add much
// at once.
constexpr std::size_t kCheckEvery = 4096;
// Input that lies this far behind the opcode being read is handed back to the system.
constexpr std::size_t kReleaseStep = std::size_t{4} << 20;

// Decodes the streams of one input, one after another; the first complete one gives the rows.
// Every text is copied into the rows' arena as soon as it is read, so nothing refers to the
// input behind the current opcode, and an input read from a file is given back as the reading
// moves on.
class Decoder final : private GrowthLimit {
public:
    // The tables keep a pointer to this object as their limit, so a Decoder must stay where it was
    // built. m_maps takes m_result, which therefore has to be declared before it. With no frame
    // open yet, m_limit is the end of the input.
    Decoder(std::string_view in, const std::function<void(std::size_t)>* release)
        : m_data(reinterpret_cast<const unsigned char*>(in.data())), m_size(in.size()),
          m_limit(in.size()), m_budget(reading_budget(in.size())), m_release(release),
          m_maps(m_result) {
        // Every table asks before it grows, so the budget holds at every step.
        m_result.set_growth_limit(this);
        m_scratch.set_growth_limit(this);
        m_stack.set_limit(this);
        m_marks.set_limit(this);
        m_memo.set_limit(this);
        m_maps.set_limit(this);
    }

    RecordRows run() {
        if (m_size == 0)
            fail("the file is empty");
        for (;;) {
            // Reaching m_limit closes the open frame. Unless the input ends there too, the limit
            // widens to the whole input, so the next opcode may open another frame or stand
            // outside one. A frame of length 0 closes here on the next turn.
            if (m_pos == m_limit) {
                if (m_limit == m_size)
                    break;
                m_limit = m_size;
                m_in_frame = false;
                continue;
            }
            m_op_pos = m_pos;
            m_op = m_data[m_pos++];
            step();
            if (++m_ops % kCheckEvery == 0)
                check(0);
        }
        if (!m_complete)
            fail("no stream in the file is complete");
        // The rows outlive this decoder, so they must drop their pointer to it before they are
        // moved out.
        m_result.set_growth_limit(nullptr);
        m_result.shrink_to_fit();
        return std::move(m_result);
    }

    std::size_t peak() const { return m_peak; }

private:
    std::size_t held() const {
        return (m_stack.size() + m_marks.size()) * sizeof(Obj) + m_memo.bytes() + m_maps.bytes() +
               m_result.memory_bytes() + m_scratch.memory_bytes();
    }

    void will_take(std::size_t bytes) override { check(bytes); }

    // Fails once what the reader holds, and `more` that it is about to take, exceed the budget.
    void check(std::size_t more) {
        const std::size_t now = held() + more;
        if (now > m_budget)
            fail("reading the file would take more than %zu bytes of memory, too many for a "
                 "file of this size",
                 m_budget);
        // An amount over the budget has already failed, so the peak stays within the budget.
        if (now > m_peak)
            m_peak = now;
        // Only input before the current opcode is handed back, so its operands can still be read
        // after a check. Starting from 0, the first release comes at the first check with m_op_pos
        // at 4 MiB or more.
        if (m_release && m_op_pos >= m_released + kReleaseStep) {
            m_released = m_op_pos;
            (*m_release)(m_released);
        }
    }

    RecordRows& rows() { return m_complete ? m_scratch : m_result; }

    const unsigned char* take(std::size_t n) {
        // Subtracting keeps a huge n from overflowing; it cannot wrap, since m_pos <= m_limit <=
        // m_size. The second test tells input that is cut short from an opcode that crosses its
        // frame's end.
        if (n > m_limit - m_pos) {
            if (n > m_size - m_pos)
                fail("the file ends inside opcode 0x%02X at byte %zu", m_op, m_op_pos);
            fail("opcode 0x%02X at byte %zu runs past the end of its frame", m_op, m_op_pos);
        }
        const unsigned char* p = m_data + m_pos;
        m_pos += n;
        return p;
    }

    // Reads n little-endian bytes, at most 8, from the last to the first: 2C 01 gives 0x012C,
    // which is 300.
    static std::uint64_t le(const unsigned char* p, std::size_t n) {
        std::uint64_t v = 0;
        for (std::size_t i = n; i-- > 0;)
            v = (v << 8) | p[i];
        return v;
    }

    // Items below the last mark are out of reach until a 0x75 removes that mark.
    std::size_t fence() const { return m_marks.empty() ? 0 : m_marks.back(); }

    // The subtraction cannot wrap, because the stack is never cut below its last mark.
    void need(std::size_t n) const {
        if (m_stack.size() - fence() < n)
            fail("opcode 0x%02X at byte %zu needs more items than the stack holds", m_op, m_op_pos);
    }

    void push(Obj o) { m_stack.push_back(o); }

    void push_text(std::size_t n) {
        // Repeats the bounds test of take so that the message can name the declared length; the
        // call to take below then cannot fail.
        if (n > m_limit - m_pos) {
            if (n > m_size - m_pos)
                fail("the text at byte %zu declares %zu bytes but only %zu are left", m_op_pos, n,
                     m_size - m_pos);
            fail("the text at byte %zu runs past the end of its frame", m_op_pos);
        }
        const unsigned char* p = take(n);
        if (!valid_utf8(p, n))
            fail("the text at byte %zu is not valid UTF-8", m_op_pos);
        // A large text is weighed before it is copied. This may release input, but only up to this
        // text's own opcode, so p can still be read.
        if (n >= kReleaseStep)
            check(n + 2 * sizeof(std::uint64_t));
        const Obj text = Obj::of(rows().store_text({reinterpret_cast<const char*>(p), n}));
        push(text);
        // Nearly every text goes into the memo at once; doing it here spares a dispatch.
        if (m_pos < m_limit && m_data[m_pos] == kMemoStore) {
            ++m_pos;
            m_memo.append(text);
        }
    }

    void push_integer(std::int64_t v) {
        push(Obj::of(Cell::fits(v) ? Cell::small_int(v) : rows().store_integer(v)));
    }

    // Reads a two's complement integer of 0 to 255 bytes, where no bytes mean 0. The single byte
    // FF gives -1, while 80 00 gives 128.
    void push_int_n(std::size_t n) {
        const unsigned char* p = take(n);
        if (n == 0) {
            push_integer(0);
            return;
        }
        const std::size_t low = n < 8 ? n : 8;
        std::uint64_t u = le(p, low);
        // Extends the sign into the missing high bytes. With all 8 bytes present there is nothing
        // to fill, and a shift by 64 would be undefined.
        if (low < 8 && (p[low - 1] & 0x80))
            u |= ~std::uint64_t{0} << (8 * low);
        // Bytes past the eighth may only repeat the sign.
        const unsigned char sign = (u >> 63) ? 0xFF : 0x00;
        // Seven bytes 00, then 80 and 00, would be 2^63: bit 63 is set, so the ninth byte would
        // have to be FF, and the value is refused.
        for (std::size_t i = 8; i < n; ++i)
            if (p[i] != sign)
                fail("the integer at byte %zu does not fit in 64 bits", m_op_pos);
        push_integer(static_cast<std::int64_t>(u));
    }

    void push_memo(std::uint64_t index) {
        const Obj* o = m_memo.get(index);
        if (!o)
            fail("memo index %llu at byte %zu is not set", static_cast<unsigned long long>(index),
                 m_op_pos);
        push(*o);
    }

    void store_memo(std::uint64_t index) {
        need(1);
        m_memo.put(index, m_stack.back());
    }

    std::size_t target_map(Obj o) const {
        if (!o.is_map())
            fail("opcode 0x%02X at byte %zu puts items into something that is not a map", m_op,
                 m_op_pos);
        return o.map_index();
    }

    // Sets the pairs of stack items from first on into the map; keys may not be maps.
    void set_pairs(std::size_t map, std::size_t first) {
        // Keys stand at first, first + 2 and so on. Callers must pass an even number of items:
        // kPutPair passes two, and put_pairs tests for it.
        for (std::size_t i = first; i < m_stack.size(); i += 2)
            if (m_stack[i].is_map())
                fail("opcode 0x%02X at byte %zu uses a map as a key", m_op, m_op_pos);
        const std::size_t pairs = (m_stack.size() - first) / 2;
        // A batch of 4096 pairs or more is weighed before it is set, not left to the next regular
        // check.
        if (pairs >= kCheckEvery)
            check(pairs * 4 * sizeof(Obj));
        m_maps.set_pairs(map, m_stack.data() + first, pairs);
        // The map itself lies below first and stays on the stack, ready for another batch.
        m_stack.truncate(first);
    }

    void put_pairs() {
        if (m_marks.empty())
            fail("0x75 at byte %zu has no mark", m_op_pos);
        const std::size_t mark = m_marks.back();
        if ((m_stack.size() - mark) % 2 != 0)
            fail("0x75 at byte %zu has an odd number of items above its mark", m_op_pos);
        m_marks.pop_back();
        // With the mark removed, this means that no reachable item lies below it. For a mark at 0
        // on an empty stack, mark - 1 would wrap around.
        if (mark == fence())
            fail("opcode 0x%02X at byte %zu needs more items than the stack holds", m_op, m_op_pos);
        // With [map, k1, v1, k2, v2] and a mark of 1, the target is item 0, two pairs are set and
        // [map] remains. No items above the mark is valid and sets no pairs.
        set_pairs(target_map(m_stack[mark - 1]), mark);
    }

    // Only the first stream must end with a map on top; later ones just need an item in reach. The
    // frame state is left alone, so one frame may hold the end of a stream and the start of the
    // next.
    void end_stream() {
        need(1);
        if (!m_complete) {
            const Obj top = m_stack.back();
            if (!top.is_map())
                fail("the file's object is not a map");
            // The memo is done with; its room goes to the rows.
            m_memo.clear();
            std::size_t built = 0;
            m_maps.build_rows(top.map_index(), expansion_budget(m_size), [&] {
                if (++built % kCheckEvery == 0)
                    check(0);
            });
            // From here on rows() gives the scratch rows, and m_maps is switched to them below, so
            // later streams leave the finished rows alone.
            m_complete = true;
            check(0);
            m_maps.use_rows(m_scratch);
        }
        // Each stream starts with an empty stack and memo, so a memo reference cannot reach back
        // into an earlier stream.
        m_stack.clear();
        m_marks.clear();
        m_memo.clear();
        m_maps.clear();
        m_scratch.clear();
    }

    void step() {
        switch (m_op) {
        case kHeader: {
            const unsigned version = *take(1);
            if (version > kHighestVersion)
                fail("version %u at byte %zu is above %u", version, m_op_pos,
                     unsigned{kHighestVersion});
            break;
        }
        case kFrameHeader: {
            // m_limit holds a single end, so frames cannot nest.
            if (m_in_frame)
                fail("a frame begins at byte %zu inside another frame", m_op_pos);
            const std::uint64_t length = le(take(8), 8);
            if (length > m_size - m_pos)
                fail("the frame at byte %zu declares %llu bytes but only %zu are left", m_op_pos,
                     static_cast<unsigned long long>(length), m_size - m_pos);
            m_in_frame = true;
            // The length counts from after the 8 length bytes: a header at byte 2 leaves m_pos at
            // 11, so a length of 100 ends the frame at 111. The test above also ensures that the
            // cast loses nothing.
            m_limit = m_pos + static_cast<std::size_t>(length);
            break;
        }
        case kNewMap:
            push(Obj::map(m_maps.create()));
            break;
        case kMemoStore:
            need(1);
            m_memo.append(m_stack.back());
            break;
        case kMemoStoreAt1:
            store_memo(*take(1));
            break;
        case kMemoStoreAt4:
            store_memo(le(take(4), 4));
            break;
        case kMemoRef1:
            push_memo(*take(1));
            break;
        case kMemoRef4:
            push_memo(le(take(4), 4));
            break;
        case kMark:
            // A mark is a stack height kept apart from the items, so it takes no place on the
            // stack.
            m_marks.push_back(m_stack.size());
            break;
        case kPutPairs:
            put_pairs();
            break;
        case kPutPair: {
            // Needs the map, the key and the value, all above the last mark.
            need(3);
            const std::size_t top = m_stack.size();
            set_pairs(target_map(m_stack[top - 3]), top - 2);
            break;
        }
        case kUInt8:
            push_integer(*take(1));
            break;
        case kUInt16:
            push_integer(static_cast<std::int64_t>(le(take(2), 2)));
            break;
        case kInt32:
            // Goes through 32 bits to bring the sign back: FF FF FF FF becomes -1. The one- and
            // two-byte forms above are unsigned.
            push_integer(static_cast<std::int32_t>(static_cast<std::uint32_t>(le(take(4), 4))));
            break;
        case kIntN:
            push_int_n(*take(1));
            break;
        case kText8:
            push_text(*take(1));
            break;
        case kText32:
            push_text(static_cast<std::size_t>(le(take(4), 4)));
            break;
        case kEmpty:
            push(Obj{});
            break;
        case kEnd:
            end_stream();
            break;
        default:
            fail("unknown opcode 0x%02X at byte %zu", m_op, m_op_pos);
        }
    }

    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    // The end of the open frame, or of the input when no frame is open.
    std::size_t m_limit;
    bool m_in_frame = false;
    std::size_t m_op_pos = 0;
    unsigned m_op = 0;
    std::size_t m_ops = 0;

    std::size_t m_budget;
    std::size_t m_peak = 0;
    // Not owned, and null when no input is to be handed back.
    const std::function<void(std::size_t)>* m_release;
    std::size_t m_released = 0;

    // The first complete stream's rows; later streams are built in the scratch rows, which
    // each stream's end empties again.
    RecordRows m_result;
    RecordRows m_scratch;
    bool m_complete = false;

    PodArray<Obj> m_stack;
    // Stack heights, each at least as large as the one before it.
    PodArray<std::size_t> m_marks;
    detail::Memo m_memo;
    detail::Maps m_maps;
};

} // namespace

std::size_t reading_budget(std::size_t size) {
    return kReadingAllowance + kReadingFactor * size;
}

std::size_t expansion_budget(std::size_t size) {
    return kExpansionAllowance + kExpansionFactor * size;
}

namespace detail {

RowsResult decode_rows(std::string_view bytes, const std::function<void(std::size_t)>* release) {
    // Stands outside the try block so that the peak can still be read after a failure. If the
    // constructor itself throws, the optional is empty and the peak is 0.
    std::optional<Decoder> decoder;
    auto peak = [&decoder] { return decoder ? decoder->peak() : 0; };
    try {
        decoder.emplace(bytes, release);
        RecordRows rows = decoder->run();
        return {std::move(rows), {}, peak()};
    } catch (const Unreadable& e) {
        return {std::nullopt, e.reason, peak()};
    } catch (const std::bad_alloc&) {
        return {std::nullopt, "there is not enough memory to read the file", peak()};
    }
}

} // namespace detail

RowsResult decode_rows(std::string_view bytes) {
    return detail::decode_rows(bytes, nullptr);
}

DecodeResult decode(std::string_view bytes) {
    return detail::to_record_set(decode_rows(bytes));
}

} // namespace qm::record_file
