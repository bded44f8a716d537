#include "core/store/store_cache.h"

#include "core/search/search.h"
#include "core/search/search_index.h"

#include <algorithm>
#include <limits>

namespace qm {

namespace {

constexpr std::uint32_t kGone = std::numeric_limits<std::uint32_t>::max();

} // namespace

struct StoreCache::Kept {
    StoreState state;
    // The rows as read, which the index and the positions below refer to.
    std::shared_ptr<const RecordRows> read;
    // The same rows in the order last asked for, less those the program has deleted since.
    std::shared_ptr<const RecordRows> rows;
    bool reverse = false;
    // The position in `rows` of each row of `read`, kGone for a row deleted since; empty while
    // no row was deleted, and a row's position is then its own, counted from the end when
    // `descending`.
    std::vector<std::uint32_t> positions;
    bool descending = false;
    // Where every row holds its identifier, when all of them are integers that rise, or fall,
    // strictly from row to row of `rows`.
    std::size_t id_field = kNoIndex;
    bool ids_rise = false;
    bool ids_fall = false;
    // Whether the rows in the other order are these reversed: so they are when they were read
    // in the table's own order with their identifiers rising, as the descending read orders by
    // them. The table's own order need not be that of the identifiers.
    bool reversible = false;
    std::unique_ptr<SearchIndex> index;
    bool index_built = false;

    std::int64_t id_at(std::size_t row) const {
        return rows->integer(rows->cell_of(row, id_field));
    }
    // The positions of the rows with that identifier, in order.
    std::vector<std::size_t> rows_with_id(std::int64_t id) const;
    void find_ordered_ids();
};

void StoreCache::Kept::find_ordered_ids() {
    if (rows->empty() || rows->field_list_count() != 1)
        return;
    id_field = rows->find_field(0, kColumns[0]);
    if (id_field == kNoIndex)
        return;
    ids_rise = ids_fall = true;
    for (std::size_t row = 0; row < rows->size() && (ids_rise || ids_fall); ++row) {
        if (!rows->cell_of(row, id_field).is_integer()) {
            ids_rise = ids_fall = false;
        } else if (row > 0) {
            ids_rise = ids_rise && id_at(row - 1) < id_at(row);
            ids_fall = ids_fall && id_at(row - 1) > id_at(row);
        }
    }
}

std::vector<std::size_t> StoreCache::Kept::rows_with_id(std::int64_t id) const {
    std::vector<std::size_t> found;
    if (ids_rise || ids_fall) {
        std::size_t low = 0;
        std::size_t high = rows->size();
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (ids_rise ? id_at(middle) < id : id_at(middle) > id)
                low = middle + 1;
            else
                high = middle;
        }
        if (low < rows->size() && id_at(low) == id)
            found.push_back(low);
        return found;
    }
    for (std::size_t row = 0; row < rows->size(); ++row) {
        const std::size_t field = rows->find_field(row, kColumns[0]);
        if (field == kNoIndex)
            continue;
        const RecordRows::Cell cell = rows->cell_of(row, field);
        if (cell.is_integer() && rows->integer(cell) == id)
            found.push_back(row);
    }
    return found;
}

StoreCache::StoreCache() = default;
StoreCache::~StoreCache() = default;

StoreWatch& StoreCache::watch(const std::string& path) {
    if (!m_watch || m_watch->path() != path) {
        m_kept.reset();
        m_watch = std::make_unique<StoreWatch>(path);
    }
    return *m_watch;
}

bool StoreCache::still_holds(const std::string& path) {
    StoreWatch& watcher = watch(path);
    if (!m_kept)
        return false;
    const std::optional<StoreState> now = watcher.look();
    if (!now || !(*now == m_kept->state)) {
        m_kept.reset();
        return false;
    }
    return true;
}

StoreCache::Found StoreCache::find_rows(const std::string& path, bool reverse) {
    Found found;
    found.seen = watch(path).look();
    if (!m_kept || !found.seen || !(*found.seen == m_kept->state)) {
        m_kept.reset();
        return found;
    }
    if (m_kept->reverse != reverse) {
        if (!m_kept->reversible) {
            m_kept.reset();
            return found;
        }
        reverse_kept();
    }
    found.rows = m_kept->rows;
    return found;
}

