#pragma once

// The maps a record-file stream builds, and the rows the first stream's map becomes.

#include "core/codec/record_file_interner.h"
#include "core/codec/record_file_obj.h"
#include "core/rows/flat_map.h"
#include "core/rows/keyed_hash.h"
#include "core/rows/no_index.h"
#include "core/rows/pod_array.h"
#include "core/rows/record_rows.h"
#include "core/rows/u64_map.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace qm::record_file::detail {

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
