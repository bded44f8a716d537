#include "core/codec/record_file.h"
#include "core/codec/record_file_held.h"
#include "core/codec/record_file_input.h"
#include "core/codec/record_file_maps.h"
#include "core/codec/record_file_memo.h"
#include "core/codec/record_file_obj.h"
#include "core/text/utf8.h"

#include <algorithm>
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

// The budgets are a fixed allowance, so that a small file is judged by the allowance and not
// by a multiple of its few bytes, and a multiple of the input's size. While reading, the
// writer's own files of realistic rows hold about twice their size, so 12 times leaves them
// room many times over and still stops a stream made to hold much per byte. Memo references
// let a few bytes name a large text or record again, and every such name becomes a copy of its
// own for whoever copies the rows; the writer's own files need less than 30 times their size
// counted so, and 64 times keeps twice that.
constexpr std::size_t kReadingAllowance = std::size_t{64} << 20;
constexpr std::size_t kReadingFactor = 12;
constexpr std::size_t kExpansionAllowance = std::size_t{32} << 20;
constexpr std::size_t kExpansionFactor = 64;

// The reader weighs what it holds after this many opcodes, and at every step that can add much
// at once.
constexpr std::size_t kCheckEvery = 4096;
// A text at least this long is weighed before it is copied.
constexpr std::size_t kLargeText = std::size_t{4} << 20;

// Decodes the streams of one input, one after another; the first complete one gives the rows.
// Every text is copied into the rows' arena as soon as it is read, so nothing refers to the
// input behind the current opcode, and an input read through a window needs only the bytes of
// the opcode at hand.
//
// Positions: m_pos, m_limit and m_op_pos count from m_data, the window's first byte, which
// stands at m_base in the input; m_frame_end and m_size count from the input's start.
class Decoder final : private GrowthLimit {
public:
    // All of the input in memory; the caller holds it.
    Decoder(std::string_view in, std::size_t budget)
        : m_data(reinterpret_cast<const unsigned char*>(in.data())), m_size(in.size()),
          m_avail(in.size()), m_limit(in.size()), m_budget(budget), m_maps(m_result) {
        limit_every_table();
    }
    // An input of `size` bytes read through the window, which the reader holds.
    Decoder(std::size_t size, detail::InputWindow& window)
        : m_size(size), m_budget(reading_budget(size)), m_window(&window), m_maps(m_result) {
        limit_every_table();
        m_window->set_limit(this);
    }

