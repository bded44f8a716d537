#include "core/search/search_index.h"

#include "core/search/search.h"
#include "core/text/utf8.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qm {

namespace {

// Tags kFirstTag .. kFirstTag + 7 name the searchable fields after their folded texts. No UTF-8
// text holds these bytes, nor kStrayByte, which a stored byte of a tag's value becomes.
constexpr unsigned char kFirstTag = 0xF5;
constexpr unsigned char kStrayByte = 0xC0;
constexpr std::size_t kFields = kSearchableFields.size();
static_assert(kFirstTag + kFields <= 0x100);

// For each field list of the rows, where each searchable field stands in it, in the order of
// kSearchableFields (kNoIndex where it is missing).
using Columns = std::vector<std::array<std::size_t, kFields>>;
Columns searchable_columns(const RecordRows& rows) {
    Columns columns(rows.field_list_count());
    for (std::uint32_t list = 0; list < rows.field_list_count(); ++list)
        for (std::size_t t = 0; t < kFields; ++t)
            columns[list][t] = position_of(kSearchableFields[t], rows.field_list(list));
    return columns;
}

// The searchable fields a search looks at, by their place in kSearchableFields.
using Fields = std::array<bool, kFields>;
constexpr Fields kAllFields = [] {
    Fields all{};
    all.fill(true);
    return all;
}();

// Whether `test` holds for a cell of the row in a field looked at that the row has; `test` is
// given the field's place in kSearchableFields and the cell.
template <typename Test>
bool any_field_cell(const RecordRows& rows, std::size_t row,
                    const std::array<std::size_t, kFields>& at, const Fields& fields, Test test) {
    for (std::size_t t = 0; t < kFields; ++t)
        if (fields[t] && at[t] != kNoIndex && test(t, rows.cell_of(row, at[t])))
            return true;
    return false;
}

// Finds a needle of ASCII bytes whose letters are lower case in text of any case: a letter of
// the needle matches the same letter in either case, any other byte only itself.
class AsciiScanner {
public:
    explicit AsciiScanner(std::string_view needle) : m_needle(needle), m_fold(needle.size()) {
        for (std::size_t i = 0; i < needle.size(); ++i)
            m_fold[i] = needle[i] >= 'a' && needle[i] <= 'z' ? 0x20 : 0;
    }

    bool at(const char* p) const {
        for (std::size_t i = 0; i < m_needle.size(); ++i)
            if ((static_cast<unsigned char>(p[i]) | m_fold[i]) !=
                static_cast<unsigned char>(m_needle[i]))
                return false;
        return true;
    }

    // The first place from `from` on where the needle starts in data[0, size), or npos.
    std::size_t next(const char* data, std::size_t size, std::size_t from) const {
        if (m_needle.size() > size)
            return std::string_view::npos;
        const std::size_t last = size - m_needle.size();
        std::size_t i = from;
#if defined(__SSE2__)
        if (m_needle.size() >= 2) {
            // Sixteen places at a time whose first two bytes match, each then checked whole.
            const __m128i n0 = _mm_set1_epi8(m_needle[0]);
            const __m128i n1 = _mm_set1_epi8(m_needle[1]);
            const __m128i f0 = _mm_set1_epi8(static_cast<char>(m_fold[0]));
            const __m128i f1 = _mm_set1_epi8(static_cast<char>(m_fold[1]));
            for (; i + 17 <= size && i <= last; i += 16) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
                const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, f0), n0),
                                                   _mm_cmpeq_epi8(_mm_or_si128(b, f1), n1));
                for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(both)); mask != 0;
                     mask &= mask - 1) {
                    const std::size_t at_place =
                        i + static_cast<std::size_t>(std::countr_zero(mask));
                    if (at_place > last)
                        return std::string_view::npos;
                    if (at(data + at_place))
                        return at_place;
                }
            }
        }
#endif
        for (; i <= last; ++i)
            if (at(data + i))
                return i;
        return std::string_view::npos;
    }

private:
    std::string_view m_needle;
    std::vector<unsigned char> m_fold;
};

