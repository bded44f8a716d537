/*
 * Runs the employee table's statements over one SQLite connection. Each statement goes through
 * prepare, which opens a transaction ahead of one that changes rows; commit ends it, and closing
 * without a commit discards the changes. Reads gather rows into RecordRows and hand them over in
 * turns, and some of them ask the cache first when there is one. Engine failures travel as
 * DatabaseError until an employee operation catches them, traces a message and answers with an
 * empty result or an Outcome. insert, delete_entry and create_admin close the connection at their
 * end, after which prepare refuses further statements.
 */
#include "core/store/database.h"

#include "core/store/store_cache.h"
#include "core/system/private_files.h"
#include "core/trace/console.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <memory>

namespace qm {

namespace {

constexpr std::string_view kMsgConnect = "Something went wrong connecting to database.";
constexpr std::string_view kMsgCursor = "Something went wrong getting cursor";
constexpr std::string_view kMsgClosedDot = "Database closed successfully.";
constexpr std::string_view kMsgClosedNoDot = "Database closed successfully";
constexpr std::string_view kMsgSelectAll =
    "Something went wrong getting all employees from database";

constexpr std::string_view kSelectLogin =
    "SELECT * FROM employees WHERE [employee_name]=? AND [password]=?;";
constexpr std::string_view kSelectOne = "SELECT * FROM employees WHERE [employee_id]=?;";
constexpr std::string_view kSelectAll = "SELECT * FROM employees;";
constexpr std::string_view kSelectAllDesc = "SELECT * FROM employees ORDER BY employee_id DESC;";
constexpr std::string_view kSelectFirst = "SELECT * FROM employees ORDER BY employee_id LIMIT 1;";
constexpr std::string_view kAdminExists = "SELECT 1 FROM employees WHERE [employee_id]=1;";
// The two placeholders are the password and the email, in the order create_admin passes them. OR
// IGNORE passes over a row that would break a uniqueness rule of the table instead of failing.
constexpr std::string_view kInsertAdmin =
    "INSERT OR IGNORE INTO employees ([employee_id], [employee_name], [password], [position], "
    "[ssn], [home_address], [email], [phone_number], [skills]) "
    "VALUES (1, 'admin', ?, 'admin', '00-000-0000', '123 Quillmere', ?, '(123)-456-7891', "
    "'admin\n');";
// The values come from fields_of in the order of kColumns, so the column list must keep that
// order. The same holds for kInsertNamed, which starts at the second column.
constexpr std::string_view kInsertWithId =
    "INSERT OR IGNORE INTO employees ([employee_id], [employee_name], [password], [position], "
    "[ssn], [home_address], [email], [phone_number], [skills]) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?);";
constexpr std::string_view kInsertNamed =
    "INSERT OR IGNORE INTO employees ([employee_name], [password], [position], [ssn], "
    "[home_address], [email], [phone_number], [skills]) VALUES (?, ?, ?, ?, ?, ?, ?, ?);";
// The identifier is the last placeholder here, not the first, so update adds it behind the other
// eight values.
constexpr std::string_view kUpdate =
    "UPDATE employees SET [employee_name]=?, [password]=?, [position]=?, [ssn]=?, "
    "[home_address]=?, [email]=?, [phone_number]=?, [skills]=? WHERE [employee_id]=?;";
constexpr std::string_view kDelete = "DELETE FROM employees WHERE [employee_id]=?;";
// Read and left unfinished, so that the connection keeps its shared lock past its commit.
constexpr std::string_view kHoldLock = "SELECT 1 FROM sqlite_master;";

// Statements that change rows open a transaction; reads and the table's creation do not.
bool is_changing(std::string_view sql) {
    // Only the letters of `sql` are raised, so the words must be given in upper case. Anything
    // ahead of the first word, even a blank, makes the statement count as a read.
    auto starts = [&](std::string_view word) {
        if (sql.size() < word.size())
            return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(sql[i])) != word[i])
                return false;
        return true;
    };
    return starts("INSERT") || starts("UPDATE") || starts("DELETE") || starts("REPLACE");
}

