#pragma once

// One item of the reader's value stack, memo or maps.

#include "core/rows/record_rows.h"

#include <cstddef>
#include <cstdint>

namespace qm::record_file::detail {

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

} // namespace qm::record_file::detail