// Whether a needle can occur in an integer written in decimal.
bool could_be_decimal(std::string_view needle) {
    return std::all_of(needle.begin(), needle.end(),
                       [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

// The arena bytes a cell's value takes, empty for a value kept in the cell itself.
std::pair<std::uint64_t, std::uint64_t> arena_range(const RecordRows& rows, RecordRows::Cell cell) {
    switch (cell.tag()) {
    case RecordRows::Cell::kShortText:
        return {cell.short_place(), cell.short_place() + cell.short_length()};
    case RecordRows::Cell::kLongText:
        return {cell.place(), cell.place() + sizeof(std::uint64_t) + rows.text_size(cell)};
    case RecordRows::Cell::kLargeInt:
        return {cell.place(), cell.place() + sizeof(std::int64_t)};
    default:
        return {0, 0};
    }
}

// The sorted union of sorted lists.
std::vector<std::size_t> merged(std::vector<std::vector<std::size_t>> lists) {
    std::vector<std::size_t> all;
    for (auto& list : lists) {
        if (all.empty()) {
            all = std::move(list);
            continue;
        }
        std::vector<std::size_t> both;
        both.reserve(all.size() + list.size());
        std::set_union(all.begin(), all.end(), list.begin(), list.end(), std::back_inserter(both));
        all = std::move(both);
    }
    return all;
}

// Whether the row's text in one of the fields holds the bytes [p, p + size) of the arena.
bool in_field_text(const RecordRows& rows, std::size_t row,
                   const std::array<std::size_t, kFields>& at, const Fields& fields, const char* p,
                   std::size_t size) {
    return any_field_cell(rows, row, at, fields, [&](std::size_t, RecordRows::Cell cell) {
        if (!cell.is_text())
            return false;
        const std::string_view text = rows.text(cell);
        return p >= text.data() && p + size <= text.data() + text.size();
    });
}

// The rows are looked through in parts at once, a part to a thread. A part is at least this
// large, so that handing it to a thread costs little beside its scan.
constexpr std::size_t kPartBytes = std::size_t{1} << 20;
constexpr std::size_t kMostParts = 8;

// The most parts at once: one for each core, up to kMostParts.
std::size_t most_parts() {
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMostParts);
}

// Where each part of `items` begins, and the last ends, for parts of about equal bytes and at
// most `most` of them: `first_of` gives the first item of the part that begins at a byte.
template <typename FirstOf>
std::vector<std::size_t> part_bounds(std::size_t items, std::uint64_t bytes, std::size_t most,
                                     FirstOf first_of) {
    const auto parts =
        static_cast<std::size_t>(std::clamp<std::uint64_t>(bytes / kPartBytes, 1, most));
    std::vector<std::size_t> bounds(parts + 1, items);
    bounds[0] = 0;
    for (std::size_t part = 1; part < parts; ++part)
        bounds[part] = first_of(bytes / parts * part);
    return bounds;
}

// The rows, of `row_count`, that `mark_part(first, last, marks)` marks over each part of
// `bounds`, the parts at once. Each part marks only its own rows, so that the threads need no
// lock and take no memory of their own, which the heap would keep for each thread between
// scans. The rows are counted first, then written without a branch a row, since about half of
// them may be marked.
template <typename MarkPart>
std::vector<std::size_t> rows_marked_in_parts(ScanThreads& threads, std::size_t row_count,
                                              const std::vector<std::size_t>& bounds,
                                              const MarkPart& mark_part) {
    std::vector<unsigned char> marks(row_count);
    threads.run(bounds.size() - 1,
                [&](std::size_t part) { mark_part(bounds[part], bounds[part + 1], marks); });
    std::vector<std::size_t> rows(
        static_cast<std::size_t>(std::count(marks.begin(), marks.end(), 1)) + 1);
    std::size_t marked = 0;
    for (std::size_t row = 0; row < marks.size(); ++row) {
        rows[marked] = row;
        marked += marks[row];
    }
    rows.pop_back();
    return rows;
}

} // namespace

std::unique_ptr<SearchIndex> SearchIndex::build(const RecordRows& rows) {
    if (rows.size() >= std::numeric_limits<std::uint32_t>::max())
        return nullptr;
    std::unique_ptr<SearchIndex> index(new SearchIndex(most_parts() - 1));
    index->m_row_ends.resize(rows.size());
    std::uint64_t end = 0;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const std::uint64_t start = end;
        const std::size_t first_cell = rows.first_cell_of(row);
        const std::size_t cells = rows.fields(row).size();
        for (std::size_t f = 0; f < cells; ++f) {
            const auto [first, last] = arena_range(rows, rows.cell(first_cell + f));
            // Rows whose values lie among those of others are not laid out as a read lays them.
            if (first != last && first < start)
                return nullptr;
            end = std::max(end, last);
        }
        index->m_row_ends[row] = end;
    }
    index->m_folded_from_others = ascii_folded_from_others();
    return index;
}

