/*
 * Collects the maps of a stream and lays rows over one of them. A map's first pair decides its
 * form: a record keeps its values in cells of the rows and its names as a path in a shared tree,
 * while a generic map keeps its entries in a common pool. A record that stops fitting turns
 * generic and does not turn back. Names and generic keys are compared in the interner's canonical
 * form. Tables refer to each other by index, because growth may move their items. build_rows()
 * comes last and reads the finished maps, checking their shape only then.
 */
#include "core/codec/record_file_maps.h"

#include "core/codec/record_file_held.h"
#include "core/codec/record_file_input.h"

namespace qm::record_file::detail {

namespace {

// A batch of pairs is weighed after every so many of them.
constexpr std::size_t kWeighEvery = 4096;

// Generic maps up to this size are searched linearly.
constexpr std::uint64_t kLinearLimit = 16;

// What a row and a field take as RecordSet entries, for the expansion budget.
constexpr std::uint64_t kRowBytes = sizeof(RecordSet::Entry);
constexpr std::uint64_t kFieldBytes = sizeof(EmployeeRecord::Entry);

// A bit of a 64-bit summary, for a canonical key.
std::uint64_t bloom_bit(std::uint64_t key) {
    // The top six bits of the product pick one of 64 bits. A clear bit proves that a key is
    // absent; a set bit only means that it may be there, since different keys can share one.
    return std::uint64_t{1} << ((key * 0x9E3779B97F4A7C15ULL) >> 58);
}

bool is_small_int(std::uint64_t key) {
    return (key & Cell::kTagMask) == Cell::kSmallInt;
}

} // namespace

void Maps::set_limit(GrowthLimit* limit) {
    m_limit = limit;
    m_interner.set_limit(limit);
    m_maps.set_limit(limit);
    m_generic.set_limit(limit);
    m_segments.set_limit(limit);
    m_pool.set_limit(limit);
    m_nodes.set_limit(limit);
    m_children.set_limit(limit);
    // Indices made later get the limit in build_index().
    for (auto& index : m_indices)
        index.set_limit(limit);
}

void Maps::reserve_own_pages() {
    detail::reserve_own_pages(m_maps);
    detail::reserve_own_pages(m_generic);
    detail::reserve_own_pages(m_segments);
    detail::reserve_own_pages(m_pool);
}

void Maps::clear() {
    m_interner.clear();
    empty_out(m_maps);
    empty_out(m_generic);
    // Assigning a new vector also gives up the old one's room, which bytes() counts by capacity.
    m_indices = decltype(m_indices)();
    m_index_bytes = 0;
    empty_out(m_segments);
    empty_out(m_pool);
    empty_out(m_nodes);
    m_children.clear();
    // Node 0 is the root, the empty list of names. It must exist before any pair is set: records
    // start at it, and walks towards the parents stop at it.
    m_nodes.push_back(NameNode{});
}

std::size_t Maps::bytes() const {
    return m_interner.bytes() + held_bytes(m_maps) + held_bytes(m_generic) +
           m_indices.capacity() * sizeof(U64Map<std::uint64_t>) + held_bytes(m_segments) +
           held_bytes(m_pool) + held_bytes(m_nodes) + m_children.bytes() + m_index_bytes;
}

void Maps::set_pairs(std::size_t index, const Obj* pairs, std::size_t count) {
    // A batch of 10000 pairs is weighed twice, before pairs 4096 and 8192 counted from 0. A batch
    // of up to 4096 is not weighed here.
    for (std::size_t i = 0; i < count;) {
        // The tables also fill room they already had, which their growth did not weigh: a long
        // batch is weighed as it goes.
        if (i > 0 && m_limit)
            m_limit->will_take(0);
        for (const std::size_t stop = std::min(count, i + kWeighEvery); i < stop; ++i)
            set_pair(m_maps[index], pairs[2 * i], pairs[2 * i + 1], count - i);
    }
}

void Maps::set_pair(MapObj& map, Obj key, Obj value, std::size_t left) {
    const bool field = key.is_text() && !value.is_map();
    if (map.form == Form::Fresh) {
        if (field) {
            // Room for the rest of the batch is taken at once, so a record that comes in one batch
            // does not have to grow: 5 pairs left take 5 cells, 40 take 16.
            const std::size_t room = std::min<std::size_t>(left, kRecordLimit);
            map.form = Form::Record;
            map.first = m_rows->add_cells(room);
            map.capacity = static_cast<std::uint16_t>(room);
            map.node = 0;
        } else {
            map.form = Form::Generic;
            map.first = m_generic.size();
            m_generic.push_back(GenericMap{});
        }
    }
    if (map.form == Form::Record) {
        if (field && record_set(map, key, value))
            return;
        // This replaces map.first, the first cell, with the index of a generic map, which the call
        // below relies on.
        to_generic(map);
    }
    generic_set(map.first, m_interner.canonical(key, *m_rows), value);
}

// Returns false, with the map unchanged, when the name would be one field too many; the caller
// then turns the map generic and sets the pair there.
bool Maps::record_set(MapObj& map, Obj key, Obj value) {
    const std::uint32_t at = map.node;
    std::uint32_t next;
    // A hit skips the interner and both checks below. That is sound because the cache is filled
    // only after this key was found to be new to this node's list and within the limit, and a
    // node's list does not change.
    if (m_nodes[at].cached_key == key.bits) {
        next = m_nodes[at].cached_child;
    } else {
        const std::uint64_t name = m_interner.canonical(key, *m_rows);
        if (m_nodes[at].bloom & bloom_bit(name)) {
            // The walk goes from the last name to the first, and position counts down with it. For
            // names a, b, c and a second a, it passes 2 and 1 and stops at 0, so the value in the
            // first cell is replaced.
            std::uint32_t position = m_nodes[at].count;
            for (std::uint32_t n = at; n != 0; n = m_nodes[n].parent) {
                --position;
                if (m_nodes[n].name == name) {
                    m_rows->cell(map.first + position) = value.cell();
                    return true;
                }
            }
        }
        if (m_nodes[at].count == kRecordLimit)
            return false;
        next = child(at, name);
        m_nodes[at].cached_key = key.bits;
        m_nodes[at].cached_child = next;
    }
    const std::uint32_t position = m_nodes[at].count;
    if (position == map.capacity) {
        // A full record of 3 cells grows to 7, then 15, then 16.
        const std::uint32_t room = std::min<std::uint32_t>(kRecordLimit, 2 * map.capacity + 1);
        // When the record's cells are the last of the rows, adding cells right behind them extends
        // it in place. Otherwise the values are copied to new cells, and the old ones stay behind
        // unused.
        if (map.first + map.capacity == m_rows->cell_count()) {
            m_rows->add_cells(room - map.capacity);
        } else {
            const std::size_t first = m_rows->add_cells(room);
            for (std::uint32_t i = 0; i < position; ++i)
                m_rows->cell(first + i) = m_rows->cell(map.first + i);
            map.first = first;
        }
        map.capacity = static_cast<std::uint16_t>(room);
    }
    m_rows->cell(map.first + position) = value.cell();
    map.node = next;
    return true;
}

// Gives the node for the parent's list plus one name, making it on first use. The name must be the
// canonical key of a text, because its size is read from the rows.
std::uint32_t Maps::child(std::uint32_t node, std::uint64_t name) {
    auto [slot, inserted] = m_children.insert({name, node}, kNoIndex);
    if (!inserted)
        return *slot;
    NameNode n;
    n.name = name;
    n.parent = node;
    n.count = m_nodes[node].count + 1;
    n.bloom = m_nodes[node].bloom | bloom_bit(name);
    n.names_bytes = m_nodes[node].names_bytes + m_rows->text_size(Cell::from_bits(name));
    const auto id = static_cast<std::uint32_t>(m_nodes.size());
    // kNoIndex stands for no node, so it cannot be given out as an id.
    if (id == kNoIndex)
        fail("the file names too many fields");
    m_nodes.push_back(n);
    *slot = id;
    return id;
}

// The record's cells stay where they are, and the generic entries take their values.
void Maps::to_generic(MapObj& map) {
    const std::uint32_t count = m_nodes[map.node].count;
    std::vector<std::uint64_t> names(count);
    for (std::uint32_t n = map.node, i = count; n != 0; n = m_nodes[n].parent)
        names[--i] = m_nodes[n].name;
    // Kept aside because map.first is about to become the generic index, while the values are
    // still read from the old cells.
    const std::uint64_t first = map.first;
    map.form = Form::Generic;
    map.first = m_generic.size();
    m_generic.push_back(GenericMap{});
    for (std::uint32_t i = 0; i < count; ++i)
        generic_set(map.first, names[i], Obj::of(m_rows->cell(first + i)));
}

void Maps::generic_set(std::size_t generic, std::uint64_t key, Obj value) {
    GenericMap& map = m_generic[generic];
    const std::uint64_t found = generic_find(map, key);
    // A replaced entry keeps its place in the pool, so order, segments and index stay valid.
    if (found != kNoIndex) {
        m_pool[found].value = value;
        return;
    }
    // Small integer keys that strictly rise, such as 1, 5, 9, keep the flag. A 7 after the 9
    // clears it for good, and greatest is not used from then on.
    if (map.ascending) {
        const std::int64_t n = Cell::from_bits(key).small_int();
        if (!is_small_int(key) || (map.size > 0 && n <= map.greatest))
            map.ascending = false;
        map.greatest = n;
    }
    map.key_bits |= bloom_bit(key);
    // A segment can grow only while it ends where the pool ends. With 10 entries in the pool, a
    // last segment of 3 from position 7 takes the next one; if another map has added an entry
    // since, a new segment starts at 11 and is linked behind it.
    if (map.last != kNoIndex &&
        m_segments[map.last].begin + m_segments[map.last].count == m_pool.size()) {
        ++m_segments[map.last].count;
    } else {
        m_segments.push_back({m_pool.size(), 1});
        if (map.last == kNoIndex)
            map.first = m_segments.size() - 1;
        else
            m_segments[map.last].next = m_segments.size() - 1;
        map.last = m_segments.size() - 1;
    }
    m_pool.push_back({key, value});
    ++map.size;
    // Once an index exists, generic_find() trusts it alone, so a new entry left out of it would be
    // set twice.
    if (map.index != kNoIndex)
        index_insert(map.index, key, m_pool.size() - 1);
}

// The pool position of the key's entry, or kNoIndex.
std::uint64_t Maps::generic_find(GenericMap& map, std::uint64_t key) {
    if (map.size == 0)
        return kNoIndex;
    // A key above the greatest is new without a search, so a map filled in rising order needs no
    // index, however large it gets.
    if (map.ascending && is_small_int(key) && Cell::from_bits(key).small_int() > map.greatest)
        return kNoIndex;
    // Up to 16 entries are searched one by one; a search among 17 or more builds the index first.
    if (map.index == kNoIndex && map.size > kLinearLimit)
        build_index(map);
    if (map.index != kNoIndex) {
        const std::uint64_t* at = m_indices[map.index].find(key);
        return at ? *at : kNoIndex;
    }
    if (!(map.key_bits & bloom_bit(key)))
        return kNoIndex;
    for (std::uint64_t s = map.first; s != kNoIndex; s = m_segments[s].next) {
        const Segment& seg = m_segments[s];
        for (std::uint64_t i = seg.begin; i < seg.begin + seg.count; ++i)
            if (m_pool[i].key == key)
                return i;
    }
    return kNoIndex;
}

void Maps::build_index(GenericMap& map) {
    const auto id = static_cast<std::uint32_t>(m_indices.size());
    m_indices.emplace_back().set_limit(m_limit);
    map.index = id;
    // The callback gets references into the pool itself, so the distance from its start is the
    // entry's position. Nothing may be added to the pool during the walk.
    for_each(map, [this, id](const Entry& e) {
        index_insert(id, e.key, static_cast<std::uint64_t>(&e - m_pool.data()));
    });
}

void Maps::index_insert(std::uint32_t id, std::uint64_t key, std::uint64_t position) {
    U64Map<std::uint64_t>& index = m_indices[id];
    // Only the growth is added, which keeps the total right without a pass over all indices in
    // bytes().
    const std::size_t before = index.bytes();
    index.insert(key, position);
    m_index_bytes += index.bytes() - before;
}

std::uint32_t Maps::list_of(std::uint32_t node) {
    if (m_nodes[node].list != kNoIndex)
        return m_nodes[node].list;
    // The list's names are copied out of the arena, and the rows sort views of them to check
    // that none stands twice: weighed before either is made.
    if (m_limit)
        m_limit->will_take(m_nodes[node].count *
                               (sizeof(std::string) + sizeof(std::string_view) + 1) +
                           m_nodes[node].names_bytes);
    RecordRows::FieldList names(m_nodes[node].count);
    // The path runs from the last name to the first, so the list is filled from its end.
    for (std::uint32_t n = node, i = m_nodes[node].count; n != 0; n = m_nodes[n].parent)
        names[--i] = std::string(m_rows->text(Cell::from_bits(m_nodes[n].name)));
    const std::uint32_t list = m_rows->add_field_list(std::move(names));
    m_nodes[node].list = list;
    return list;
}

std::uint64_t Maps::cells_bytes(std::uint64_t first, std::uint32_t node) const {
    const std::uint32_t count = m_nodes[node].count;
    // A record with names of 4 and 6 bytes and one text value of 10 counts two field entries plus
    // 20 bytes. A text that several cells share counts in full for each of them.
    std::uint64_t bytes = count * kFieldBytes + m_nodes[node].names_bytes;
    for (std::uint32_t i = 0; i < count; ++i) {
        const Cell c = m_rows->cell(first + i);
        if (c.is_text())
            bytes += m_rows->text_size(c);
    }
    return bytes;
}

Maps::Record Maps::record_of(std::size_t index, std::int64_t key) {
    const MapObj& map = m_maps[index];
    // An empty map is a valid record without fields, and its list is the root's.
    if (map.form == Form::Fresh)
        return {0, list_of(0), 0};
    if (map.form == Form::Record)
        return {map.first, list_of(map.node), cells_bytes(map.first, map.node)};

    GenericMap& generic = m_generic[map.first];
    // A map can be the value under several keys. Its cells and names are laid out once, and later
    // rows share them.
    if (!generic.built) {
        std::uint32_t node = 0;
        // Names and values are checked here and not as pairs arrive, since a later pair may still
        // replace a value.
        for_each(generic, [&](const Entry& e) {
            const Cell name = Cell::from_bits(e.key);
            if (!name.is_text())
                fail("the record under key %lld has a field name that is not a text",
                     static_cast<long long>(key));
            if (e.value.is_map())
                fail("the record under key %lld has a field whose value is a map",
                     static_cast<long long>(key));
            node = child(node, e.key);
        });
        const std::uint64_t first = m_rows->add_cells(generic.size);
        std::uint64_t i = first;
        for_each(generic, [&](const Entry& e) { m_rows->cell(i++) = e.value.cell(); });
        generic.built = true;
        generic.built_node = node;
        generic.built_first = first;
        generic.built_bytes = cells_bytes(first, node);
    }
    return {generic.built_first, list_of(generic.built_node), generic.built_bytes};
}

void Maps::build_rows(std::size_t index, std::size_t expansion_budget,
                      const std::function<void()>& progress) {
    const MapObj& outer = m_maps[index];
    if (outer.form == Form::Fresh)
        return;
    // A record holds at least one text key, so it cannot be the map of rows.
    if (outer.form == Form::Record)
        fail("the file's map has a key that is not an integer");

    const GenericMap& entries = m_generic[outer.first];
    m_rows->reserve_rows(entries.size);
    std::uint64_t expansion = 0;
    for_each(entries, [&](const Entry& e) {
        const Cell key = Cell::from_bits(e.key);
        if (!key.is_integer())
            fail("the file's map has a key that is not an integer");
        const std::int64_t k = m_rows->integer(key);
        if (!e.value.is_map())
            fail("the value under key %lld is not a map", static_cast<long long>(k));
        const Record record = record_of(e.value.map_index(), k);
        // A shared record is added again for each row that names it, and the sum is checked before
        // the row is made.
        expansion += kRowBytes + record.bytes;
        if (expansion > expansion_budget)
            fail("the records would take more than %zu bytes of memory, too many for a file of "
                 "this size",
                 expansion_budget);
        m_rows->add_row_over(k, record.list, record.first);
        progress();
    });
}

} // namespace qm::record_file::detail
