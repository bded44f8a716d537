/*
 * Collects the maps of a stream while it is read and turns one of them into the final RecordSet.
 * Pairs arrive through set_pairs(), and a map's first pair decides whether it is kept as a compact
 * record or as generic entries in a pool that the generic maps share; a record that no longer fits
 * its form becomes generic, never the other way round. to_record_set() then walks the outer map
 * and builds one row per entry. Field storage and rows are charged to one budget, and unusable
 * input leaves through fail() as an exception.
 */
#include "core/record_file_objects.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace qm::record_file::detail {

// A reason longer than 239 characters is cut, since vsnprintf keeps the last byte of the buffer
// for the terminator.
void fail(const char* format, ...) {
    char buf[240];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    throw Unreadable{buf};
}

namespace {

// Maps up to this size are searched linearly.
constexpr std::size_t kLinearLimit = 16;

bool same_key(const Obj& a, const Obj& b) {
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case Kind::Int:
        return a.num == b.num;
    case Kind::Text:
        return a.len == b.len && (a.text == b.text || std::memcmp(a.text, b.text, a.len) == 0);
    // Two keys of the same remaining kind count as one key, so the later one replaces the value of
    // the earlier.
    default:
        return true;
    }
}

// Gives a key one of 64 bits. A map gathers the bits of its keys, so a clear bit proves a key
// absent, while a set bit still needs a search because keys share bits: integers 1 and 65 both
// give bit 1. The text "name" gives 4 * 7 + 110 + 101 * 3 = 441, which is bit 57.
std::uint64_t key_bit(const Obj& o) {
    unsigned bucket = 0;
    if (o.kind == Kind::Int)
        bucket = static_cast<unsigned>(o.num);
    else if (o.kind == Kind::Text && o.len > 0)
        bucket = o.len * 7u + static_cast<unsigned char>(o.text[0]) +
                 static_cast<unsigned char>(o.text[o.len - 1]) * 3u;
    return std::uint64_t{1} << (bucket & 63);
}

Value to_value(const Obj& o) {
    switch (o.kind) {
    case Kind::Int:
        return o.num;
    case Kind::Text:
        return Value{std::in_place_type<std::string>, o.view()};
    default:
        return {};
    }
}

std::size_t text_bytes(const Value& v) {
    const auto* s = std::get_if<std::string>(&v);
    return s ? s->size() : 0;
}

} // namespace

void Memo::put(std::uint64_t index, const Obj& value) {
    if (index < m_dense.size()) {
        m_dense[index] = value;
    } else if (index == m_dense.size()) {
        // This index may have been stored as sparse while the dense part was shorter. Dropping
        // that entry keeps each index in one table only.
        if (!m_sparse.empty())
            m_sparse.erase(index);
        m_dense.push_back(value);
    } else {
        m_sparse[index] = value;
    }
}

const Obj* Memo::get(std::uint64_t index) const {
    if (index < m_dense.size())
        return &m_dense[index];
    auto it = m_sparse.find(index);
    return it == m_sparse.end() ? nullptr : &it->second;
}

// Must agree with same_key(): keys that compare equal there have to hash alike, hence one fixed
// hash for the remaining kinds.
std::size_t KeyHash::operator()(const Obj& o) const noexcept {
    switch (o.kind) {
    case Kind::Int:
        return scramble_hash(std::hash<std::int64_t>{}(o.num));
    case Kind::Text:
        return scramble_hash(std::hash<std::string_view>{}(o.view()) ^ 0x5bd1e995u);
    default:
        return scramble_hash(0);
    }
}

bool KeyEq::operator()(const Obj& a, const Obj& b) const {
    return same_key(a, b);
}

std::size_t Maps::create() {
    m_maps.push_back(MapObj{});
    return m_maps.size() - 1;
}

// m_spent is not reset, so charges made before a clear still count afterwards.
void Maps::clear() {
    m_maps.clear();
    m_records.clear();
    m_generic.clear();
    m_segments.clear();
    m_pool.clear();
    m_indices.clear();
}

// Callers charge before they allocate, so an oversized input fails before the memory is taken.
void Maps::charge(std::size_t bytes) {
    m_spent += bytes;
    if (m_spent > m_budget)
        fail("the records would take more than %zu bytes of memory, too many for a file of this "
             "size",
             m_budget);
}

void Maps::set_pairs(std::size_t index, const Obj* pairs, std::size_t count) {
    // The reference holds for the whole loop because setting pairs never adds to m_maps.
    MapObj& map = m_maps[index];
    for (std::size_t i = 0; i < count; ++i)
        set(map, pairs[2 * i], pairs[2 * i + 1], count);
}