// A result column under the name the program knows it by. SQLite compares names without regard
// to ASCII case, so a table made with [Password] has the password column, and every statement
// here works on it; its rows must then carry the password under the name that hides it.
std::string column_name(const char* name) {
    if (!name)
        return {};
    const std::size_t size = std::strlen(name);
    // The sizes must agree first: sqlite3_strnicmp looks at no more than `size` characters and
    // would take the beginning of a longer name for the whole. A column that matches none keeps
    // the name the table gives it.
    for (const std::string_view known : kColumns)
        if (known.size() == size &&
            sqlite3_strnicmp(known.data(), name, static_cast<int>(size)) == 0)
            return std::string(known);
    return name;
}

// Steps through every row of a statement, handing each to `on_step` with the statement's column
// names; throws DatabaseError when the engine fails.
template <typename OnStep> void step_all(sqlite3* db, sqlite3_stmt* s, OnStep&& on_step) {
    // The names are asked for once, ahead of the first step, and then serve all the rows of the
    // statement.
    std::vector<std::string> columns;
    for (int i = 0; i < sqlite3_column_count(s); ++i)
        columns.push_back(column_name(sqlite3_column_name(s, i)));
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        on_step(s, columns);
    // The loop also ends on a busy or failing store, so by the time this throws, `on_step` may
    // already have received some of the rows.
    if (rc != SQLITE_DONE)
        throw DatabaseError(sqlite3_errmsg(db));
}

// The statement's current row added to `rows` under the given field list.
void add_row(RecordRows& rows, sqlite3_stmt* s, std::uint32_t list, std::int64_t key) {
    // A row's cells stand side by side from `first` on. They are all filled before the row is
    // added over them, and a NULL leaves its cell as made by default.
    const int count = sqlite3_column_count(s);
    const std::size_t first = rows.add_cells(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Each value is taken once and then only read, on this connection's one thread: the
        // engine's value calls cost a third of the column calls for the same answers.
        sqlite3_value* value = sqlite3_column_value(s, i);
        RecordRows::Cell cell;
        switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
            cell = rows.store_integer(static_cast<std::int64_t>(sqlite3_value_int64(value)));
            break;
        case SQLITE_NULL:
            break;
        default: {
            // Text, and whatever else the engine gives as bytes.
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
            // The size is asked for after the text, because sqlite3_value_text may convert the
            // value: a real 1.5 becomes three bytes of text, and it is that text whose length
            // counts.
            const auto size = static_cast<std::size_t>(sqlite3_value_bytes(value));
            cell = rows.store_text(text ? std::string_view(text, size) : std::string_view());
            break;
        }
        }
        rows.cell(first + static_cast<std::size_t>(i)) = cell;
    }
    rows.add_row_over(key, list, first);
}

// A row's key by identifier: its first column's value when that is an integer.
std::int64_t id_key(sqlite3_stmt* s) {
    // Rows whose first column is not an integer all get the key 0, so under such a table the keys
    // do not tell rows apart.
    return sqlite3_column_count(s) > 0 && sqlite3_column_type(s, 0) == SQLITE_INTEGER
               ? static_cast<std::int64_t>(sqlite3_column_int64(s, 0))
               : 0;
}

// The nine column values of a record in column order, from `first` on; nullopt when one lacks.
std::optional<std::vector<Value>> fields_of(const EmployeeRecord& record, std::size_t first) {
    // With `first` at 1 the identifier is left out and need not be in the record. A field that is
    // present but null is passed on as a value; only an absent one gives nullopt.
    std::vector<Value> out;
    out.reserve(kColumns.size() - first);
    for (std::size_t i = first; i < kColumns.size(); ++i) {
        const Value* v = record.find(std::string(kColumns[i]));
        if (!v)
            return std::nullopt;
        out.push_back(*v);
    }
    return out;
}

} // namespace