void StoreCache::keep(const std::string& path, const std::optional<StoreState>& before,
                      std::shared_ptr<const RecordRows> rows, bool reverse) {
    m_kept.reset();
    if (!before || !rows || rows->size() >= kGone)
        return;
    StoreWatch& watcher = watch(path);
    std::optional<StoreState> after = watcher.look();
    // A file changed just before the read is waited out for a moment, when that is short.
    if (after && *after == *before && !StoreWatch::settled(*after) &&
        StoreWatch::wait_until_settled(*after))
        after = watcher.look();
    if (!after || !(*after == *before) || !StoreWatch::settled(*after))
        return;
    m_kept = std::make_unique<Kept>();
    m_kept->state = *after;
    m_kept->read = rows;
    m_kept->rows = std::move(rows);
    m_kept->reverse = reverse;
    m_kept->find_ordered_ids();
    m_kept->reversible = !reverse && m_kept->ids_rise;
}

bool StoreCache::tells_ids(const std::string& path) {
    return still_holds(path) && (m_kept->ids_rise || m_kept->ids_fall);
}

bool StoreCache::find_record(const std::string& path, std::int64_t id,
                             std::optional<EmployeeRecord>& record) {
    if (!tells_ids(path))
        return false;
    const std::vector<std::size_t> found = m_kept->rows_with_id(id);
    record.reset();
    if (!found.empty())
        record = m_kept->rows->record(found.front());
    return true;
}

bool StoreCache::holds_ids(const std::string& path, std::int64_t first, std::int64_t last) {
    if (!tells_ids(path))
        return false;
    for (std::int64_t id = first; id <= last; ++id)
        if (m_kept->rows_with_id(id).empty())
            return false;
    return true;
}

bool StoreCache::holds_store(const std::string& path) {
    return still_holds(path);
}

void StoreCache::own_delete_committed(const std::string& path, std::int64_t id,
                                      std::int64_t count) {
    if (!m_kept)
        return;
    const std::vector<std::size_t> deleted = m_kept->rows_with_id(id);
    StoreWatch& watcher = watch(path);
    std::optional<StoreState> now = watcher.look();
    if (now && !StoreWatch::settled(*now)) {
        // The commit has only just stamped the file: a change after this look must get a later
        // stamp before the state can stand for the rows.
        const std::optional<StoreState> stamped = now;
        now = StoreWatch::wait_until_settled(*stamped) ? watcher.look() : std::nullopt;
        if (now && !(*now == *stamped))
            now.reset();
    }
    if (!now || static_cast<std::int64_t>(deleted.size()) != count) {
        m_kept.reset();
        return;
    }
    if (!deleted.empty())
        remove_kept(deleted);
    m_kept->state = *now;
}

void StoreCache::forget() {
    m_kept.reset();
}

void StoreCache::reverse_kept() {
    Kept& kept = *m_kept;
    kept.rows = std::make_shared<const RecordRows>(kept.rows->reversed_by_position());
    kept.reverse = !kept.reverse;
    kept.descending = !kept.descending;
    std::swap(kept.ids_rise, kept.ids_fall);
    const auto last = static_cast<std::uint32_t>(kept.rows->size()) - 1;
    for (std::uint32_t& position : kept.positions)
        if (position != kGone)
            position = last - position;
}

void StoreCache::remove_kept(const std::vector<std::size_t>& deleted) {
    Kept& kept = *m_kept;
    const std::size_t count = kept.read->size();
    if (kept.positions.empty()) {
        kept.positions.resize(count);
        for (std::size_t row = 0; row < count; ++row)
            kept.positions[row] =
                static_cast<std::uint32_t>(kept.descending ? count - 1 - row : row);
    }
    for (std::uint32_t& position : kept.positions) {
        if (position == kGone)
            continue;
        const auto at = std::lower_bound(deleted.begin(), deleted.end(), position);
        if (at != deleted.end() && *at == position)
            position = kGone;
        else
            position -= static_cast<std::uint32_t>(at - deleted.begin());
    }
    kept.rows = std::make_shared<const RecordRows>(kept.rows->without_rows(deleted));
}

std::vector<std::size_t> StoreCache::search(const RecordRows& rows,
                                            std::optional<std::string_view> field,
                                            std::string_view text) {
    if (!m_kept || &rows != m_kept->rows.get())
        return qm::search(rows, field, text);
    Kept& kept = *m_kept;
    if (!std::exchange(kept.index_built, true))
        kept.index = SearchIndex::build(*kept.read);
    if (!kept.index)
        return qm::search(rows, field, text);
    const std::vector<std::size_t> found = kept.index->find(*kept.read, field, text);
    std::vector<std::size_t> positions;
    positions.reserve(found.size());
    for (std::size_t row : found) {
        const std::size_t position = kept.positions.empty()
                                         ? (kept.descending ? kept.read->size() - 1 - row : row)
                                         : kept.positions[row];
        if (position != kGone)
            positions.push_back(position);
    }
    // Rows found in the order read stand in the other order when the rows were reversed.
    if (kept.descending)
        std::reverse(positions.begin(), positions.end());
    return positions;
}

} // namespace qm