void Maps::set(MapObj& map, const Obj& key, const Obj& value, std::size_t hint) {
    const bool field = key.kind == Kind::Text && value.kind != Kind::Map;
    if (map.form == Form::Fresh) {
        if (field && m_build_records) {
            map.form = Form::Record;
            map.slot = m_records.size();
            m_records.emplace_back();
            m_records.back().fields.reserve(hint < kLinearLimit ? hint : kLinearLimit);
        } else {
            map.form = Form::Generic;
            map.slot = m_generic.size();
            m_generic.emplace_back();
        }
    }
    if (map.form == Form::Record) {
        // A record is left behind when a key is not a text, a value is a map, or a new name would
        // be the seventeenth.
        if (field && record_set(map, key, value))
            return;
        to_generic(map);
    }
    generic_set(m_generic[map.slot], key, value);
}

bool Maps::record_set(MapObj& map, const Obj& key, const Obj& value) {
    RecordFields& record = m_records[map.slot];
    auto& fields = record.fields;
    const std::uint64_t bit = key_bit(key);
    if (map.key_bits & bit) {
        for (auto& [name, old] : fields) {
            if (name == key.view()) {
                record.bytes -= text_bytes(old);
                record.bytes += value.kind == Kind::Text ? value.len : 0;
                // The budget is charged for the new text without a refund for the old one, while
                // record.bytes stays exact. Replacing 10 bytes by 4 lowers record.bytes by 6 and
                // raises m_spent by 4.
                charge(value.kind == Kind::Text ? value.len : 0);
                old = to_value(value);
                return true;
            }
        }
    }
    // Checked after the search, so a full record can still have its existing fields replaced.
    if (fields.size() == kLinearLimit)
        return false;
    const std::size_t cost =
        sizeof(EmployeeRecord::Entry) + key.len + (value.kind == Kind::Text ? value.len : 0);
    charge(cost);
    record.bytes += cost;
    if (value.kind == Kind::Text)
        fields.emplace_back(
            std::piecewise_construct, std::forward_as_tuple(key.text, key.len),
            std::forward_as_tuple(std::in_place_type<std::string>, value.text, value.len));
    else
        fields.emplace_back(std::piecewise_construct, std::forward_as_tuple(key.text, key.len),
                            std::forward_as_tuple(to_value(value)));
    map.key_bits |= bit;
    return true;
}

// The record's fields stay where they are, and the generic entries point at their texts.
void Maps::to_generic(MapObj& map) {
    // Once the slot is overwritten below, no map leads to this record any more, so its fields no
    // longer change and the pointers into their texts hold until clear().
    const auto& fields = m_records[map.slot].fields;
    map.form = Form::Generic;
    map.slot = m_generic.size();
    m_generic.emplace_back();
    GenericMap& generic = m_generic.back();
    for (const auto& [name, value] : fields) {
        Obj v;
        if (const auto* i = std::get_if<std::int64_t>(&value))
            v = Obj::integer(*i);
        else if (const auto* s = std::get_if<std::string>(&value))
            v = Obj::string(s->data(), s->size());
        generic_set(generic, Obj::string(name.data(), name.size()), v);
    }
}

void Maps::generic_set(GenericMap& map, const Obj& key, const Obj& value) {
    const std::size_t found = generic_find(map, key);
    if (found != kNil) {
        m_pool[found].second = value;
        return;
    }
    // The flag survives only while each new key is an integer above the last one, and it never
    // comes back: keys 3, 7, 5 clear it at 5.
    if (map.ascending && (key.kind != Kind::Int || (map.size > 0 && key.num <= map.greatest)))
        map.ascending = false;
    if (key.kind == Kind::Int)
        map.greatest = key.num;
    map.key_bits |= key_bit(key);
    // The last segment can grow only while it ends where the pool ends. If a map fills positions 0
    // to 2 and another map takes 3, the first map's next entry opens a new segment at 4.
    if (map.last != kNil &&
        m_segments[map.last].begin + m_segments[map.last].count == m_pool.size()) {
        ++m_segments[map.last].count;
    } else {
        m_segments.push_back({m_pool.size(), 1});
        if (map.last == kNil)
            map.first = m_segments.size() - 1;
        else
            m_segments[map.last].next = m_segments.size() - 1;
        map.last = m_segments.size() - 1;
    }
    m_pool.emplace_back(key, value);
    ++map.size;
    if (map.index != kNil)
        m_indices[map.index]->emplace(key, m_pool.size() - 1);
}

