#pragma once

// The reader's object model: stack items, the memo table, the maps a stream builds, and the
// rows they become.

#include "core/flat_map.h"
#include "core/no_index.h"
#include "core/pod_array.h"
#include "core/record_file.h"
#include "core/record_rows.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm::record_file::detail {

// Any reason an input cannot be read; caught once in decode_rows().
struct Unreadable {
    std::string reason;
};

// Throws Unreadable with the printf-style formatted reason.
[[noreturn]] void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The bytes of an input that is read a piece at a time, as the reader comes to them: a window
// over the input that moves forward only. Every byte before the offset last asked for is never
// looked at again.
class InputWindow {
public:
    // The bytes from `offset` on, at least `need` of them unless the input ends first, and as
    // many more as the window holds. The view lasts until the next call. Before the window
    // grows it asks the limit it was given; it throws Unreadable when the input cannot be read.
    virtual std::string_view from(std::size_t offset, std::size_t need) = 0;
    // The memory the window holds.
    virtual std::size_t bytes() const = 0;
    virtual void set_limit(GrowthLimit* limit) = 0;

protected:
    ~InputWindow() = default;
};

// decode_rows of an input of `size` bytes read through the window. What the window holds counts
// against the reading budget like everything else the reader holds.
RowsResult decode_rows(std::size_t size, InputWindow& window);

// decode_rows within another budget than reading_budget of the input's size, for tests that show
// on small inputs the decisions the reader takes on large ones, where the fixed allowance of the
// budget no longer counts.
RowsResult decode_rows(std::string_view bytes, std::size_t budget);

// read_rows with a window that reads `window_bytes` at a time (a megabyte for read_rows), so
// that tests can move the window's edges across every opcode of small files.
RowsResult read_rows(const std::string& path, std::size_t window_bytes);

// From this much room on, an array's items are pages of their own.
inline constexpr std::size_t kOwnPages = std::size_t{1} << 20;

// The memory an array holds: a block of the heap below a megabyte, which counts whole, or pages
// of its own from a megabyte on, of which only those up to its size were ever touched while it
// only grew.
template <typename T> std::size_t held_bytes(const PodArray<T>& array, std::size_t high_water) {
    const std::size_t room = array.capacity() * sizeof(T);
    return room < kOwnPages ? room : high_water * sizeof(T);
}
template <typename T> std::size_t held_bytes(const PodArray<T>& array) {
    return held_bytes(array, array.size());
}
// Room in pages of its own from the start, for an array that is expected to grow beyond them:
// it then never grows through the heap, whose blocks it would leave behind, held but not
// counted. Untouched pages cost nothing.
template <typename T> void reserve_own_pages(PodArray<T>& array) {
    array.reserve(kOwnPages / sizeof(T) + 1);
}

// Empties the array; room of its own pages goes back to the system, so that what is held and
// what is counted stay the same.
template <typename T> void empty_out(PodArray<T>& array) {
    if (array.capacity() * sizeof(T) >= kOwnPages)
        array.release();
    else
        array.clear();
}

using Cell = RecordRows::Cell;

// One item of the value stack, the memo or a map: a cell's value (its texts already in the
// rows' arena), a map by its index in the stream's map table, or, in the memo, no value.
struct Obj {
    static constexpr std::uint64_t kMap = Cell::kFirstFreeTag;
    static constexpr std::uint64_t kUnset = Cell::kTagMask;

    std::uint64_t bits = Cell::kEmpty;

    static Obj of(Cell c) { return {c.bits()}; }
    static Obj map(std::size_t index) { return {(std::uint64_t{index} << Cell::kTagBits) | kMap}; }
    static Obj unset() { return {kUnset}; }

    std::uint64_t tag() const { return bits & Cell::kTagMask; }
    bool is_map() const { return tag() == kMap; }
    bool is_unset() const { return bits == kUnset; }
    bool is_text() const { return cell().is_text(); }
    bool is_integer() const { return cell().is_integer(); }
    std::size_t map_index() const { return static_cast<std::size_t>(bits >> Cell::kTagBits); }
    Cell cell() const { return Cell::from_bits(bits); }
};

