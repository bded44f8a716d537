#pragma once

// The reader's object model: stack items, the memo table and the maps a stream builds.

#include "core/employee_record.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qm::record_file::detail {

// Any reason an input cannot be read; caught once in decode().
struct Unreadable {
    std::string reason;
};

// Throws Unreadable with the printf-style formatted reason.
[[noreturn]] void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

enum class Kind : std::uint8_t { Empty, Int, Text, Map };

// One item of the value stack, the memo or a map. Texts point into the input (or into a record
// that was already built), maps are indices into the stream's map table: a memo reference
// shares its object and copies nothing.
struct Obj {
    union {
        std::int64_t num; // Int: the value; Map: the index in the map table
        const char* text; // Text: the UTF-8 bytes
    };
    std::uint32_t len = 0; // Text: the byte count
    Kind kind = Kind::Empty;

    Obj() : num(0) {}
    static Obj integer(std::int64_t v) {
        Obj o;
        o.num = v;
        o.kind = Kind::Int;
        return o;
    }
    static Obj map(std::size_t index) {
        Obj o;
        o.num = static_cast<std::int64_t>(index);
        o.kind = Kind::Map;
        return o;
    }
    static Obj string(const char* p, std::size_t n) {
        Obj o;
        o.text = p;
        o.len = static_cast<std::uint32_t>(n);
        o.kind = Kind::Text;
        return o;
    }

    std::string_view view() const { return {text, len}; }
    std::size_t map_index() const { return static_cast<std::size_t>(num); }
};

// A growing array in fixed chunks: growing never copies, and only used chunks are touched.
template <typename T> class Chunked {
public:
    std::size_t size() const { return m_size; }
    T& operator[](std::size_t i) { return m_chunks[i >> kShift][i & kMask]; }
    const T& operator[](std::size_t i) const { return m_chunks[i >> kShift][i & kMask]; }
    T& push_back(const T& value) {
        if ((m_size & kMask) == 0 && (m_size >> kShift) == m_chunks.size())
            m_chunks.push_back(std::make_unique<T[]>(std::size_t{1} << kShift));
        T& slot = (*this)[m_size++];
        slot = value;
        return slot;
    }
    void clear() {
        m_chunks.clear();
        m_size = 0;
    }

private:
    static constexpr unsigned kShift = 12;
    static constexpr std::size_t kMask = (std::size_t{1} << kShift) - 1;
    std::vector<std::unique_ptr<T[]>> m_chunks;
    std::size_t m_size = 0;
};

// The memo table: the indices that 0x94 hands out are dense; the rare explicit indices of 0x71
// and 0x72 that lie beyond them are kept apart.
class Memo {
public:
    std::size_t count() const { return m_dense.size() + m_sparse.size(); }
    // Stores under the next index, count().
    void append(const Obj& value) {
        if (m_sparse.empty())
            m_dense.push_back(value);
        else
            put(count(), value);
    }
    void put(std::uint64_t index, const Obj& value);
    const Obj* get(std::uint64_t index) const;
    void clear() {
        m_dense.clear();
        m_sparse.clear();
    }

private:
    Chunked<Obj> m_dense;
    std::unordered_map<std::uint64_t, Obj, IndexHash<std::uint64_t>> m_sparse;
};

// Hash and equality of the keys in a generic map's index.
struct KeyHash {
    std::size_t operator()(const Obj& o) const noexcept;
};
struct KeyEq {
    bool operator()(const Obj& a, const Obj& b) const;
};
using KeyIndex = std::unordered_map<Obj, std::size_t, KeyHash, KeyEq>;

inline constexpr std::size_t kNil = static_cast<std::size_t>(-1);

// How a map of the stream holds its entries. A map that only ever gets a few text keys with
// integer, text or empty values is built directly as the fields of an EmployeeRecord; any other
// map keeps generic entries in the shared entry pool.
enum class Form : std::uint8_t { Fresh, Record, Generic };

// One map of the stream: its form, and where its entries are.
struct MapObj {
    std::uint64_t key_bits = 0; // Record: a bit per key bucket, to tell most new keys at a glance
    std::size_t slot = kNil;    // Record: index of its fields; Generic: of its entries
    Form form = Form::Fresh;
};

// The entries of a generic map: a chain of segments in the entry pool.
struct GenericMap {
    std::size_t first = kNil;
    std::size_t last = kNil;
    std::size_t size = 0;
    std::size_t index = kNil; // its key index, once the map is large and searched
    std::uint64_t key_bits = 0;
    std::int64_t greatest = 0; // the last key, while the keys are ascending integers
    bool ascending = true;
};

// A run of a generic map's entries that stand next to each other in the entry pool.
struct Segment {
    std::size_t begin;
    std::size_t count;
    std::size_t next = kNil;
};

// The fields of a map in record form, with the bytes they take.
struct RecordFields {
    std::vector<EmployeeRecord::Entry> fields;
    std::size_t bytes = 0;
    std::size_t row = kNil; // the RecordSet row that took the fields over
};

// The maps of one stream. Entries keep insertion order, and setting a key a map already holds
// replaces that entry's value in place.
class Maps {
public:
    // budget: the memory the stream's records may take, counting every copy of a text or record
    // that memo references cause.
    explicit Maps(std::size_t budget) : m_budget(budget) {}

    std::size_t create();
    // Sets count keys and values, given as key, value, key, value, ... Keys are never maps.
    void set_pairs(std::size_t map, const Obj* pairs, std::size_t count);
    // Records only the first stream needs; later ones are checked but not built.
    void build_records(bool on) { m_build_records = on; }
    void clear();

    // The map as a RecordSet: a map from integers to maps from texts to integers, texts or
    // empty values.
    RecordSet to_record_set(std::size_t map);

private:
    // hint: how many entries the map is about to get, for its first allocation.
    void set(MapObj& map, const Obj& key, const Obj& value, std::size_t hint);
    void charge(std::size_t bytes);
    // False when the record is full and must turn generic first.
    bool record_set(MapObj& map, const Obj& key, const Obj& value);
    void to_generic(MapObj& map);
    void generic_set(GenericMap& map, const Obj& key, const Obj& value);
    std::size_t generic_find(GenericMap& map, const Obj& key);
    void build_index(GenericMap& map);
    std::vector<EmployeeRecord::Entry> generic_fields(const GenericMap& map, std::int64_t key);
    template <typename F> void for_each(const GenericMap& map, F f) const {
        for (std::size_t s = map.first; s != kNil; s = m_segments[s].next) {
            const Segment& seg = m_segments[s];
            for (std::size_t i = seg.begin; i < seg.begin + seg.count; ++i)
                f(m_pool[i].first, m_pool[i].second);
        }
    }

    std::size_t m_budget;
    std::size_t m_spent = 0;
    bool m_build_records = true;
    Chunked<MapObj> m_maps;
    std::vector<RecordFields> m_records;
    std::vector<GenericMap> m_generic;
    std::vector<Segment> m_segments;
    std::vector<std::pair<Obj, Obj>> m_pool;
    std::vector<std::unique_ptr<KeyIndex>> m_indices;
};

} // namespace qm::record_file::detail