void SearchIndex::fold_texts(const RecordRows& rows) {
    if (std::exchange(m_texts_folded, true))
        return;
    const Columns columns = searchable_columns(rows);
    SearchFolder folder;
    for (std::size_t row = 0; row < rows.size(); ++row)
        fold_row(rows, row, columns[rows.field_list_of(row)], folder);
    m_folded.shrink_to_fit();
}

void SearchIndex::fold_row(const RecordRows& rows, std::size_t row, const FieldColumns& at,
                           SearchFolder& folder) {
    const std::uint64_t start = row == 0 ? 0 : m_row_ends[row - 1];
    // Most rows are ASCII throughout, told by one look at all their bytes.
    if (is_ascii(std::string_view(rows.arena_data() + start, m_row_ends[row] - start)))
        return;
    bool first_text = true;
    any_field_cell(rows, row, at, kAllFields, [&](std::size_t t, RecordRows::Cell cell) {
        if (!cell.is_text() || is_ascii(rows.text(cell)))
            return false;
        if (std::exchange(first_text, false)) {
            m_folded_starts.push_back(m_folded.size());
            m_folded_rows.push_back(static_cast<std::uint32_t>(row));
        }
        const std::size_t from = m_folded.size();
        // Only bytes that are not UTF-8 can be those of a tag.
        if (folder.append(rows.text(cell), m_folded))
            for (std::size_t i = from; i < m_folded.size(); ++i)
                if (static_cast<unsigned char>(m_folded[i]) >= kFirstTag)
                    m_folded[i] = static_cast<char>(kStrayByte);
        m_folded.push_back(static_cast<char>(kFirstTag + t));
        return false;
    });
}

bool SearchIndex::needs_folded_texts(std::string_view needle) const {
    return std::any_of(needle.begin(), needle.end(), [&](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x80 || m_folded_from_others.test(b);
    });
}

std::vector<std::size_t> SearchIndex::find(const RecordRows& rows,
                                           std::optional<std::string_view> field,
                                           std::string_view text) {
    SearchMatcher matcher(field, text);
    if (!matcher.can_match())
        return {};
    // The identifier as typed is a pass over the identifiers alone; a text that is not UTF-8
    // (which no entry gives) may hold the bytes the index keeps apart.
    if (matcher.by_id() || !is_valid_utf8(text))
        return search(rows, field, text);
    Fields fields{};
    for (std::size_t t = 0; t < kFields; ++t)
        fields[t] = !field || kSearchableFields[t] == *field;
    // A field that is not one of them is left to the matcher.
    if (std::none_of(fields.begin(), fields.end(), [](bool b) { return b; }))
        return search(rows, field, text);
    const std::string& needle = matcher.needle();
    const Columns columns = searchable_columns(rows);
    std::vector<std::vector<std::size_t>> found;
    // Folding maps ASCII to ASCII letter for letter, so where the needle stands in a text as
    // stored, it stands in the folded text too.
    if (is_ascii(needle))
        found.push_back(find_in_arena(rows, needle, columns, fields));
    // Only there can a text outside ASCII hold a needle of ASCII that it does not hold as
    // stored; the folded texts are made the first time a needle needs them.
    if (needs_folded_texts(needle)) {
        fold_texts(rows);
        found.push_back(find_in_folded(rows.size(), needle, fields));
    }
    if (could_be_decimal(needle))
        found.push_back(find_in_integers(rows, needle, columns, fields));
    return merged(std::move(found));
}

