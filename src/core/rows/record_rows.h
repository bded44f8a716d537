#pragma once

// RecordRows: many records in one compact table, for the list, the import preview, the export
// and the record-file reader.

#include "core/rows/employee_record.h"
#include "core/rows/no_index.h"
#include "core/rows/pod_array.h"
#include "core/rows/u64_map.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qm {

// A field value read in place: empty, an integer, or a view of a UTF-8 text.
using ValueView = std::variant<std::monostate, std::int64_t, std::string_view>;

// The owned value a view stands for, and the view of an owned value.
Value to_value(const ValueView& view);
ValueView view_of(const Value& value);

// Many records in one table. The texts of all of them stand back to back in one arena; each
// value is an 8-byte cell holding an integer or an empty value itself, or a text's place and
// length in the arena; each row is its key, the place of its first cell and its field list.
// Rows whose field names are the same in the same order share one field list, so records that
// name other fields, or name them in another order, fit beside the store's nine columns.
// An EmployeeRecord is made only when one record is asked for.
//
// The texts and cells may be shared with tables made from this one by putting its rows in
// another order or leaving some out (a copy shares them too); a table that is about to add or
// change values while it shares them first takes a copy of its own.
//
// Keys are expected to be distinct, as a RecordSet's are; nothing checks it.
class RecordRows {
public:
    // One value in 8 bytes. The low three bits tell its kind: 0 empty; 1 an integer of at most
    // 61 bits, in the rest of the cell; 2 a larger integer, whose 8 bytes stand in the arena at
    // the place the rest of the cell gives; 3 a text of fewer than 2^21 bytes, with its length
    // in the next 21 bits and its place in the top 40; 4 any other text, whose place the rest of
    // the cell gives, where its 8-byte length stands before its bytes. The record-file reader
    // keeps its own items in the same form and uses the tags from kFirstFreeTag on itself.
    class Cell {
    public:
        static constexpr unsigned kTagBits = 3;
        static constexpr std::uint64_t kTagMask = (1u << kTagBits) - 1;
        static constexpr std::uint64_t kEmpty = 0;
        static constexpr std::uint64_t kSmallInt = 1;
        static constexpr std::uint64_t kLargeInt = 2;
        static constexpr std::uint64_t kShortText = 3;
        static constexpr std::uint64_t kLongText = 4;
        static constexpr std::uint64_t kFirstFreeTag = 5;

        static constexpr unsigned kLengthBits = 21;
        static constexpr std::uint64_t kLengthMask = (std::uint64_t{1} << kLengthBits) - 1;
        static constexpr unsigned kPlaceShift = kTagBits + kLengthBits;
        static constexpr std::uint64_t kShortPlaceLimit = std::uint64_t{1} << (64 - kPlaceShift);
        static constexpr std::int64_t kSmallIntLimit = std::int64_t{1} << (63 - kTagBits);

        constexpr Cell() = default;
        static constexpr Cell from_bits(std::uint64_t bits) {
            Cell c;
            c.m_bits = bits;
            return c;
        }
        // An integer that fits in the cell itself.
        static constexpr bool fits(std::int64_t v) {
            return v >= -kSmallIntLimit && v < kSmallIntLimit;
        }
        static constexpr Cell small_int(std::int64_t v) {
            return from_bits((static_cast<std::uint64_t>(v) << kTagBits) | kSmallInt);
        }

        constexpr std::uint64_t bits() const { return m_bits; }
        constexpr std::uint64_t tag() const { return m_bits & kTagMask; }
        constexpr bool is_empty() const { return m_bits == kEmpty; }
        constexpr bool is_integer() const { return tag() == kSmallInt || tag() == kLargeInt; }
        constexpr bool is_text() const { return tag() == kShortText || tag() == kLongText; }
        constexpr std::int64_t small_int() const {
            return static_cast<std::int64_t>(m_bits) >> kTagBits;
        }
        // The arena place of a large integer or a long text.
        constexpr std::uint64_t place() const { return m_bits >> kTagBits; }
        // A short text's place and length.
        constexpr std::uint64_t short_place() const { return m_bits >> kPlaceShift; }
        constexpr std::size_t short_length() const {
            return static_cast<std::size_t>((m_bits >> kTagBits) & kLengthMask);
        }

        friend constexpr bool operator==(Cell a, Cell b) { return a.m_bits == b.m_bits; }

    private:
        std::uint64_t m_bits = kEmpty;
    };

    using FieldList = std::vector<std::string>;

    std::size_t size() const { return m_keys.size(); }
    bool empty() const { return m_keys.empty(); }

    std::int64_t key(std::size_t row) const { return m_keys[row]; }
    // The row's field names in order, shared with every row that names the same fields.
    const FieldList& fields(std::size_t row) const { return m_field_lists[m_row_lists[row]]; }
    std::uint32_t field_list_of(std::size_t row) const { return m_row_lists[row]; }
    std::size_t field_list_count() const { return m_field_lists.size(); }
    const FieldList& field_list(std::uint32_t id) const { return m_field_lists[id]; }
    // The index of the named field in the row, or kNoIndex.
    std::size_t find_field(std::size_t row, std::string_view name) const;

