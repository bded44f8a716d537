#include "core/codec/record_file.h"

#include "core/rows/no_index.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qm::record_file {
namespace {

constexpr std::size_t kFrameHeaderSize = 9;
// Frames shorter than this are written without their header.
constexpr std::size_t kSmallestHeadedFrame = 4;
// How far the output's size runs ahead of what is written.
constexpr std::size_t kOutputStep = 64 * 1024;
// A writer with a sink hands its bytes over once it holds this many; what it keeps is at most
// this, one frame and one long text.
constexpr std::size_t kSinkTurn = 1024 * 1024;

// Rows share their field names, so the same name is mostly the same bytes.
bool same_name(std::string_view a, std::string_view b) {
    return (a.data() == b.data() && a.size() == b.size()) || a == b;
}

// Index of the texts that are written once as values and referenced after that: slot 0 is the
// empty text, slot 1 + c the one-character text of code point c below 256.
std::optional<std::size_t> small_text_slot(std::string_view text) {
    if (text.empty())
        return 0;
    const auto b0 = static_cast<unsigned char>(text[0]);
    if (text.size() == 1 && b0 < 0x80)
        return 1 + b0;
    if (text.size() == 2 && (b0 == 0xC2 || b0 == 0xC3)) {
        const auto b1 = static_cast<unsigned char>(text[1]);
        if ((b1 & 0xC0) == 0x80)
            return 1 + (((b0 & 0x1Fu) << 6) | (b1 & 0x3Fu));
    }
    return std::nullopt;
}

// The writer's input: entries by index, each a key and a record of named values.
class SetSource {
public:
    explicit SetSource(const RecordSet& records) : m_records(records) {}
    std::size_t size() const { return m_records.size(); }
    std::int64_t key(std::size_t i) const { return m_records.at_index(i).first; }
    std::size_t field_count(std::size_t i) const { return m_records.at_index(i).second.size(); }
    std::string_view name(std::size_t i, std::size_t f) const {
        return m_records.at_index(i).second.at_index(f).first;
    }
    ValueView value(std::size_t i, std::size_t f) const {
        return view_of(m_records.at_index(i).second.at_index(f).second);
    }
    // None known without going through the records.
    std::size_t size_hint() const { return 0; }

private:
    const RecordSet& m_records;
};

// Rows, all or the chosen ones, as the writer's input.
class RowsSource {
public:
    RowsSource(const RecordRows& rows, std::span<const std::size_t> which, bool all)
        : m_rows(rows), m_which(which), m_all(all) {}
    std::size_t size() const { return m_all ? m_rows.size() : m_which.size(); }
    std::int64_t key(std::size_t i) const { return m_rows.key(row(i)); }
    std::size_t field_count(std::size_t i) const { return m_rows.fields(row(i)).size(); }
    std::string_view name(std::size_t i, std::size_t f) const { return m_rows.fields(row(i))[f]; }
    ValueView value(std::size_t i, std::size_t f) const { return m_rows.value(row(i), f); }
    // All rows take about their texts and a few bytes per value and row; for some rows, none
    // is known without going through them.
    std::size_t size_hint() const {
        if (!m_all)
            return 0;
        const std::size_t bytes =
            m_rows.arena_size() + 5 * m_rows.cell_count() + 16 * m_rows.size();
        return 16 + bytes + bytes / kFrameTarget * kFrameHeaderSize + kFrameHeaderSize;
    }

private:
    std::size_t row(std::size_t i) const { return m_all ? i : m_which[i]; }

    const RecordRows& m_rows;
    std::span<const std::size_t> m_which;
    bool m_all;
};

// A rough size of the stream, so the output grows only rarely.
template <typename Source> std::size_t size_hint(const Source& source) {
    if (const std::size_t known = source.size_hint())
        return known;
    std::size_t total = 16;
    for (std::size_t i = 0; i < source.size(); ++i) {
        total += 16;
        for (std::size_t f = 0; f < source.field_count(i); ++f) {
            total += 8;
            const ValueView value = source.value(i, f);
            if (const auto* text = std::get_if<std::string_view>(&value))
                total += text->size();
        }
    }
    return total + total / kFrameTarget * kFrameHeaderSize + kFrameHeaderSize;
}

// Writes one stream: the opcodes, the memo numbering and the framing. With a sink, the bytes
// before the frame being written are handed over as they grow, and nothing is given back.
class Writer {
public:
    explicit Writer(std::size_t hint, const ByteSink* sink = nullptr) : m_sink(sink) {
        m_out.reserve(sink ? kSinkTurn + kOutputStep : hint);
        m_small_texts.fill(kNoIndex);
    }