std::vector<std::size_t> SearchIndex::find_in_arena(const RecordRows& rows, std::string_view needle,
                                                    const std::vector<FieldColumns>& columns,
                                                    const Fields& fields) const {
    const AsciiScanner scanner(needle);
    // A part holds whole rows, and no match of a row's text runs past the row's end.
    const std::vector<std::size_t> bounds = part_bounds(
        rows.size(), m_row_ends.empty() ? 0 : m_row_ends.back(), m_threads.most_parts(),
        [&](std::uint64_t at) {
            return static_cast<std::size_t>(
                std::upper_bound(m_row_ends.begin(), m_row_ends.end(), at) - m_row_ends.begin());
        });
    return rows_marked_in_parts(
        m_threads, rows.size(), bounds,
        [&](std::size_t first, std::size_t last, std::vector<unsigned char>& marks) {
            if (first == last)
                return;
            const char* data = rows.arena_data();
            const std::size_t size = m_row_ends[last - 1];
            std::size_t row = first;
            for (std::size_t at = scanner.next(data, size, first == 0 ? 0 : m_row_ends[first - 1]);
                 at != std::string_view::npos; at = scanner.next(data, size, at)) {
                while (row < last && m_row_ends[row] <= at)
                    ++row;
                if (row == last)
                    break;
                if (in_field_text(rows, row, columns[rows.field_list_of(row)], fields, data + at,
                                  needle.size())) {
                    marks[row] = 1;
                    at = m_row_ends[row];
                } else {
                    ++at;
                }
            }
        });
}

std::vector<std::size_t> SearchIndex::find_in_folded(std::size_t row_count, std::string_view needle,
                                                     const Fields& fields) const {
    // A part holds whole rows' folded texts; the needle, being UTF-8, cannot hold a tag and so
    // cannot run from one row's texts into the next.
    const std::vector<std::size_t> bounds = part_bounds(
        m_folded_starts.size(), m_folded.size(), m_threads.most_parts(), [&](std::uint64_t at) {
            return static_cast<std::size_t>(
                std::lower_bound(m_folded_starts.begin(), m_folded_starts.end(), at) -
                m_folded_starts.begin());
        });
    return rows_marked_in_parts(
        m_threads, row_count, bounds,
        [&](std::size_t first, std::size_t last, std::vector<unsigned char>& marks) {
            const std::size_t end =
                last < m_folded_starts.size() ? m_folded_starts[last] : m_folded.size();
            for (std::size_t from = first < last ? m_folded_starts[first] : end, entry = first;
                 from < end;) {
                const void* hit =
                    ::memmem(m_folded.data() + from, end - from, needle.data(), needle.size());
                if (!hit)
                    break;
                const auto at =
                    static_cast<std::size_t>(static_cast<const char*>(hit) - m_folded.data());
                while (entry + 1 < last && m_folded_starts[entry + 1] <= at)
                    ++entry;
                // The tag after the text that holds the match names its field.
                std::size_t tag = at + needle.size();
                while (static_cast<unsigned char>(m_folded[tag]) < kFirstTag)
                    ++tag;
                if (fields[static_cast<unsigned char>(m_folded[tag]) - kFirstTag]) {
                    marks[m_folded_rows[entry]] = 1;
                    from = entry + 1 < last ? m_folded_starts[entry + 1] : end;
                } else {
                    from = tag + 1;
                }
            }
        });
}

std::vector<std::size_t> SearchIndex::find_in_integers(const RecordRows& rows,
                                                       std::string_view needle,
                                                       const std::vector<FieldColumns>& columns,
                                                       const Fields& fields) {
    std::vector<std::size_t> found;
    char digits[24];
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const FieldColumns& at = columns[rows.field_list_of(row)];
        const bool holds =
            any_field_cell(rows, row, at, fields, [&](std::size_t, RecordRows::Cell cell) {
                if (!cell.is_integer())
                    return false;
                const char* stop =
                    std::to_chars(digits, digits + sizeof digits, rows.integer(cell)).ptr;
                return std::string_view(digits, static_cast<std::size_t>(stop - digits))
                           .find(needle) != std::string_view::npos;
            });
        if (holds)
            found.push_back(row);
    }
    return found;
}

std::size_t SearchIndex::memory_bytes() const {
    return m_row_ends.capacity() * sizeof(std::uint64_t) + m_folded.capacity() +
           m_folded_starts.capacity() * sizeof(std::uint64_t) +
           m_folded_rows.capacity() * sizeof(std::uint32_t);
}

} // namespace qm