    Cell cell_of(std::size_t row, std::size_t field) const {
        return m_values->cells[m_first_cells[row] + field];
    }
    ValueView value(std::size_t row, std::size_t field) const { return view(cell_of(row, field)); }
    // One row as a record, fields in the row's order.
    EmployeeRecord record(std::size_t row) const;
    RecordSet to_record_set() const;

    // The id of a list of distinct field names, added unless an equal list is there already.
    std::uint32_t add_field_list(FieldList names);
    // A row with one value per field of the list, each copied in.
    void add_row(std::int64_t key, std::uint32_t list, std::span<const ValueView> values);
    void add(std::int64_t key, const EmployeeRecord& record);
    // A copy of another table's row under the given key.
    void append_row(const RecordRows& from, std::size_t row, std::int64_t key);
    static RecordRows from_record_set(const RecordSet& records);
    // Removes every row and value; the arrays keep their room.
    void clear();

    // The same rows in the other order, keyed 0, 1, 2, ...; their values are shared.
    RecordRows reversed_by_position() const;
    // The rows but those given (in ascending order), keyed 0, 1, 2, ...; their values are shared.
    RecordRows without_rows(std::span<const std::size_t> left_out) const;
    // Whether the two tables share their values, so that keeping both costs only their rows.
    bool shares_values_with(const RecordRows& other) const { return m_values == other.m_values; }
    // Where the row's first cell stands among the cells; rows of tables that share their values
    // stand for the same record when this is the same.
    std::size_t first_cell_of(std::size_t row) const { return m_first_cells[row]; }

    // Cells, for a reader that assembles rows itself (the record-file reader): values are
    // stored first, then rows are laid over them, and several rows may share the same cells.
    Cell store_text(std::string_view text) {
        PodArray<char>& arena = values().arena;
        const std::uint64_t place = arena.size();
        if (text.size() > Cell::kLengthMask || place >= Cell::kShortPlaceLimit)
            return store_long_text(text);
        arena.append(text.data(), text.size());
        return Cell::from_bits((place << Cell::kPlaceShift) |
                               (static_cast<std::uint64_t>(text.size()) << Cell::kTagBits) |
                               Cell::kShortText);
    }
    Cell store_integer(std::int64_t value);
    ValueView view(Cell cell) const;
    std::string_view text(Cell cell) const;
    std::size_t text_size(Cell cell) const;
    std::int64_t integer(Cell cell) const;
    // `count` more cells, empty; gives the index of the first.
    std::size_t add_cells(std::size_t count);
    Cell& cell(std::size_t index) { return values().cells[index]; }
    Cell cell(std::size_t index) const { return m_values->cells[index]; }
    std::size_t cell_count() const { return m_values ? m_values->cells.size() : 0; }
    std::size_t arena_size() const { return m_values ? m_values->arena.size() : 0; }
    // The texts back to back, as the cells place them.
    const char* arena_data() const { return m_values ? m_values->arena.data() : nullptr; }
    // A row whose values are the cells from `first_cell` on, one per field of the list.
    void add_row_over(std::int64_t key, std::uint32_t list, std::size_t first_cell);
    void reserve_rows(std::size_t rows);
    void shrink_to_fit();
    // The limit every array of the table asks before it grows; null for none.
    void set_growth_limit(GrowthLimit* limit);

    // The bytes the table's contents take: texts, cells, rows and field lists.
    std::size_t memory_bytes() const;

    // Whether the row names the same fields in the same order as the other table's row, with
    // the same values; keys are not compared.
    bool same_row(std::size_t row, const RecordRows& other, std::size_t other_row) const;

    // Equal when both hold the same keys, field names and values in the same order.
    friend bool operator==(const RecordRows& a, const RecordRows& b);

private:
    // What the rows' values take: the texts back to back, and the cells.
    struct Values {
        PodArray<char> arena;
        PodArray<Cell> cells;
    };
    // The values for adding or changing: a table's own, taken apart first when shared.
    Values& values() {
        if (m_values && m_values.use_count() == 1) [[likely]]
            return *m_values;
        return own_values();
    }
    Values& own_values();
    template <typename RowAt> RecordRows reindexed(std::size_t count, RowAt row_at) const;

    Cell store_long_text(std::string_view text);
    static std::uint64_t field_list_hash(const FieldList& names);
    // The list of these names, tried first against the list used last.
    template <typename NameAt> std::uint32_t list_of(std::size_t count, NameAt name_at);

    // Never null, except in a table moved from until it adds values again.
    std::shared_ptr<Values> m_values = std::make_shared<Values>();
    PodArray<std::int64_t> m_keys;
    PodArray<std::uint64_t> m_first_cells;
    PodArray<std::uint32_t> m_row_lists;
    std::vector<FieldList> m_field_lists;
    // Field list ids by the hash of their names: the last list added under a hash, and for
    // each list the one added under the same hash before it.
    U64Map<std::uint32_t> m_lists_by_hash;
    PodArray<std::uint32_t> m_earlier_list;
    // What the field lists' own vectors and names take on the heap.
    std::size_t m_list_bytes = 0;
    // The list add() or append_row() used last, tried first for the next row.
    std::uint32_t m_last_list = 0;
    bool m_keys_ascending = true;
};

} // namespace qm