    template <typename Source> std::string write(const Source& source) {
        put(kHeader);
        put(kVersion);
        write_map(source.size(), [&](std::size_t i) {
            write_int(source.key(i));
            write_map(source.field_count(i), [&](std::size_t f) {
                write_field_name(source.name(i, f), f);
                write_value(source.value(i, f));
            });
        });
        put(kEnd);
        close_frame();
        if (m_sink) {
            hand_over();
            return {};
        }
        m_out.resize(m_used);
        return std::move(m_out);
    }

private:
    // Room for n more bytes at the end of the output. The output's size runs a little ahead
    // of what is written, so that most writes are a store and a count.
    char* room(std::size_t n) {
        if (n > m_out.size() - m_used) [[unlikely]]
            m_out.resize(std::max(m_used + n, m_out.size() + kOutputStep));
        char* at = m_out.data() + m_used;
        m_used += n;
        return at;
    }
    void put(unsigned char byte) { *room(1) = static_cast<char>(byte); }
    void put_bytes(std::string_view bytes) {
        if (!bytes.empty())
            std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
    }

    template <typename T> void put_le(T value, std::size_t bytes) {
        char buf[8];
        auto u = static_cast<std::uint64_t>(value);
        for (std::size_t i = 0; i < bytes; ++i, u >>= 8)
            buf[i] = static_cast<char>(u & 0xFF);
        put_bytes(std::string_view(buf, bytes));
    }

    // Every byte written so far to the sink; no frame is open, so none of them changes again.
    void hand_over() {
        if (m_used > 0)
            (*m_sink)(std::string_view(m_out.data(), m_used));
        m_used = 0;
    }

    void open_frame() {
        if (m_sink && m_used >= kSinkTurn)
            hand_over();
        put(kFrameHeader);
        std::memset(room(8), 0, 8);
        m_frame_start = m_used;
        m_frame_open = true;
    }

    void close_frame() {
        if (!m_frame_open)
            return;
        m_frame_open = false;
        const std::size_t length = m_used - m_frame_start;
        if (length < kSmallestHeadedFrame) {
            char* header = m_out.data() + m_frame_start - kFrameHeaderSize;
            std::memmove(header, header + kFrameHeaderSize, length);
            m_used -= kFrameHeaderSize;
            return;
        }
        auto u = static_cast<std::uint64_t>(length);
        for (std::size_t i = 0; i < 8; ++i, u >>= 8)
            m_out[m_frame_start - 8 + i] = static_cast<char>(u & 0xFF);
    }

    // Called before each key, record, field name and field value: a frame that has reached its
    // target size ends here, and the object's first byte opens the next one.
    void begin_object() {
        if (m_frame_open) {
            if (m_used - m_frame_start < kFrameTarget)
                return;
            close_frame();
        }
        open_frame();
    }

    std::uint32_t store_in_memo() {
        put(kMemoStore);
        if (m_memo_count == kNoIndex)
            throw std::length_error("too many objects for one record file");
        return m_memo_count++;
    }

    void write_reference(std::uint32_t index) {
        begin_object();
        if (index < 256) {
            put(kMemoRef1);
            put(static_cast<unsigned char>(index));
        } else {
            put(kMemoRef4);
            put_le(index, 4);
        }
    }

    void write_int(std::int64_t v) {
        begin_object();
        if (v >= 0 && v <= 0xFF) {
            put(kUInt8);
            put(static_cast<unsigned char>(v));
        } else if (v >= 0 && v <= 0xFFFF) {
            put(kUInt16);
            put_le(v, 2);
        } else if (v >= std::numeric_limits<std::int32_t>::min() &&
                   v <= std::numeric_limits<std::int32_t>::max()) {
            put(kInt32);
            put_le(v, 4);
        } else {
            // The fewest bytes whose two's complement holds v, sign bit included.
            std::size_t n = 5;
            while (n < 8) {
                const std::int64_t bound = std::int64_t{1} << (8 * n - 1);
                if (v >= -bound && v < bound)
                    break;
                ++n;
            }
            put(kIntN);
            put(static_cast<unsigned char>(n));
            put_le(v, n);
        }
    }

