#pragma once

// The employee store: one SQLite connection per object over the employees table.

#include "core/rows/employee_record.h"
#include "core/rows/record_rows.h"
#include "core/store/admin_credentials.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qm {

class StoreCache;

// A database error; what() is the engine's own text (or the closed-connection text).
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How a changing operation ended.
enum class Outcome {
    Done,           // the statement ran and was committed
    DatabaseFailed, // the engine failed; the failure line was printed
    MissingField,   // the record lacked a field the operation reads; nothing was written
};

// What a full read keys its rows by: the employee's identifier, or the row's position in the
// read (0, 1, 2, ...).
enum class RowKeys { Id, Position };

class Database {
public:
    static constexpr std::string_view kCreateTableSql =
        "CREATE TABLE IF NOT EXISTS employees ("
        "[employee_id] INTEGER PRIMARY KEY AUTOINCREMENT, [employee_name] TEXT, "
        "[password] TEXT, [position] TEXT, [ssn] TEXT, [home_address] TEXT, [email] TEXT, "
        "[phone_number] TEXT, [skills] TEXT);";
    static constexpr std::string_view kClosedText = "Cannot operate on a closed database.";
    static constexpr int kBusyTimeoutMs = 5000;

    // Opens the connection and its statement handle, each retried once; throws DatabaseError
    // with the second error when a step fails twice. A cache, when given, answers the kept
    // reads and the look-ups by identifier below while the store holds what it held at the last
    // full read, and learns of this object's deletes.
    explicit Database(std::string path, StoreCache* cache = nullptr);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs one statement with its positional values bound; rows it gives are passed over. A
    // changing statement begins a transaction when none is open. Throws DatabaseError.
    void execute(std::string_view sql, const std::vector<Value>& values = {});
    void commit();
    void close();
    bool is_open() const { return m_db != nullptr; }

    void create(const AdminSource& admin);
    void create_admin(const AdminSource& admin);
    std::optional<EmployeeRecord> validate_login(const std::string& name,
                                                 const std::string& password);
    const EmployeeRecord& user_info() const { return m_user_info; }

    std::optional<EmployeeRecord> select(std::int64_t id);
    // Every row, keyed by identifier; nullopt after the failure line.
    std::optional<RecordSet> select_all(bool reverse = false);
    // The same read as compact rows.
    std::optional<RecordRows> select_all_rows(bool reverse, RowKeys keys = RowKeys::Id);
    // The same read handed over in turns of at most `batch_rows` rows as the engine steps to
    // them, so that a caller that looks at each row once holds only one turn's rows. Keys by
    // position count on from one turn to the next. `on_batch` may take the rows it is given.
    // False after the failure line.
    bool select_all_rows(bool reverse, RowKeys keys, std::size_t batch_rows,
                         const std::function<void(RecordRows&)>& on_batch);
    // Every row in the given order, keyed by position, shared: the rows of the cache's last full
    // read while the store still holds exactly them, without a read; otherwise the read of
    // select_all_rows, kept in the cache for the reads that follow. `on_reading` runs once the
    // engine has begun to give the rows, before any is kept: a caller that holds the rows of an
    // earlier read lets them go there, so that the old and the new are not held at once.
    // nullopt after the failure line.
    std::optional<std::shared_ptr<const RecordRows>>
    select_all_kept(bool reverse, const std::function<void()>& on_reading = {});
    // The cache's rows in that order while the store still holds exactly them; null when they
    // must be read. Prints nothing.
    std::shared_ptr<const RecordRows> kept_rows(bool reverse);
    // The field names of the first stored row in identifier order; empty for an empty table.
    std::optional<std::vector<std::string>> first_record_fields();
    // With a non-empty record: inserts its nine fields, identifier included. Otherwise inserts
    // the eight named values of `named` and lets the table assign the identifier.
    Outcome insert(const EmployeeRecord& record, const EmployeeRecord& named = {});
    Outcome update(const EmployeeRecord& record);
    Outcome delete_entry(std::int64_t id);

private:
    struct StatementDeleter {
        void operator()(sqlite3_stmt* s) const;
    };
    using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;
    // The statement prepared with its positional values bound; a changing statement first
    // begins a transaction when none is open. Throws DatabaseError.
    Statement prepare(std::string_view sql, const std::vector<Value>& values);
    // Each row the engine steps to, with the statement's column names.
    using StepHandler = std::function<void(sqlite3_stmt*, const std::vector<std::string>&)>;
    void run(std::string_view sql, const std::vector<Value>& values, const StepHandler& on_step);
    // The rows of one statement as compact rows, in turns of at most `batch_rows`. Throws
    // DatabaseError.
    // `on_first_row` runs before the first row is taken.
    void read(std::string_view sql, const std::vector<Value>& values, RowKeys keys,
              std::size_t batch_rows, const std::function<void(RecordRows&)>& on_batch,
              const std::function<void()>& on_first_row = {});
    // The first row of one statement as a record, or nullopt. Throws DatabaseError.
    std::optional<EmployeeRecord> read_first(std::string_view sql,
                                             const std::vector<Value>& values);
    [[noreturn]] void fail_with_engine_error(int code) const;
    // After a delete's statement, while this connection holds the write lock so that nobody
    // else can commit: when the cache may apply the delete to its rows (the only rows changed
    // are those deleted, and the cache's rows are what the store holds), a read left open so
    // that the connection keeps a shared lock past its own commit and the cache sees the store
    // as this delete alone left it; null otherwise.
    Statement lock_for_own_delete(std::int64_t changes_before);

    std::string m_path;
    StoreCache* m_cache = nullptr;
    sqlite3* m_db = nullptr;
    EmployeeRecord m_user_info;
};

} // namespace qm