// The pool position of the key's entry, or kNil.
std::size_t Maps::generic_find(GenericMap& map, const Obj& key) {
    if (map.size == 0)
        return kNil;
    // Integer keys that arrive in rising order are known to be new here, so such a map grows
    // without ever needing an index.
    if (map.ascending && key.kind == Kind::Int && key.num > map.greatest)
        return kNil;
    // The index is built at the first search that needs it, not when the limit is passed; from
    // then on generic_set() adds each new entry to it.
    if (map.index == kNil && map.size > kLinearLimit)
        build_index(map);
    if (map.index != kNil) {
        const KeyIndex& index = *m_indices[map.index];
        auto it = index.find(key);
        return it == index.end() ? kNil : it->second;
    }
    if (!(map.key_bits & key_bit(key)))
        return kNil;
    for (std::size_t s = map.first; s != kNil; s = m_segments[s].next) {
        const Segment& seg = m_segments[s];
        for (std::size_t i = seg.begin; i < seg.begin + seg.count; ++i)
            if (same_key(m_pool[i].first, key))
                return i;
    }
    return kNil;
}

void Maps::build_index(GenericMap& map) {
    auto index = std::make_unique<KeyIndex>();
    index->reserve(map.size * 2);
    for (std::size_t s = map.first; s != kNil; s = m_segments[s].next) {
        const Segment& seg = m_segments[s];
        // Pool positions can be stored because the pool only grows at its end until clear().
        for (std::size_t i = seg.begin; i < seg.begin + seg.count; ++i)
            index->emplace(m_pool[i].first, i);
    }
    m_indices.push_back(std::move(index));
    map.index = m_indices.size() - 1;
}

// Copies the texts, so several rows may refer to the same generic map; each of them is charged in
// full. The key serves only the error messages.
std::vector<EmployeeRecord::Entry> Maps::generic_fields(const GenericMap& map, std::int64_t key) {
    std::vector<EmployeeRecord::Entry> fields;
    fields.reserve(map.size);
    for_each(map, [&](const Obj& name, const Obj& value) {
        if (name.kind != Kind::Text)
            fail("the record under key %lld has a field name that is not a text",
                 static_cast<long long>(key));
        if (value.kind == Kind::Map)
            fail("the record under key %lld has a field whose value is a map",
                 static_cast<long long>(key));
        charge(sizeof(EmployeeRecord::Entry) + name.len +
               (value.kind == Kind::Text ? value.len : 0));
        fields.emplace_back(std::string(name.view()), to_value(value));
    });
    return fields;
}

// Can run only once on the same maps, because it moves the fields out of the records and notes in
// them the rows that took them.
RecordSet Maps::to_record_set(std::size_t index) {
    const MapObj& outer = m_maps[index];
    if (outer.form == Form::Fresh)
        return {};
    // A map has the record form only if its keys are texts, so no entry needs to be looked at.
    if (outer.form == Form::Record)
        fail("the file's map has a key that is not an integer");

    const GenericMap& entries = m_generic[outer.slot];
    std::vector<RecordSet::Entry> rows;
    rows.reserve(entries.size);
    for_each(entries, [&](const Obj& key, const Obj& value) {
        if (key.kind != Kind::Int)
            fail("the file's map has a key that is not an integer");
        if (value.kind != Kind::Map)
            fail("the value under key %lld is not a map", static_cast<long long>(key.num));
        charge(sizeof(RecordSet::Entry));
        // Maps are followed one level down and no further, so even a map that contains itself ends
        // in an error: its integer key is refused as a field name.
        const MapObj& map = m_maps[value.map_index()];
        if (map.form == Form::Fresh) {
            rows.emplace_back(key.num, EmployeeRecord{});
        } else if (map.form == Form::Generic) {
            rows.emplace_back(key.num, EmployeeRecord::from_distinct(
                                           generic_fields(m_generic[map.slot], key.num)));
        } else if (RecordFields& record = m_records[map.slot]; record.row == kNil) {
            // The first row that refers to a record takes its fields; later ones copy them.
            record.row = rows.size();
            rows.emplace_back(key.num, EmployeeRecord::from_distinct(std::move(record.fields)));
        } else {
            // Each copy is charged, so a small file cannot grow without bound by referring to one
            // record from many rows.
            charge(record.bytes);
            EmployeeRecord copy = rows[record.row].second;
            rows.emplace_back(key.num, std::move(copy));
        }
    });
    // The keys are distinct because generic_set() replaces the value of a key it already holds.
    return RecordSet::from_distinct(std::move(rows));
}

} // namespace qm::record_file::detail