    // A text in full, stored in the memo; gives its memo index.
    std::uint32_t write_text(std::string_view text) {
        if (text.size() > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("a text of 4 GiB or more cannot be written to a record file");
        if (text.size() >= kFrameTarget) {
            close_frame();
            put(kText32);
            put_le(text.size(), 4);
            put_bytes(text);
            open_frame();
            return store_in_memo();
        }
        begin_object();
        if (text.size() <= 0xFF) {
            put(kText8);
            put(static_cast<unsigned char>(text.size()));
        } else {
            put(kText32);
            put_le(text.size(), 4);
        }
        put_bytes(text);
        return store_in_memo();
    }

    // Field names are written once and referenced after that; the same name usually stands at
    // the same position in every record, which spares the hash look-up.
    void write_field_name(std::string_view name, std::size_t position) {
        if (position < m_names_by_position.size() &&
            same_name(m_names_by_position[position].first, name)) {
            write_reference(m_names_by_position[position].second);
            return;
        }
        std::uint32_t index;
        if (auto it = m_names.find(name); it != m_names.end()) {
            index = it->second;
            write_reference(index);
        } else {
            index = write_text(name);
            m_names.emplace(name, index);
        }
        if (position >= m_names_by_position.size())
            m_names_by_position.resize(position + 1, {std::string_view{}, kNoIndex});
        m_names_by_position[position] = {name, index};
    }

    void write_value(const ValueView& value) {
        if (const auto* i = std::get_if<std::int64_t>(&value)) {
            write_int(*i);
            return;
        }
        const auto* text = std::get_if<std::string_view>(&value);
        if (!text) {
            begin_object();
            put(kEmpty);
            return;
        }
        const auto slot = small_text_slot(*text);
        if (!slot) {
            write_text(*text);
            return;
        }
        if (m_small_texts[*slot] != kNoIndex)
            write_reference(m_small_texts[*slot]);
        else
            m_small_texts[*slot] = write_text(*text);
    }

    // A map of `size` entries, each written by write_entry(i): empty, a single entry with
    // 0x73, or batches of kBatchSize between 0x28 and 0x75, where a full last batch is followed
    // by an empty one.
    template <typename WriteEntry> void write_map(std::size_t size, WriteEntry write_entry) {
        begin_object();
        put(kNewMap);
        store_in_memo();
        if (size == 0)
            return;
        if (size == 1) {
            write_entry(0);
            put(kPutPair);
            return;
        }
        std::size_t next = 0;
        for (;;) {
            const std::size_t left = size - next;
            const std::size_t batch = left < kBatchSize ? left : kBatchSize;
            put(kMark);
            for (const std::size_t end = next + batch; next < end; ++next)
                write_entry(next);
            put(kPutPairs);
            if (batch < kBatchSize)
                break;
        }
    }

    const ByteSink* m_sink;
    std::string m_out;
    std::size_t m_used = 0;
    std::size_t m_frame_start = 0;
    bool m_frame_open = false;
    std::uint32_t m_memo_count = 0;
    std::unordered_map<std::string_view, std::uint32_t> m_names;
    std::vector<std::pair<std::string_view, std::uint32_t>> m_names_by_position;
    std::array<std::uint32_t, 257> m_small_texts{};
};

template <typename Source> std::string encode_source(const Source& source) {
    return Writer(size_hint(source)).write(source);
}

template <typename Source> void encode_source_to(const Source& source, const ByteSink& sink) {
    Writer(0, &sink).write(source);
}

} // namespace

std::string encode(const RecordSet& records) {
    return encode_source(SetSource(records));
}

std::string encode_rows(const RecordRows& rows) {
    return encode_source(RowsSource(rows, {}, true));
}

std::string encode_rows(const RecordRows& rows, std::span<const std::size_t> which) {
    return encode_source(RowsSource(rows, which, false));
}

void encode_to(const RecordSet& records, const ByteSink& sink) {
    encode_source_to(SetSource(records), sink);
}

void encode_rows_to(const RecordRows& rows, const ByteSink& sink) {
    encode_source_to(RowsSource(rows, {}, true), sink);
}

void encode_rows_to(const RecordRows& rows, std::span<const std::size_t> which,
                    const ByteSink& sink) {
    encode_source_to(RowsSource(rows, which, false), sink);
}

} // namespace qm::record_file