Database::Database(std::string path, StoreCache* cache) : m_path(std::move(path)), m_cache(cache) {
    // The file holds passwords and SSNs: a new one is made for its owner alone. SQLite gives
    // its journal the same mode. A missing folder is left for the opening to report.
    if (!m_path.empty() && m_path != ":memory:")
        private_files::create_file(m_path);
    // Two attempts are made: the first failure is traced, the second is thrown.
    for (int attempt = 0;; ++attempt) {
        sqlite3* db = nullptr;
        // One thread uses each connection, so the engine's per-call locking is left out.
        int rc = sqlite3_open_v2(m_path.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc == SQLITE_OK) {
            m_db = db;
            break;
        }
        // A failed open normally still yields a handle, which holds the message and has to be
        // closed; it is null when there was no memory for it. The message is copied before the
        // close frees it.
        std::string error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        if (attempt == 1)
            throw DatabaseError(error);
        trace({kMsgConnect, error});
    }
    // The statement handle: every statement of this object runs with the 5-second busy wait.
    for (int attempt = 0;; ++attempt) {
        int rc = sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
        if (rc == SQLITE_OK)
            break;
        std::string error = sqlite3_errmsg(m_db);
        if (attempt == 1) {
            // No destructor runs for an object whose constructor throws, so the connection has to
            // be closed here.
            close();
            throw DatabaseError(error);
        }
        trace({kMsgCursor, error});
    }
}

Database::~Database() {
    close();
}

void Database::close() {
    // Calling this again does nothing, which the destructor relies on after a method that has
    // closed already. sqlite3_close_v2 also accepts a connection with unfinished statements and
    // frees it with the last of them.
    if (m_db) {
        // Closing without a commit discards an open transaction's changes.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void Database::fail_with_engine_error(int code) const {
    // The engine's message is about the latest call on the connection, so this must come before
    // any other call on it.
    throw DatabaseError(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code));
}

void Database::StatementDeleter::operator()(sqlite3_stmt* s) const {
    sqlite3_finalize(s);
}

Database::Statement Database::prepare(std::string_view sql, const std::vector<Value>& values) {
    if (!m_db)
        throw DatabaseError(std::string(kClosedText));
    // Autocommit is on only while no transaction is open. Later changes join the open one, since a
    // BEGIN inside a transaction is an error.
    if (is_changing(sql) && sqlite3_get_autocommit(m_db)) {
        int rc = sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            fail_with_engine_error(rc);
    }
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    // The statement gets its owner before the result is looked at, so that each throw below also
    // finalizes it.
    Statement stmt(raw);
    if (rc != SQLITE_OK)
        fail_with_engine_error(rc);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The engine counts placeholders from 1, so values[0] goes to the first question mark.
        const int index = static_cast<int>(i) + 1;
        // SQLITE_STATIC binds text without a copy: the strings in `values` must stay alive and
        // unchanged until the statement has been stepped for the last time.
        const Value& v = values[i];
        if (const auto* n = std::get_if<std::int64_t>(&v))
            rc = sqlite3_bind_int64(raw, index, *n);
        else if (const auto* s = std::get_if<std::string>(&v))
            rc = sqlite3_bind_text64(raw, index, s->data(), s->size(), SQLITE_STATIC, SQLITE_UTF8);
        else
            rc = sqlite3_bind_null(raw, index);
        if (rc != SQLITE_OK)
            fail_with_engine_error(rc);
    }
    return stmt;
}

void Database::run(std::string_view sql, const std::vector<Value>& values,
                   const StepHandler& on_step) {
    const Statement stmt = prepare(sql, values);
    step_all(m_db, stmt.get(), [&](sqlite3_stmt* s, const std::vector<std::string>& columns) {
        // execute passes an empty handler; rows the statement may give are then stepped through
        // and dropped.
        if (on_step)
            on_step(s, columns);
    });
}

