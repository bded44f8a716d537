/*
 * Stores a row by finding its field list, adding empty cells, filling them in and laying the row
 * over them with add_row_over(). Texts and large integers go into the arena, and the cell's tag
 * tells how to read a value back. Tables made by reindexed() share arena and cells, so additions
 * go through values(), which takes a copy first when they are shared. A text view points into the
 * arena and holds only until that grows or is freed.
 */
#include "core/rows/record_rows.h"

#include "core/rows/keyed_hash.h"

#include <algorithm>
#include <stdexcept>

namespace qm {

Value to_value(const ValueView& view) {
    if (const auto* n = std::get_if<std::int64_t>(&view))
        return *n;
    // A string_view does not turn into a std::string implicitly, so the alternative is named.
    if (const auto* s = std::get_if<std::string_view>(&view))
        return Value{std::in_place_type<std::string>, *s};
    return {};
}

// A text view borrows the value's characters, so the value must outlive it unchanged.
ValueView view_of(const Value& value) {
    if (const auto* n = std::get_if<std::int64_t>(&value))
        return *n;
    if (const auto* s = std::get_if<std::string>(&value))
        return std::string_view(*s);
    return {};
}

namespace {

// Goes through memcpy because integers and lengths stand in the arena right after texts of any
// length, so p need not be aligned.
std::uint64_t read_u64(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// What a field list takes on the heap: its array of names and the names too long to be kept
// inside their strings, each block with what the allocator keeps beside it.
std::size_t heap_bytes(const RecordRows::FieldList& names) {
    constexpr std::size_t kBlock = 16;
    std::size_t bytes = names.capacity() * sizeof(std::string) + kBlock;
    // A name whose capacity is below the size of the string object counts as kept inside it. Where
    // that size is 32, a capacity of 40 adds 40 + 1 + 16 = 57 bytes.
    for (const auto& name : names)
        if (name.capacity() >= sizeof(std::string))
            bytes += name.capacity() + 1 + kBlock;
    return bytes;
}

} // namespace

RecordRows::Values& RecordRows::own_values() {
    if (!m_values) {
        m_values = std::make_shared<Values>();
    } else if (m_values.use_count() > 1) {
        // The limit stays with the arrays it was set on, so the copies are given it anew.
        auto own = std::make_shared<Values>(*m_values);
        own->arena.set_limit(m_values->arena.limit());
        own->cells.set_limit(m_values->cells.limit());
        m_values = std::move(own);
    }
    return *m_values;
}

// The place fills the rest of the cell, so the length goes into the arena before the text. At
// arena size 100 the cell's bits are 100 * 8 + 4 = 804, the length takes bytes 100 to 107 and the
// text starts at 108.
RecordRows::Cell RecordRows::store_long_text(std::string_view text) {
    PodArray<char>& arena = values().arena;
    const std::uint64_t place = arena.size();
    const std::uint64_t length = text.size();
    arena.append(reinterpret_cast<const char*>(&length), sizeof length);
    arena.append(text.data(), text.size());
    return Cell::from_bits((place << Cell::kTagBits) | Cell::kLongText);
}

// Integers from -2^60 to 2^60 - 1 stay in the cell: 5 becomes 5 * 8 + 1 = 41. From 2^60 on, or
// below -2^60, the cell holds only the place of 8 arena bytes.
RecordRows::Cell RecordRows::store_integer(std::int64_t value) {
    if (Cell::fits(value))
        return Cell::small_int(value);
    PodArray<char>& arena = values().arena;
    const std::uint64_t place = arena.size();
    arena.append(reinterpret_cast<const char*>(&value), sizeof value);
    return Cell::from_bits((place << Cell::kTagBits) | Cell::kLargeInt);
}

// The cell must hold a text, since a tag other than kShortText is read as a long one.
std::string_view RecordRows::text(Cell cell) const {
    if (cell.tag() == Cell::kShortText)
        return {m_values->arena.data() + cell.short_place(), cell.short_length()};
    const char* at = m_values->arena.data() + cell.place();
    return {at + sizeof(std::uint64_t), static_cast<std::size_t>(read_u64(at))};
}

std::size_t RecordRows::text_size(Cell cell) const {
    if (cell.tag() == Cell::kShortText)
        return cell.short_length();
    return static_cast<std::size_t>(read_u64(m_values->arena.data() + cell.place()));
}

std::int64_t RecordRows::integer(Cell cell) const {
    if (cell.tag() == Cell::kSmallInt)
        return cell.small_int();
    return static_cast<std::int64_t>(read_u64(m_values->arena.data() + cell.place()));
}

ValueView RecordRows::view(Cell cell) const {
    switch (cell.tag()) {
    case Cell::kSmallInt:
    case Cell::kLargeInt:
        return integer(cell);
    case Cell::kShortText:
    case Cell::kLongText:
        return text(cell);
    // Empty cells and tags that a reader uses for itself both give an empty value.
    default:
        return {};
    }
}

std::size_t RecordRows::add_cells(std::size_t count) {
    PodArray<Cell>& all = values().cells;
    const std::size_t first = all.size();
    Cell* cells = all.extend(count);
    // extend() leaves the new cells uninitialised. append_row() relies on their being empty here,
    // as it writes nothing for an empty value.
    for (std::size_t i = 0; i < count; ++i)
        cells[i] = Cell{};
    return first;
}

void RecordRows::add_row_over(std::int64_t key, std::uint32_t list, std::size_t first_cell) {
    const std::size_t cells = cell_count();
    // Testing first_cell before subtracting keeps the difference from wrapping. With 10 cells, a
    // list of 3 fields fits at cell 7 and is refused at 8.
    if (list >= m_field_lists.size() || first_cell > cells ||
        m_field_lists[list].size() > cells - first_cell)
        throw std::out_of_range("a row over cells that are not there");
    // An equal key clears the flag too, so it stays set only while the keys rise strictly and are
    // therefore distinct, which to_record_set() relies on.
    if (!m_keys.empty() && key <= m_keys.back())
        m_keys_ascending = false;
    m_keys.push_back(key);
    m_first_cells.push_back(first_cell);
    m_row_lists.push_back(list);
}

void RecordRows::reserve_rows(std::size_t rows) {
    m_keys.reserve(rows);
    m_first_cells.reserve(rows);
    m_row_lists.reserve(rows);
}

void RecordRows::shrink_to_fit() {
    // Goes around values(), which would copy shared values just to shrink the copy. Shared ones
    // keep their size.
    if (m_values && m_values.use_count() == 1) {
        m_values->arena.shrink_to_fit();
        m_values->cells.shrink_to_fit();
    }
    m_keys.shrink_to_fit();
    m_first_cells.shrink_to_fit();
    m_row_lists.shrink_to_fit();
}

void RecordRows::set_growth_limit(GrowthLimit* limit) {
    // Parts from shared values first, so the limit is not set on arrays that other tables use.
    Values& own = values();
    own.arena.set_limit(limit);
    own.cells.set_limit(limit);
    m_keys.set_limit(limit);
    m_first_cells.set_limit(limit);
    m_row_lists.set_limit(limit);
    m_lists_by_hash.set_limit(limit);
    m_earlier_list.set_limit(limit);
}

// Scrambling after each name makes the order matter, so the same names in another order hash
// differently as a rule. Equal hashes prove nothing, and add_field_list() still compares the
// names. The seed and key change with each process, so a hash has no meaning outside it.
std::uint64_t RecordRows::field_list_hash(const FieldList& names) {
    std::uint64_t h = names.size();
    for (const auto& name : names)
        h = scramble_hash(h ^ keyed_hash(name));
    // All ones marks an empty slot of the table.
    return h == U64Traits::empty() ? 0 : h;
}

std::uint32_t RecordRows::add_field_list(FieldList names) {
    const std::uint64_t hash = field_list_hash(names);
    // Lists that share a hash form a chain from newest to oldest. If lists 2 and 5 share one, the
    // table gives 5, m_earlier_list[5] is 2 and m_earlier_list[2] is kNoIndex, which ends the
    // walk.
    const std::uint32_t* last = m_lists_by_hash.find(hash);
    for (std::uint32_t other = last ? *last : kNoIndex; other != kNoIndex;
         other = m_earlier_list[other])
        if (m_field_lists[other] == names)
            return other;
    // Stored lists have passed this test, so only a new one is checked. Sorting views brings equal
    // names side by side and leaves the list's own order alone.
    if (names.size() > 1) {
        std::vector<std::string_view> sorted(names.begin(), names.end());
        std::sort(sorted.begin(), sorted.end());
        if (auto twice = std::adjacent_find(sorted.begin(), sorted.end()); twice != sorted.end())
            throw std::invalid_argument("a field list names \"" + std::string(*twice) + "\" twice");
    }
    const auto id = static_cast<std::uint32_t>(m_field_lists.size());
    // The earlier id is saved before the table's entry for this hash is overwritten with the new
    // one.
    m_earlier_list.push_back(last ? *last : kNoIndex);
    *m_lists_by_hash.insert(hash, id).first = id;
    // Must come before the move, which takes the names away.
    m_list_bytes += heap_bytes(names);
    m_field_lists.push_back(std::move(names));
    return id;
}

void RecordRows::add_row(std::int64_t key, std::uint32_t list, std::span<const ValueView> values) {
    // Tested before anything is added, so a refused row leaves the table as it was. at() throws
    // for an unknown list id.
    if (values.size() != m_field_lists.at(list).size())
        throw std::invalid_argument("a row needs one value per field of its list");
    const std::size_t first = add_cells(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        Cell cell;
        if (const auto* n = std::get_if<std::int64_t>(&values[i]))
            cell = store_integer(*n);
        else if (const auto* s = std::get_if<std::string_view>(&values[i]))
            cell = store_text(*s);
        this->cell(first + i) = cell;
    }
    add_row_over(key, list, first);
}

template <typename NameAt> std::uint32_t RecordRows::list_of(std::size_t count, NameAt name_at) {
    // A row that names the same fields as the last one costs only comparisons, with no name copied
    // or hashed. The bounds test matters in a new or cleared table, where m_last_list is 0 but no
    // list exists.
    bool same = m_last_list < m_field_lists.size() && m_field_lists[m_last_list].size() == count;
    for (std::size_t i = 0; same && i < count; ++i)
        same = m_field_lists[m_last_list][i] == name_at(i);
    if (!same) {
        FieldList names;
        names.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            names.emplace_back(name_at(i));
        m_last_list = add_field_list(std::move(names));
    }
    return m_last_list;
}

void RecordRows::add(std::int64_t key, const EmployeeRecord& record) {
    const std::uint32_t list =
        list_of(record.size(), [&record](std::size_t i) -> const std::string& {
            return record.at_index(i).first;
        });
    // Up to 16 fields are viewed from the stack, and a record of 17 or more takes the vector. The
    // views borrow the record's texts, which add_row() copies before returning.
    ValueView values[16];
    std::vector<ValueView> many;
    ValueView* out = values;
    if (record.size() > std::size(values)) {
        many.resize(record.size());
        out = many.data();
    }
    for (std::size_t i = 0; i < record.size(); ++i)
        out[i] = view_of(record.at_index(i).second);
    add_row(key, list, std::span<const ValueView>(out, record.size()));
}

void RecordRows::append_row(const RecordRows& from, std::size_t row, std::int64_t key) {
    const FieldList& names = from.fields(row);
    const std::uint32_t list =
        list_of(names.size(), [&names](std::size_t i) -> const std::string& { return names[i]; });
    const std::size_t first = add_cells(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A cell's place has meaning only in its own table's arena, so the value is read from
        // there and stored anew instead of copying the cell's bits.
        const Cell cell = from.cell_of(row, i);
        if (cell.is_text())
            this->cell(first + i) = store_text(from.text(cell));
        else if (cell.is_integer())
            this->cell(first + i) = store_integer(from.integer(cell));
    }
    add_row_over(key, list, first);
}

RecordRows RecordRows::from_record_set(const RecordSet& records) {
    RecordRows rows;
    rows.reserve_rows(records.size());
    for (const auto& [key, record] : records)
        rows.add(key, record);
    return rows;
}

void RecordRows::clear() {
    // Tables that shared the values keep them, since this one empties a copy of its own.
    Values& own = values();
    own.arena.clear();
    own.cells.clear();
    m_keys.clear();
    m_first_cells.clear();
    m_row_lists.clear();
    m_field_lists.clear();
    m_lists_by_hash.clear();
    m_earlier_list.clear();
    m_list_bytes = 0;
    m_last_list = 0;
    m_keys_ascending = true;
}

// Only the row entries are built anew. First cells and list ids stay valid because the values are
// shared and the field lists copied whole. The new keys count up from 0, so the ascending flag of
// the fresh table holds whatever this table's keys were.
template <typename RowAt> RecordRows RecordRows::reindexed(std::size_t count, RowAt row_at) const {
    RecordRows out;
    out.m_values = m_values;
    out.m_field_lists = m_field_lists;
    out.m_lists_by_hash = m_lists_by_hash;
    out.m_earlier_list = m_earlier_list;
    out.m_list_bytes = m_list_bytes;
    out.m_last_list = m_last_list;
    out.reserve_rows(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t row = row_at(i);
        out.m_keys.push_back(static_cast<std::int64_t>(i));
        out.m_first_cells.push_back(m_first_cells[row]);
        out.m_row_lists.push_back(m_row_lists[row]);
    }
    return out;
}

RecordRows RecordRows::reversed_by_position() const {
    const std::size_t n = size();
    // With 3 rows, new rows 0, 1 and 2 are old rows 2, 1 and 0. With none the function is not
    // called, so n - 1 cannot wrap.
    return reindexed(n, [n](std::size_t i) { return n - 1 - i; });
}

RecordRows RecordRows::without_rows(std::span<const std::size_t> left_out) const {
    std::vector<std::size_t> kept;
    kept.reserve(size());
    std::size_t next = 0;
    for (std::size_t row = 0; row < size(); ++row) {
        // One walk serves both lists, so left_out must rise without repeats. Given 2, 2, 4, next
        // would stay at the second 2 and row 4 would be kept.
        if (next < left_out.size() && left_out[next] == row) {
            ++next;
            continue;
        }
        kept.push_back(row);
    }
    return reindexed(kept.size(), [&kept](std::size_t i) { return kept[i]; });
}

std::size_t RecordRows::find_field(std::size_t row, std::string_view name) const {
    const FieldList& names = fields(row);
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return i;
    return kNoIndex;
}

EmployeeRecord RecordRows::record(std::size_t row) const {
    const FieldList& names = fields(row);
    std::vector<EmployeeRecord::Entry> entries;
    entries.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        entries.emplace_back(names[i], to_value(value(row, i)));
    // from_distinct() needs distinct keys, and add_field_list() has already refused lists that
    // repeat a name.
    return EmployeeRecord::from_distinct(std::move(entries));
}

RecordSet RecordRows::to_record_set() const {
    if (m_keys_ascending) {
        std::vector<RecordSet::Entry> entries;
        entries.reserve(size());
        for (std::size_t row = 0; row < size(); ++row)
            entries.emplace_back(key(row), record(row));
        return RecordSet::from_distinct(std::move(entries));
    }
    // Keys that do not rise may repeat, so each is looked up. With keys 5, 2, 5 the set holds 5
    // and then 2, and the third row's record stands under 5.
    RecordSet records;
    records.reserve(size());
    for (std::size_t row = 0; row < size(); ++row)
        records.set(key(row), record(row));
    return records;
}

std::size_t RecordRows::memory_bytes() const {
    // Each row takes 8 + 8 + 4 = 20 bytes beside its values. Shared values count in full in every
    // table that holds them, so the sum over such tables exceeds what they really take.
    return arena_size() + cell_count() * sizeof(Cell) +
           m_keys.size() * (sizeof(std::int64_t) + sizeof(std::uint64_t) + sizeof(std::uint32_t)) +
           m_field_lists.capacity() * sizeof(FieldList) +
           m_earlier_list.size() * sizeof(std::uint32_t) + m_lists_by_hash.bytes() + m_list_bytes;
}

bool RecordRows::same_row(std::size_t row, const RecordRows& other, std::size_t other_row) const {
    const FieldList& names = fields(row);
    const FieldList& other_names = other.fields(other_row);
    // One address means one list, which spares comparing the names. Lists of different tables are
    // compared name by name.
    if (&names != &other_names && names != other_names)
        return false;
    for (std::size_t f = 0; f < names.size(); ++f)
        if (value(row, f) != other.value(other_row, f))
            return false;
    return true;
}

bool operator==(const RecordRows& a, const RecordRows& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t row = 0; row < a.size(); ++row) {
        // The names must match before the values are read, or f could run past the end of b's row.
        if (a.key(row) != b.key(row) || a.fields(row) != b.fields(row))
            return false;
        for (std::size_t f = 0; f < a.fields(row).size(); ++f)
            if (a.value(row, f) != b.value(row, f))
                return false;
    }
    return true;
}

} // namespace qm
