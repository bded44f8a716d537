#pragma once

// StoreCache: the rows of the last full read of the store, with what proves that the store
// still holds them.

#include "core/rows/employee_record.h"
#include "core/rows/record_rows.h"
#include "core/store/store_watch.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

class SearchIndex;

// Kept for the run of the program by whoever makes the store objects, and handed to each of
// them (Database), so that a full read while the store holds what it held at the last one
// costs a look instead of a read. The rows are kept with the state a StoreWatch saw both before
// and after that read; a read is answered from them only while a look gives that state again,
// and the first look that gives another lets them go. What they answer is what a read would
// have given at that moment: the rows in either order, keyed by position, a record by its
// identifier, and a search over them. A delete of the program's own is applied to them when
// nothing else can have changed the store meanwhile.
class StoreCache {
public:
    StoreCache();
    ~StoreCache();
    StoreCache(const StoreCache&) = delete;
    StoreCache& operator=(const StoreCache&) = delete;

    // What a full read of the store at `path` finds kept: the rows in the order asked for,
    // keyed by position, while the store holds exactly them; otherwise none, and the state seen
    // now (none when it cannot be told), for the read that follows.
    struct Found {
        std::shared_ptr<const RecordRows> rows;
        std::optional<StoreState> seen;
    };
    Found find_rows(const std::string& path, bool reverse);
    // Keeps the rows of a full read, keyed by position in the order read, when the store held
    // them from the look before the read until now.
    void keep(const std::string& path, const std::optional<StoreState>& before,
              std::shared_ptr<const RecordRows> rows, bool reverse);
    // The stored record with that identifier, or none, from the kept rows while the store holds
    // them and they tell it as the engine would (their identifiers integers in order); false
    // when it must be read.
    bool find_record(const std::string& path, std::int64_t id,
                     std::optional<EmployeeRecord>& record);
    // Whether the kept rows, by the same rule, hold a record for each identifier from `first` to
    // `last`, told by one look at the store; false also when it must be read.
    bool holds_ids(const std::string& path, std::int64_t first, std::int64_t last);

    // A delete of the program's own, between its statement and its commit, while its connection
    // holds the write lock so that nobody else can commit: whether the kept rows are what the
    // store holds. Lets them go when they are not.
    bool holds_store(const std::string& path);
    // After that commit, while the connection still keeps others from committing: the kept rows
    // lose the `count` rows with that identifier and take the state now; they are let go when
    // they hold another number of such rows or the state cannot be told.
    void own_delete_committed(const std::string& path, std::int64_t id, std::int64_t count);
    void forget();

    // The positions of the rows that contain the text, as search() finds them; over the kept
    // rows through an index built at the first search after each read, over any other rows
    // one by one.
    std::vector<std::size_t> search(const RecordRows& rows, std::optional<std::string_view> field,
                                    std::string_view text);

private:
    struct Kept;
    StoreWatch& watch(const std::string& path);
    // The state now equals the kept one; otherwise the kept rows are let go.
    bool still_holds(const std::string& path);
    // The store still holds the kept rows, and they tell a record by its identifier as the
    // engine would.
    bool tells_ids(const std::string& path);
    void reverse_kept();
    void remove_kept(const std::vector<std::size_t>& positions);

    std::unique_ptr<StoreWatch> m_watch;
    std::unique_ptr<Kept> m_kept;
};

} // namespace qm