void Database::read(std::string_view sql, const std::vector<Value>& values, RowKeys keys,
                    std::size_t batch_rows, const std::function<void(RecordRows&)>& on_batch,
                    const std::function<void()>& on_first_row) {
    RecordRows batch;
    std::uint32_t list = 0;
    std::int64_t position = 0;
    const Statement stmt = prepare(sql, values);
    step_all(m_db, stmt.get(), [&](sqlite3_stmt* s, const std::vector<std::string>& columns) {
        // `position` counts over the whole read and does not restart with a turn, so this runs
        // once at most, and not at all when there are no rows. Keys by position likewise go on
        // from turn to turn.
        if (position == 0 && on_first_row)
            on_first_row();
        // A turn handed over, or taken, starts with no field list.
        if (batch.field_list_count() == 0)
            list = batch.add_field_list(columns);
        add_row(batch, s, list, keys == RowKeys::Id ? id_key(s) : position);
        ++position;
        // The handler gets the batch itself and may move the rows out of it; clearing it makes it
        // ready for the next turn either way.
        if (batch.size() == batch_rows) {
            on_batch(batch);
            batch.clear();
        }
    });
    // What is left makes a shorter last turn: five rows in turns of two arrive as 2, 2 and 1. A
    // read without rows makes no call, which callers have to allow for.
    if (!batch.empty())
        on_batch(batch);
}

std::optional<EmployeeRecord> Database::read_first(std::string_view sql,
                                                   const std::vector<Value>& values) {
    std::optional<EmployeeRecord> found;
    // Later rows are read and dropped, so a failure of the engine after the first row is still
    // thrown.
    read(sql, values, RowKeys::Id, 1, [&](RecordRows& rows) {
        if (!found)
            found = rows.record(0);
    });
    return found;
}

void Database::execute(std::string_view sql, const std::vector<Value>& values) {
    run(sql, values, {});
}

void Database::commit() {
    if (!m_db)
        throw DatabaseError(std::string(kClosedText));
    // COMMIT without an open transaction is an error in SQLite, so after reads alone there is
    // nothing to do.
    if (sqlite3_get_autocommit(m_db))
        return;
    // A COMMIT refused because the store is busy leaves the transaction open; the close that
    // follows in the callers here then discards its changes.
    int rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail_with_engine_error(rc);
}

void Database::create(const AdminSource& admin) {
    // A failure here ends the work with the connection still open and the administrator row not
    // looked at; after a success create_admin closes the connection.
    try {
        execute(kCreateTableSql);
    } catch (const DatabaseError& e) {
        trace({"Database already exists", e.what()});
        return;
    }
    create_admin(admin);
    trace({"Database created successfully"});
}

void Database::create_admin(const AdminSource& admin) {
    try {
        if (!read_first(kAdminExists, {})) {
            // Only a missing administrator row needs the installation's values.
            std::optional<AdminCredentials> values = admin ? admin() : std::nullopt;
            // Thrown so that the handler below traces it as it does an engine failure, and the
            // connection is closed on this way too.
            if (!values)
                throw DatabaseError("no administrator password is configured");
            execute(kInsertAdmin, {values->password, values->email});
        }
        trace({"Created admin successfully"});
        commit();
    } catch (const DatabaseError& e) {
        trace({"Something went wrong creating admin", e.what()});
    }
    close();
    trace({kMsgClosedDot});
}

std::optional<EmployeeRecord> Database::validate_login(const std::string& name,
                                                       const std::string& password) {
    constexpr std::string_view kFailed =
        "Something went wrong, either username or password is incorrect";
    std::optional<EmployeeRecord> found;
    try {
        found = read_first(kSelectLogin, {name, password});
    } catch (const DatabaseError& e) {
        trace({kFailed, e.what()});
        return std::nullopt;
    }
    if (!found) {
        trace({kFailed});
        return std::nullopt;
    }
    // Set only by a login that succeeds; a failed one leaves the record of an earlier login in
    // place.
    m_user_info = *found;
    return found;
}