    RecordRows run() {
        if (m_size == 0)
            fail("the file is empty");
        for (;;) {
            if (m_pos == m_limit) [[unlikely]] {
                if (!pass_limit())
                    break;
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
        m_result.set_growth_limit(nullptr);
        m_result.shrink_to_fit();
        return std::move(m_result);
    }

    std::size_t peak() const { return m_peak; }

private:
    // Every table asks before it grows, so the budget holds at every step. An input of a
    // megabyte or more will most likely take the main tables beyond a megabyte; they start in
    // pages of their own.
    void limit_every_table() {
        if (m_size >= detail::kOwnPages) {
            detail::reserve_own_pages(m_stack);
            m_memo.reserve_own_pages();
            m_maps.reserve_own_pages();
        }
        m_result.set_growth_limit(this);
        m_scratch.set_growth_limit(this);
        m_stack.set_limit(this);
        m_marks.set_limit(this);
        m_memo.set_limit(this);
        m_maps.set_limit(this);
    }

    // The stack and the marks shrink as well as grow; the pages they once reached stay theirs
    // until they are given back.
    std::size_t held() const {
        return detail::held_bytes(m_stack, std::max(m_stack_high, m_stack.size())) +
               detail::held_bytes(m_marks, std::max(m_marks_high, m_marks.size())) +
               m_memo.bytes() + m_maps.bytes() + m_result.memory_bytes() +
               m_scratch.memory_bytes() + (m_window ? m_window->bytes() : 0);
    }

    void will_take(std::size_t bytes) override { check(bytes); }

    // Fails once what the reader holds, and `more` that it is about to take, exceed the budget.
    void check(std::size_t more) {
        const std::size_t now = held() + more;
        if (now > m_budget)
            fail("reading the file would take more than %zu bytes of memory, too many for a "
                 "file of this size",
                 m_budget);
        if (now > m_peak)
            m_peak = now;
    }

    RecordRows& rows() { return m_complete ? m_scratch : m_result; }

    // Where the input stands in the input's own count.
    std::size_t here() const { return m_base + m_pos; }
    // Where the opcode at hand began: m_op_pos counts from the window's start and goes below
    // it (modulo the word size) when the window moves on during the opcode's arguments.
    std::size_t op_at() const { return m_base + m_op_pos; }
    // The end of the open frame, or of the input when no frame is open.
    std::size_t end() const { return m_in_frame ? m_frame_end : m_size; }
    void set_limit() { m_limit = std::min(end() - m_base, m_avail); }

    // At m_limit: the end of the open frame, of the window, or of the input, where reading
    // stops (false).
    bool pass_limit() {
        if (m_in_frame && here() == m_frame_end) {
            m_in_frame = false;
        } else if (here() == m_size) {
            // Only a file that became shorter while it was read ends inside a frame here.
            if (m_in_frame)
                fail("the file ends inside the frame that ends at byte %zu", m_frame_end);
            return false;
        } else {
            more(1);
        }
        set_limit();
        return true;
    }

    // At least n bytes from here on in the window, unless the input ends first.
    void more(std::size_t n) {
        const std::string_view got = m_window->from(here(), n);
        m_base = here();
        m_op_pos -= m_pos;
        m_pos = 0;
        m_data = reinterpret_cast<const unsigned char*>(got.data());
        m_avail = got.size();
        // The file became shorter while it was read: it ends here.
        if (got.size() < n)
            m_size = std::min(m_size, m_base + got.size());
        set_limit();
    }

    // Room for n bytes of the current opcode's arguments: within the input and the open frame,
    // and in the window.
    void room_for(std::size_t n) {
        if (n > end() - here()) {
            if (n > m_size - here())
                fail("the file ends inside opcode 0x%02X at byte %zu", m_op, op_at());
            fail("opcode 0x%02X at byte %zu runs past the end of its frame", m_op, op_at());
        }
        more(n);
        if (n > m_limit - m_pos)
            fail("the file ends inside opcode 0x%02X at byte %zu", m_op, op_at());
    }

    const unsigned char* take(std::size_t n) {
        if (n > m_limit - m_pos) [[unlikely]]
            room_for(n);
        const unsigned char* p = m_data + m_pos;
        m_pos += n;
        return p;
    }

    static std::uint64_t le(const unsigned char* p, std::size_t n) {
        std::uint64_t v = 0;
        for (std::size_t i = n; i-- > 0;)
            v = (v << 8) | p[i];
        return v;
    }

    // Items below the last mark are out of reach until a 0x75 removes that mark.
    std::size_t fence() const { return m_marks.empty() ? 0 : m_marks.back(); }

    void need(std::size_t n) const {
        if (m_stack.size() - fence() < n)
            fail("opcode 0x%02X at byte %zu needs more items than the stack holds", m_op, op_at());
    }

    void push(Obj o) { m_stack.push_back(o); }

    // Room for a text of n bytes: within the input and the open frame, and in the window.
    void room_for_text(std::size_t n) {
        if (n > end() - here()) {
            if (n > m_size - here())
                fail("the text at byte %zu declares %zu bytes but only %zu are left", op_at(), n,
                     m_size - here());
            fail("the text at byte %zu runs past the end of its frame", op_at());
        }
        room_for(n);
    }

    void push_text(std::size_t n) {
        if (n > m_limit - m_pos) [[unlikely]]
            room_for_text(n);
        const unsigned char* p = m_data + m_pos;
        m_pos += n;
        if (!is_valid_utf8({reinterpret_cast<const char*>(p), n}))
            fail("the text at byte %zu is not valid UTF-8", op_at());
        if (n >= kLargeText)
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

    void push_int_n(std::size_t n) {
        const unsigned char* p = take(n);
        if (n == 0) {
            push_integer(0);
            return;
        }
        const std::size_t low = n < 8 ? n : 8;
        std::uint64_t u = le(p, low);
        if (low < 8 && (p[low - 1] & 0x80))
            u |= ~std::uint64_t{0} << (8 * low);
        // Bytes past the eighth may only repeat the sign.
        const unsigned char sign = (u >> 63) ? 0xFF : 0x00;
        for (std::size_t i = 8; i < n; ++i)
            if (p[i] != sign)
                fail("the integer at byte %zu does not fit in 64 bits", op_at());
        push_integer(static_cast<std::int64_t>(u));
    }

    void push_memo(std::uint64_t index) {
        const Obj* o = m_memo.get(index);
        if (!o)
            fail("memo index %llu at byte %zu is not set", static_cast<unsigned long long>(index),
                 op_at());
        push(*o);
    }

    void store_memo(std::uint64_t index) {
        need(1);
        m_memo.put(index, m_stack.back());
    }

    std::size_t target_map(Obj o) const {
        if (!o.is_map())
            fail("opcode 0x%02X at byte %zu puts items into something that is not a map", m_op,
                 op_at());
        return o.map_index();
    }

    // Sets the pairs of stack items from first on into the map; keys may not be maps.
    void set_pairs(std::size_t map, std::size_t first) {
        for (std::size_t i = first; i < m_stack.size(); i += 2)
            if (m_stack[i].is_map())
                fail("opcode 0x%02X at byte %zu uses a map as a key", m_op, op_at());
        // What the pairs add is weighed as they go in.
        m_maps.set_pairs(map, m_stack.data() + first, (m_stack.size() - first) / 2);
        m_stack_high = std::max(m_stack_high, m_stack.size());
        m_stack.truncate(first);
    }

    void put_pairs() {
        if (m_marks.empty())
            fail("0x75 at byte %zu has no mark", op_at());
        const std::size_t mark = m_marks.back();
        if ((m_stack.size() - mark) % 2 != 0)
            fail("0x75 at byte %zu has an odd number of items above its mark", op_at());
        m_marks_high = std::max(m_marks_high, m_marks.size());
        m_marks.pop_back();
        if (mark == fence())
            fail("opcode 0x%02X at byte %zu needs more items than the stack holds", m_op, op_at());
        set_pairs(target_map(m_stack[mark - 1]), mark);
    }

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
            m_complete = true;
            check(0);
            m_maps.use_rows(m_scratch);
        }
        give_back(m_stack, m_stack_high);
        give_back(m_marks, m_marks_high);
        m_memo.clear();
        m_maps.clear();
        // A later stream's rows are only built to be dropped; their room goes back at once.
        if (m_scratch.memory_bytes() > 0) {
            m_scratch = RecordRows();
            m_scratch.set_growth_limit(this);
        }
    }

    template <typename T> static void give_back(PodArray<T>& array, std::size_t& high_water) {
        detail::empty_out(array);
        if (array.capacity() == 0)
            high_water = 0;
    }

    // Inlined into run(), where the dispatch of every opcode happens. The opcodes that every
    // record of the writer's files uses come first; the others go through rare_step().
    [[gnu::always_inline]] void step() {
        switch (m_op) {
        case kNewMap:
            push(Obj::map(m_maps.create()));
            break;
        case kMemoStore:
            need(1);
            m_memo.append(m_stack.back());
            break;
        case kMemoRef1:
            push_memo(*take(1));
            break;
        case kMemoRef4:
            push_memo(le(take(4), 4));
            break;
        case kMark:
            m_marks.push_back(m_stack.size());
            break;
        case kPutPairs:
            put_pairs();
            break;
        case kUInt8:
            push_integer(*take(1));
            break;
        case kUInt16:
            push_integer(static_cast<std::int64_t>(le(take(2), 2)));
            break;
        case kInt32:
            push_integer(static_cast<std::int32_t>(static_cast<std::uint32_t>(le(take(4), 4))));
            break;
        case kText8:
            push_text(*take(1));
            break;
        default:
            rare_step();
        }
    }

    void rare_step() {
        switch (m_op) {
        case kHeader:
            read_version();
            break;
        case kFrameHeader:
            open_frame();
            break;
        case kMemoStoreAt1:
            store_memo(*take(1));
            break;
        case kMemoStoreAt4:
            store_memo(le(take(4), 4));
            break;
        case kPutPair:
            put_pair();
            break;
        case kIntN:
            push_int_n(*take(1));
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
            fail("unknown opcode 0x%02X at byte %zu", m_op, op_at());
        }
    }

    void read_version() {
        const unsigned version = *take(1);
        if (version > kHighestVersion)
            fail("version %u at byte %zu is above %u", version, op_at(), unsigned{kHighestVersion});
    }

    void open_frame() {
        if (m_in_frame)
            fail("a frame begins at byte %zu inside another frame", op_at());
        const std::uint64_t length = le(take(8), 8);
        if (length > m_size - here())
            fail("the frame at byte %zu declares %llu bytes but only %zu are left", op_at(),
                 static_cast<unsigned long long>(length), m_size - here());
        m_in_frame = true;
        m_frame_end = here() + static_cast<std::size_t>(length);
        set_limit();
    }

    void put_pair() {
        need(3);
        const std::size_t top = m_stack.size();
        set_pairs(target_map(m_stack[top - 3]), top - 2);
    }

    const unsigned char* m_data = nullptr;
    std::size_t m_base = 0;
    std::size_t m_size;
    std::size_t m_pos = 0;
    // The bytes from m_data on that are in memory.
    std::size_t m_avail = 0;
    // Where the open frame, the window or the input ends, whichever comes first.
    std::size_t m_limit = 0;
    bool m_in_frame = false;
    std::size_t m_frame_end = 0;
    // Where the opcode at hand began, counted from m_data; see op_at().
    std::size_t m_op_pos = 0;
    unsigned m_op = 0;
    std::size_t m_ops = 0;

    std::size_t m_budget;
    std::size_t m_peak = 0;
    detail::InputWindow* m_window = nullptr;

    // The first complete stream's rows; later streams are built in the scratch rows, which
    // each stream's end empties again.
    RecordRows m_result;
    RecordRows m_scratch;
    bool m_complete = false;

    PodArray<Obj> m_stack;
    PodArray<std::size_t> m_marks;
    // The most items they held since their room was last given back.
    std::size_t m_stack_high = 0;
    std::size_t m_marks_high = 0;
    detail::Memo m_memo;
    detail::Maps m_maps;
};

} // namespace

