#pragma once

// The employee store: one SQLite connection per object over the employees table.

#include "core/employee_record.h"
#include "core/record_rows.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qm {

// A database error; what() is the engine's own text (or the closed-connection text).
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The administrator's values, read from the installation only when the row must be inserted.
struct AdminCredentials {
    std::string password;
    std::string email;
};
using AdminSource = std::function<std::optional<AdminCredentials>()>;

// How a changing operation ended.
enum class Outcome {
    Done,           // the statement ran and was committed
    DatabaseFailed, // the engine failed; the failure line was printed
    MissingField,   // the record lacked a field the operation reads; nothing was written
};

// One row of a read in progress, valid only while the handler that receives it runs. Its
// values are those select_all would put in the row's record.
class RowView {
public:
    std::size_t size() const { return m_columns.size(); }
    const std::string& name(std::size_t column) const { return m_columns[column]; }
    ValueView view(std::size_t column) const;
    // The whole row as select_all returns it.
    EmployeeRecord record() const;
    // The row's values, in column order.
    std::vector<Value> values() const;
    const std::vector<std::string>& columns() const { return m_columns; }
    // The same for every row of one read and different for every read, so that what is worked
    // out from the columns once can serve the whole read.
    std::uint64_t read_id() const { return m_read_id; }

private:
    friend class Database;
    RowView(sqlite3_stmt* statement, const std::vector<std::string>& columns);

    sqlite3_stmt* m_statement;
    const std::vector<std::string>& m_columns;
    std::uint64_t m_read_id;
};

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
    // with the second error when a step fails twice.
    explicit Database(std::string path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs one statement with its positional values bound; the rows are kept as the last
    // result. A changing statement begins a transaction when none is open. Throws DatabaseError.
    void execute(std::string_view sql, const std::vector<Value>& values = {});
    void commit();
    void close();
    bool is_open() const { return m_db != nullptr; }

    // Column names and rows of the last statement run through execute().
    const std::vector<std::string>& column_names() const { return m_columns; }
    const std::vector<std::vector<Value>>& rows() const { return m_rows; }

    void create(const AdminSource& admin);
    void create_admin(const AdminSource& admin);
    std::optional<EmployeeRecord> validate_login(const std::string& name,
                                                 const std::string& password);
    const EmployeeRecord& user_info() const { return m_user_info; }

    std::optional<EmployeeRecord> select(std::int64_t id);
    std::optional<RecordSet> select_all(bool reverse = false);
    // The same read, handing each row to `on_row` as the engine steps to it instead of
    // collecting records; false after select_all's failure line.
    bool select_all_rows(bool reverse, const std::function<void(const RowView&)>& on_row);
    // The field names of the first stored row in identifier order; empty for an empty table.
    std::optional<std::vector<std::string>> first_record_fields();
    // With a non-empty record: inserts its nine fields, identifier included. Otherwise inserts
    // the eight named values of `named` and lets the table assign the identifier.
    Outcome insert(const EmployeeRecord& record, const EmployeeRecord& named = {});
    Outcome update(const EmployeeRecord& record);
    Outcome delete_entry(std::int64_t id);

private:
    using RowHandler = std::function<void(const RowView&)>;
    void run(std::string_view sql, const std::vector<Value>& values, const RowHandler& on_row);
    [[noreturn]] void fail_with_engine_error(int code) const;

    std::string m_path;
    sqlite3* m_db = nullptr;
    bool m_cursor = false;
    std::vector<std::string> m_columns;
    std::vector<std::vector<Value>> m_rows;
    EmployeeRecord m_user_info;
};

// Builds an EmployeeRecord from column names and a row's values, in column order.
EmployeeRecord make_record(const std::vector<std::string>& columns, std::vector<Value>&& values);

} // namespace qm