std::optional<EmployeeRecord> Database::select(std::int64_t id) {
    std::optional<EmployeeRecord> found;
    try {
        // The cache is asked only while the connection is open; on a closed one read_first throws,
        // and the call fails as any other statement would. When find_record returns true, `found`
        // is taken as it stands, and no statement is run.
        if (!m_db || !m_cache || !m_cache->find_record(m_path, id, found))
            found = read_first(kSelectOne, {id});
    } catch (const DatabaseError& e) {
        trace({"Something went wrong retrieving employee data", e.what()});
        return std::nullopt;
    }
    if (found)
        trace({describe(*found)});
    return found;
}

std::optional<RecordSet> Database::select_all(bool reverse) {
    std::optional<RecordRows> rows = select_all_rows(reverse);
    if (!rows)
        return std::nullopt;
    return rows->to_record_set();
}

std::optional<RecordRows> Database::select_all_rows(bool reverse, RowKeys keys) {
    std::optional<RecordRows> all;
    // One turn for every row, taken whole.
    if (!select_all_rows(reverse, keys, std::numeric_limits<std::size_t>::max(),
                         [&](RecordRows& rows) { all = std::move(rows); }))
        return std::nullopt;
    // An empty table makes no call to the handler above, so `all` is still unset. It becomes an
    // empty set here, which leaves nullopt to mean a failed read.
    if (!all)
        all.emplace();
    return all;
}

bool Database::select_all_rows(bool reverse, RowKeys keys, std::size_t batch_rows,
                               const std::function<void(RecordRows&)>& on_batch) {
    try {
        // The row count is at least 1 when it is compared, so a turn size of 0 would not be met
        // and all rows would come in one turn; it is raised to 1.
        read(reverse ? kSelectAllDesc : kSelectAll, {}, keys, std::max<std::size_t>(batch_rows, 1),
             on_batch);
    } catch (const DatabaseError& e) {
        trace({kMsgSelectAll, e.what()});
        return false;
    }
    return true;
}

std::optional<std::shared_ptr<const RecordRows>>
Database::select_all_kept(bool reverse, const std::function<void()>& on_reading) {
    // The store's state as seen before the read goes to the cache along with the rows. Taken after
    // the read, it could describe a store newer than the rows it is kept with.
    std::optional<StoreState> before;
    if (m_db && m_cache) {
        StoreCache::Found found = m_cache->find_rows(m_path, reverse);
        if (found.rows)
            return found.rows;
        before = found.seen;
    }
    RecordRows all;
    try {
        read(
            reverse ? kSelectAllDesc : kSelectAll, {}, RowKeys::Position,
            std::numeric_limits<std::size_t>::max(),
            [&](RecordRows& rows) { all = std::move(rows); }, on_reading);
    } catch (const DatabaseError& e) {
        trace({kMsgSelectAll, e.what()});
        return std::nullopt;
    }
    // The cache and the caller share this one object, and it is const so that neither can change
    // the rows under the other.
    auto rows = std::make_shared<const RecordRows>(std::move(all));
    if (m_cache)
        m_cache->keep(m_path, before, rows, reverse);
    return rows;
}

std::shared_ptr<const RecordRows> Database::kept_rows(bool reverse) {
    // No statement is run here: null means that the cache gave no rows, or that there is no cache
    // or no open connection.
    if (!m_db || !m_cache)
        return nullptr;
    return m_cache->find_rows(m_path, reverse).rows;
}

std::optional<std::vector<std::string>> Database::first_record_fields() {
    std::vector<std::string> fields;
    try {
        // The names arrive with a row, so an empty table gives an empty list, while nullopt stands
        // for a failure.
        run(kSelectFirst, {},
            [&](sqlite3_stmt*, const std::vector<std::string>& columns) { fields = columns; });
    } catch (const DatabaseError& e) {
        trace({kMsgSelectAll, e.what()});
        return std::nullopt;
    }
    return fields;
}