// Both grow with the size and stop at the largest count there is, which no read can reach.
std::size_t reading_budget(std::size_t size) {
    constexpr std::size_t kMost = static_cast<std::size_t>(-1);
    return size > (kMost - kReadingAllowance) / kReadingFactor
               ? kMost
               : kReadingAllowance + kReadingFactor * size;
}

std::size_t expansion_budget(std::size_t size) {
    constexpr std::size_t kMost = static_cast<std::size_t>(-1);
    return size > (kMost - kExpansionAllowance) / kExpansionFactor
               ? kMost
               : kExpansionAllowance + kExpansionFactor * size;
}

namespace {

template <typename... Input> RowsResult decode_with(Input&&... input) {
    std::optional<Decoder> decoder;
    auto peak = [&decoder] { return decoder ? decoder->peak() : 0; };
    try {
        decoder.emplace(std::forward<Input>(input)...);
        RecordRows rows = decoder->run();
        return {std::move(rows), {}, peak()};
    } catch (const detail::Unreadable& e) {
        return {std::nullopt, e.reason, peak()};
    } catch (const std::bad_alloc&) {
        return {std::nullopt, "there is not enough memory to read the file", peak()};
    }
}

} // namespace

namespace detail {

RowsResult decode_rows(std::size_t size, InputWindow& window) {
    return decode_with(size, window);
}

RowsResult decode_rows(std::string_view bytes, std::size_t budget) {
    return decode_with(bytes, budget);
}

} // namespace detail

RowsResult decode_rows(std::string_view bytes) {
    return detail::decode_rows(bytes, reading_budget(bytes.size()));
}

} // namespace qm::record_file