// The memo table. The indices that 0x94 hands out are dense, and so are explicit indices that
// follow them closely; the others are kept apart.
class Memo {
public:
    // The number of indices that hold an entry.
    std::size_t count() const { return m_count; }
    // Stores under the next index, count(). While the sparse table is empty, that index is
    // free exactly when it is the first beyond the dense ones; after an explicit store beyond
    // them it may already hold an entry, which put() finds and replaces.
    void append(Obj value) {
        if (m_count == m_dense.size() && m_sparse.size() == 0) {
            m_dense.push_back(value);
            ++m_count;
        } else {
            put(m_count, value);
        }
    }
    void put(std::uint64_t index, Obj value);
    const Obj* get(std::uint64_t index) const {
        if (index < m_dense.size())
            return m_dense[index].is_unset() ? nullptr : &m_dense[index];
        return get_sparse(index);
    }
    void clear();
    void reserve_own_pages() { detail::reserve_own_pages(m_dense); }
    std::size_t bytes() const { return held_bytes(m_dense) + m_sparse.bytes(); }
    void set_limit(GrowthLimit* limit) {
        m_dense.set_limit(limit);
        m_sparse.set_limit(limit);
    }

private:
    const Obj* get_sparse(std::uint64_t index) const;

    PodArray<Obj> m_dense;
    mutable U64Map<Obj> m_sparse;
    std::size_t m_count = 0;
};

// The canonical form of a key: the same value for equal texts (or equal large integers) that
// stand at different places in the arena, so that keys compare as plain bits. The first place
// a content was seen at is its canonical one.
class Interner {
public:
    std::uint64_t canonical(Obj key, const RecordRows& rows);
    void clear();
    std::size_t bytes() const { return m_by_place.bytes() + m_by_content.bytes(); }
    void set_limit(GrowthLimit* limit) {
        m_by_place.set_limit(limit);
        m_by_content.set_limit(limit);
    }

private:
    static constexpr std::size_t kRecent = 64;
    bool m_used = false;
    std::pair<std::uint64_t, std::uint64_t> m_recent[kRecent] = {};
    U64Map<std::uint64_t> m_by_place;
    // Canonical keys by the hash of their content; equal hashes of unequal contents are kept
    // under the next free hash value.
    U64Map<std::uint64_t> m_by_content;
};

// A list of field names as a path from the root of a tree: each node adds one name to its
// parent's list, so records that are built with the same names in the same order share nodes,
// and a record holds only its node.
struct NameNode {
    std::uint64_t name = 0;  // canonical key of the last name; 0 at the root
    std::uint64_t bloom = 0; // a bit per name of the list
    std::uint64_t names_bytes = 0;
    std::uint64_t cached_key = ~std::uint64_t{0}; // the raw key that led to cached_child last
    std::uint32_t parent = kNoIndex;
    std::uint32_t count = 0;
    std::uint32_t cached_child = kNoIndex;
    std::uint32_t list = kNoIndex; // the rows' field list, once a row needs it
};

// How a map of the stream holds its entries. A map that only gets up to kRecordLimit text
// keys with integer, text or empty values is kept as a record: its values in consecutive
// cells of the rows, its field names as a node. Any other map keeps generic entries.
enum class Form : std::uint8_t { Fresh, Record, Generic };

struct MapObj {
    std::uint64_t first = 0;    // Record: its first cell; Generic: its index among the generic
    std::uint32_t node = 0;     // Record: its field names
    std::uint16_t capacity = 0; // Record: the cells it has room for
    Form form = Form::Fresh;
};

// The entries of a generic map: a chain of segments in the entry pool.
struct GenericMap {
    std::uint64_t first = kNoIndex;
    std::uint64_t last = kNoIndex;
    std::uint64_t size = 0;
    std::uint64_t key_bits = 0;
    std::int64_t greatest = 0; // the last key, while the keys are ascending small integers
    bool ascending = true;
    // Once the map is a row's record: its cells, field names and size as a RecordSet entry.
    std::uint64_t built_first = 0;
    std::uint64_t built_bytes = 0;
    std::uint32_t built_node = 0;
    bool built = false;
    // The key index, once the map is large and searched: its place among the indices.
    std::uint32_t index = kNoIndex;
};