Outcome Database::insert(const EmployeeRecord& record, const EmployeeRecord& named) {
    const bool with_id = !record.empty();
    Outcome outcome = Outcome::Done;
    // A `record` that is not empty decides alone: if it lacks a field the outcome is MissingField,
    // even when `named` is complete. `named` goes in without an identifier, which is left to the
    // table.
    if (auto values = with_id ? fields_of(record, 0) : fields_of(named, 1)) {
        try {
            execute(with_id ? kInsertWithId : kInsertNamed, *values);
            commit();
            // Reported only once the row is really committed.
            trace({"Inserted into employee database successfully"});
        } catch (const DatabaseError& e) {
            trace({"Something went wrong inserting into employee database", e.what()});
            outcome = Outcome::DatabaseFailed;
        }
    } else {
        outcome = Outcome::MissingField;
    }
    close();
    trace({kMsgClosedDot});
    return outcome;
}

Outcome Database::update(const EmployeeRecord& record) {
    // This is the one return that leaves the connection open; the others come after the close
    // below.
    if (record.empty())
        return Outcome::MissingField;
    trace({"DATRA", describe(record)});
    Outcome outcome = Outcome::Done;
    auto values = fields_of(record, 1);
    const Value* id = record.find(std::string(kColumns[0]));
    if (values && id) {
        values->push_back(*id);
        try {
            execute(kUpdate, *values);
            commit();
            trace({"Updated rows successfully."});
        } catch (const DatabaseError& e) {
            trace({"Something went wrong updating employees in database", e.what()});
            outcome = Outcome::DatabaseFailed;
        }
    } else {
        outcome = Outcome::MissingField;
    }
    close();
    trace({kMsgClosedNoDot});
    return outcome;
}

// Gives a half-read statement whose shared lock outlasts the commit; with a rollback journal, that
// keeps other connections from writing until it is let go. Null means the cache cannot count on
// the delete being the only change. The total count includes rows changed by triggers and the
// other does not: one row deleted and two more changed by a trigger give 3 against 1, hence null.
Database::Statement Database::lock_for_own_delete(std::int64_t changes_before) {
    // Rows changed by triggers or cascades beside the deleted ones are not told apart.
    if (!m_cache || sqlite3_total_changes64(m_db) - changes_before != sqlite3_changes64(m_db) ||
        !m_cache->holds_store(m_path))
        return nullptr;
    sqlite3_stmt* raw = nullptr;
    Statement hold;
    if (sqlite3_prepare_v2(m_db, kHoldLock.data(), static_cast<int>(kHoldLock.size()), &raw,
                           nullptr) == SQLITE_OK)
        hold.reset(raw);
    // Only a step that stopped on a row holds the lock. One that failed or ran to its end holds
    // nothing, so it is dropped.
    if (hold && sqlite3_step(raw) != SQLITE_ROW)
        hold.reset();
    return hold;
}

Outcome Database::delete_entry(std::int64_t id) {
    Outcome outcome = Outcome::Done;
    try {
        // The test for null only keeps a closed connection from being asked for its count; execute
        // then throws for it.
        const std::int64_t changes_before = m_db ? sqlite3_total_changes64(m_db) : 0;
        execute(kDelete, {id});
        // Read before another change can replace the count. An identifier that no row has gives 0
        // and is not a failure.
        const std::int64_t deleted = sqlite3_changes64(m_db);
        // The lock has to be in place before the commit, while the transaction still keeps other
        // writers out; afterwards one of them could get in first.
        Statement hold = lock_for_own_delete(changes_before);
        commit();
        // The cache hears of the delete only after the commit has succeeded, and while the lock is
        // still held. Without the lock it must forget what it keeps, as other changes may have
        // come with this one.
        if (m_cache && hold)
            m_cache->own_delete_committed(m_path, id, deleted);
        else if (m_cache)
            m_cache->forget();
        // Let go before the close, since an unfinished statement would keep the connection alive.
        // If something throws earlier, leaving the try block does the same.
        hold.reset();
        trace({"Successfully removed entry"});
    } catch (const DatabaseError& e) {
        trace({"Database error deleting data", e.what()});
        outcome = Outcome::DatabaseFailed;
    }
    // After a failure this also discards a delete that was not committed.
    close();
    return outcome;
}

} // namespace qm
