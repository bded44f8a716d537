#include "core/record_file.h"

#include <array>
#include <cstdint>
#include <limits>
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
constexpr std::uint32_t kNoIndex = std::numeric_limits<std::uint32_t>::max();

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

// A rough size of the stream, so the output grows only rarely.
std::size_t size_hint(const RecordSet& records) {
    std::size_t total = 16;
    for (const auto& [key, record] : records) {
        total += 16;
        for (const auto& [name, value] : record) {
            total += 8;
            if (const auto* text = std::get_if<std::string>(&value))
                total += text->size();
        }
    }
    return total + total / kFrameTarget * kFrameHeaderSize + kFrameHeaderSize;
}

// Writes one stream: the opcodes, the memo numbering and the framing.
class Writer {
public:
    explicit Writer(std::size_t hint) {
        m_out.reserve(hint);
        m_small_texts.fill(kNoIndex);
    }

    std::string write(const RecordSet& records) {
        put(kHeader);
        put(kVersion);
        write_map(
            records, [this](std::int64_t key) { write_int(key); },
            [this](const EmployeeRecord& record) { write_record(record); });
        put(kEnd);
        close_frame();
        return std::move(m_out);
    }

private:
    void put(unsigned char byte) { m_out.push_back(static_cast<char>(byte)); }

    template <typename T> void put_le(T value, std::size_t bytes) {
        char buf[8];
        auto u = static_cast<std::uint64_t>(value);
        for (std::size_t i = 0; i < bytes; ++i, u >>= 8)
            buf[i] = static_cast<char>(u & 0xFF);
        m_out.append(buf, bytes);
    }

    void open_frame() {
        put(kFrameHeader);
        m_out.append(8, '\0');
        m_frame_start = m_out.size();
        m_frame_open = true;
    }

    void close_frame() {
        if (!m_frame_open)
            return;
        m_frame_open = false;
        const std::size_t length = m_out.size() - m_frame_start;
        if (length < kSmallestHeadedFrame) {
            m_out.erase(m_frame_start - kFrameHeaderSize, kFrameHeaderSize);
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
            if (m_out.size() - m_frame_start < kFrameTarget)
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
            m_out.append(text);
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
        m_out.append(text);
        return store_in_memo();
    }

    // Field names are written once and referenced after that; the same name usually stands at
    // the same position in every record, which spares the hash look-up.
    void write_field_name(std::string_view name, std::size_t position) {
        if (position < m_names_by_position.size() && m_names_by_position[position].first == name) {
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

    void write_value(const Value& value) {
        if (const auto* i = std::get_if<std::int64_t>(&value)) {
            write_int(*i);
            return;
        }
        const auto* text = std::get_if<std::string>(&value);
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

    void write_record(const EmployeeRecord& record) {
        std::size_t position = 0;
        write_map(
            record,
            [this, &position](const std::string& name) { write_field_name(name, position++); },
            [this](const Value& value) { write_value(value); });
    }

    // A map: empty, a single entry with 0x73, or batches of kBatchSize between 0x28 and 0x75,
    // where a full last batch is followed by an empty one.
    template <typename Map, typename WriteKey, typename WriteValue>
    void write_map(const Map& map, WriteKey write_key, WriteValue write_val) {
        begin_object();
        put(kNewMap);
        store_in_memo();
        if (map.empty())
            return;
        if (map.size() == 1) {
            write_key(map.front().first);
            write_val(map.front().second);
            put(kPutPair);
            return;
        }
        auto it = map.begin();
        std::size_t left = map.size();
        for (;;) {
            const std::size_t batch = left < kBatchSize ? left : kBatchSize;
            put(kMark);
            for (std::size_t i = 0; i < batch; ++i, ++it) {
                write_key(it->first);
                write_val(it->second);
            }
            put(kPutPairs);
            left -= batch;
            if (batch < kBatchSize)
                break;
        }
    }

    std::string m_out;
    std::size_t m_frame_start = 0;
    bool m_frame_open = false;
    std::uint32_t m_memo_count = 0;
    std::unordered_map<std::string_view, std::uint32_t> m_names;
    std::vector<std::pair<std::string_view, std::uint32_t>> m_names_by_position;
    std::array<std::uint32_t, 257> m_small_texts{};
};

} // namespace

std::string encode(const RecordSet& records) {
    return Writer(size_hint(records)).write(records);
}

} // namespace qm::record_file