struct Segment {
    std::uint64_t begin;
    std::uint64_t count;
    std::uint64_t next = kNoIndex;
};

struct Entry {
    std::uint64_t key; // canonical
    Obj value;
};

// The maps of one stream, and the rows the first stream's map becomes. Entries keep insertion
// order, and setting a key a map already holds replaces that entry's value in place.
class Maps {
public:
    // A record holds at most this many fields; a map with more turns generic.
    static constexpr std::uint32_t kRecordLimit = 16;

    explicit Maps(RecordRows& rows) : m_rows(&rows) { clear(); }
    // The rows that texts and records go into from now on.
    void use_rows(RecordRows& rows) { m_rows = &rows; }
    // The limit every table of the maps asks before it grows.
    void set_limit(GrowthLimit* limit);
    // Room in pages of their own for the tables that grow with the input.
    void reserve_own_pages();

    std::size_t create() {
        m_maps.push_back(MapObj{});
        return m_maps.size() - 1;
    }
    // Sets count keys and values, given as key, value, key, value, ... Keys are never maps.
    void set_pairs(std::size_t map, const Obj* pairs, std::size_t count);
    void clear();

    // Lays the rows over the map: a map from integers to maps from texts to integers, texts or
    // empty values. The records, each counted as a RecordSet entry would take, may take at most
    // `expansion_budget` bytes. `progress` is called after each row.
    void build_rows(std::size_t map, std::size_t expansion_budget,
                    const std::function<void()>& progress);

    // The bytes the maps, their entries and the rows hold.
    std::size_t bytes() const;

private:
    // One pair of a batch that has `left` pairs from this one on.
    void set_pair(MapObj& map, Obj key, Obj value, std::size_t left);
    bool record_set(MapObj& map, Obj key, Obj value);
    void to_generic(MapObj& map);
    void generic_set(std::size_t generic, std::uint64_t key, Obj value);
    std::uint64_t generic_find(GenericMap& map, std::uint64_t key);
    void build_index(GenericMap& map);
    void index_insert(std::uint32_t index, std::uint64_t key, std::uint64_t position);
    std::uint32_t child(std::uint32_t node, std::uint64_t name);
    std::uint32_t list_of(std::uint32_t node);
    // A row's record: its first cell, field list and size as a RecordSet entry.
    struct Record {
        std::uint64_t first;
        std::uint32_t list;
        std::uint64_t bytes;
    };
    Record record_of(std::size_t map, std::int64_t key);
    std::uint64_t cells_bytes(std::uint64_t first, std::uint32_t node) const;

    template <typename F> void for_each(const GenericMap& map, F f) const {
        for (std::uint64_t s = map.first; s != kNoIndex; s = m_segments[s].next) {
            const Segment& seg = m_segments[s];
            for (std::uint64_t i = seg.begin; i < seg.begin + seg.count; ++i)
                f(m_pool[i]);
        }
    }

    RecordRows* m_rows;
    GrowthLimit* m_limit = nullptr;
    Interner m_interner;
    PodArray<MapObj> m_maps;
    PodArray<GenericMap> m_generic;
    std::vector<U64Map<std::uint64_t>> m_indices;
    std::size_t m_index_bytes = 0; // what the indices hold, kept up to date as they grow
    PodArray<Segment> m_segments;
    PodArray<Entry> m_pool;
    PodArray<NameNode> m_nodes;
    struct NodeKey {
        std::uint64_t name;
        std::uint64_t parent;
        friend bool operator==(const NodeKey&, const NodeKey&) = default;
    };
    struct NodeKeyTraits {
        static std::size_t hash(const NodeKey& k) {
            return scramble_hash(k.name * 0x9E3779B97F4A7C15ULL ^ k.parent);
        }
        static constexpr NodeKey empty() { return {~std::uint64_t{0}, ~std::uint64_t{0}}; }
    };
    FlatMap<NodeKey, std::uint32_t, NodeKeyTraits> m_children;
};

} // namespace qm::record_file::detail
