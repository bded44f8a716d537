#include "core/store/store_watch.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string_view>

#include <sys/stat.h>

namespace qm {

namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
// Where the database header gives the versions to write and read the file with; 2 is a
// write-ahead log.
constexpr std::size_t kWriteVersion = 18;
constexpr unsigned char kWalVersion = 2;
// The longest wait for a change time to settle; file systems that keep whole seconds are not
// waited for.
constexpr std::int64_t kLongestWaitNs = 50'000'000;

std::int64_t nanos(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * kNanosPerSecond + t.tv_nsec;
}

std::int64_t now_ns() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return nanos(t);
}

// The step of the clock that stamps the file's times: the system's coarse clock where the file
// system keeps fractions of a second, two seconds (the coarsest in use) where it keeps none.
std::int64_t stamp_step(const StoreState& state) {
    if (state.modified_ns % kNanosPerSecond == 0 && state.changed_ns % kNanosPerSecond == 0)
        return 2 * kNanosPerSecond;
    timespec resolution{};
    if (::clock_getres(CLOCK_REALTIME_COARSE, &resolution) != 0)
        return 2 * kNanosPerSecond;
    return std::max<std::int64_t>(nanos(resolution), 1'000'000);
}

bool same_file_state(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           nanos(a.st_mtim) == nanos(b.st_mtim) && nanos(a.st_ctim) == nanos(b.st_ctim);
}

} // namespace

StoreWatch::StoreWatch(std::string path) : m_path(std::move(path)) {}

StoreWatch::~StoreWatch() {
    close();
}

bool StoreWatch::open() {
    sqlite3* db = nullptr;
    // No busy handler: a file that another connection holds locked cannot be told about now,
    // and the read that follows waits for it as every read does.
    if (sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    m_db = db;
    return true;
}

void StoreWatch::close() {
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool StoreWatch::file_moved() const {
    int moved = 1;
    return sqlite3_file_control(m_db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK ||
           moved != 0;
}

std::optional<std::int64_t> StoreWatch::data_version() const {
    constexpr std::string_view kDataVersion = "PRAGMA data_version;";
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, kDataVersion.data(),
                                      static_cast<int>(kDataVersion.size()), &raw, nullptr);
    const bool stepped = rc == SQLITE_OK && sqlite3_step(raw) == SQLITE_ROW;
    const std::int64_t version = stepped ? sqlite3_column_int64(raw, 0) : 0;
    sqlite3_finalize(raw);
    return stepped ? std::optional<std::int64_t>(version) : std::nullopt;
}

bool StoreWatch::in_rollback_journal_mode() const {
    // In a write-ahead log the commits of others reach a read-only connection only through the
    // log's shared index, which it may not have. The header tells the mode, read from the
    // connection's own file.
    sqlite3_file* file = nullptr;
    unsigned char header[20] = {};
    return sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK &&
           file && file->pMethods &&
           file->pMethods->xRead(file, header, sizeof header, 0) == SQLITE_OK &&
           header[kWriteVersion] != kWalVersion && header[kWriteVersion + 1] != kWalVersion;
}

std::optional<StoreState> StoreWatch::look() {
    if (!m_db && !open())
        return std::nullopt;
    // A file put in the place of the one watched: the watch turns to it.
    if (file_moved()) {
        close();
        if (!open())
            return std::nullopt;
    }
    struct stat named {};
    if (::stat(m_path.c_str(), &named) != 0)
        return std::nullopt;
    const std::optional<std::int64_t> version = data_version();
    if (!version || !in_rollback_journal_mode())
        return std::nullopt;
    // The connection's own file is the one the name now leads to, in the state seen first.
    const char* resolved_name = sqlite3_db_filename(m_db, "main");
    struct stat resolved {};
    if (file_moved() || !resolved_name || ::stat(resolved_name, &resolved) != 0 ||
        !same_file_state(named, resolved))
        return std::nullopt;
    return StoreState{*version,
                      static_cast<std::uint64_t>(named.st_dev),
                      static_cast<std::uint64_t>(named.st_ino),
                      static_cast<std::int64_t>(named.st_size),
                      nanos(named.st_mtim),
                      nanos(named.st_ctim)};
}

bool StoreWatch::settled(const StoreState& state) {
    return state.changed_ns + stamp_step(state) < now_ns();
}

bool StoreWatch::wait_until_settled(const StoreState& state) {
    const std::int64_t left = state.changed_ns + stamp_step(state) - now_ns();
    if (left >= kLongestWaitNs)
        return false;
    if (left >= 0) {
        timespec pause{0, static_cast<long>(left + 1)};
        while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
        }
    }
    return settled(state);
}

} // namespace qm
