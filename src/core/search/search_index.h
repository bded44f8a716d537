#pragma once

// SearchIndex: the rows of one store read laid out for a search that costs a scan of memory.

#include "core/rows/record_rows.h"
#include "core/search/scan_threads.h"
#include "core/search/search.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Finds what SearchMatcher finds, over rows as the store's read lays them out (each row's texts
// in the arena after those of the row before it), without looking at the rows one by one. A
// needle that folds to ASCII is looked for in the arena itself, case-insensitively, sixteen
// bytes at a time; only where it occurs are the row and the field that hold it looked up. For
// the texts that are not all ASCII the index keeps them folded, back to back, each followed by
// a byte naming its field that no UTF-8 text holds, and the needle is looked for there too:
// they are folded at the first needle that could be found in them and not in the arena (one
// outside ASCII, or with a letter that a character outside ASCII folds to), which the first
// keystrokes of a search often are not.
// Identifiers and other integers are written in decimal only when the needle could occur in
// one. A large arena, and large folded texts, are looked through in parts on several threads
// at once. The index is for the rows it was built from, which must stay as they are.
class SearchIndex {
public:
    // Null when the rows are not laid out as the store's read lays them out.
    static std::unique_ptr<SearchIndex> build(const RecordRows& rows);

    // The rows that contain the text by SearchMatcher's rule, in ascending order. `rows` are
    // those the index was built from.
    std::vector<std::size_t> find(const RecordRows& rows, std::optional<std::string_view> field,
                                  std::string_view text);

    // The bytes the index takes.
    std::size_t memory_bytes() const;

private:
    static constexpr std::size_t kFields = kSearchableFields.size();
    // Where each searchable field stands in a field list, in the order of kSearchableFields.
    using FieldColumns = std::array<std::size_t, kFields>;
    // The searchable fields a search looks at.
    using Fields = std::array<bool, kFields>;

    explicit SearchIndex(std::size_t helpers) : m_threads(helpers) {}
    // The folded texts of every row, made once.
    void fold_texts(const RecordRows& rows);
    void fold_row(const RecordRows& rows, std::size_t row, const FieldColumns& at,
                  SearchFolder& folder);
    // Whether the needle could stand in a folded text outside ASCII where the arena does not
    // hold it.
    bool needs_folded_texts(std::string_view needle) const;
    // The rows that hold the needle: where their texts stand, case-insensitively, for a needle
    // that folds to ASCII; among the folded texts; and in their integers written in decimal.
    std::vector<std::size_t> find_in_arena(const RecordRows& rows, std::string_view needle,
                                           const std::vector<FieldColumns>& columns,
                                           const Fields& fields) const;
    // The rows, of `row_count`, whose folded texts hold the needle.
    std::vector<std::size_t> find_in_folded(std::size_t row_count, std::string_view needle,
                                            const Fields& fields) const;
    static std::vector<std::size_t> find_in_integers(const RecordRows& rows,
                                                     std::string_view needle,
                                                     const std::vector<FieldColumns>& columns,
                                                     const Fields& fields);

    // For each row, the arena offset where its texts end.
    std::vector<std::uint64_t> m_row_ends;
    // What characters outside ASCII fold to in ASCII.
    std::bitset<128> m_folded_from_others;
    // The folded texts that are not all ASCII, each followed by its field's tag, once made.
    bool m_texts_folded = false;
    std::string m_folded;
    // Where the folded texts of each row that has any begin, and that row.
    std::vector<std::uint64_t> m_folded_starts;
    std::vector<std::uint32_t> m_folded_rows;
    // The threads that look through the parts of a large scan; a scan leaves the index as it is.
    mutable ScanThreads m_threads;
};

} // namespace qm
