#pragma once

// StoreWatch: tells, at the cost of a check instead of a read, whether a database file still
// holds what it held at an earlier look.

#include "core/store/store_state.h"

#include <cstdint>
#include <optional>
#include <string>

struct sqlite3;

namespace qm {

// A read-only connection kept open on one database file with a rollback journal. Two looks
// give the same state only when nothing changed the file in between: a commit by any other
// connection (this program writes through connections of its own) changes the data version,
// which the connection takes from the file's header each time it reads; a file put in its place
// or removed has another identity, or none, while the connection keeps the old file and its
// inode; and whatever else writes to the file, or changes its permissions, changes its change
// time (see settled()). A database in write-ahead-log mode tells nothing: the commits of
// others reach a read-only connection only through the log's shared index.
class StoreWatch {
public:
    explicit StoreWatch(std::string path);
    ~StoreWatch();
    StoreWatch(const StoreWatch&) = delete;
    StoreWatch& operator=(const StoreWatch&) = delete;

    const std::string& path() const { return m_path; }

    // The file's state now; nullopt when it cannot be told (no such file, another connection
    // holding it locked, a file that cannot be read), which nothing may be answered by. Waits
    // for no lock.
    std::optional<StoreState> look();

    // Whether a later change to the file is sure to give it another change time: its last
    // change was stamped at least one step of the clock the system stamps files with before
    // now (a step of a second where the file system keeps whole seconds).
    static bool settled(const StoreState& state);
    // Waits out what is left of that step, when it is short; false when the state cannot settle
    // that soon.
    static bool wait_until_settled(const StoreState& state);

private:
    bool open();
    void close();
    // Whether the connection's file is no longer the one its name resolves to.
    bool file_moved() const;
    std::optional<std::int64_t> data_version() const;
    bool in_rollback_journal_mode() const;

    std::string m_path;
    sqlite3* m_db = nullptr;
};

} // namespace qm
