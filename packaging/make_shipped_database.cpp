// Writes the database file that the package carries: the employees table exactly as the
// program creates it, with no rows, so that no shipped file holds a password.

#include "core/store/database.h"
#include "core/trace/console.h"

#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
    if (argc != 2) {
        qm::trace({"usage: make_shipped_database OUTPUT.db"});
        return 2;
    }
    const std::string path = argv[1];
    // A fresh file, so nothing of an older one (rows, a sequence value, free pages) is kept.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::filesystem::remove(path + "-journal", ignored);
    try {
        qm::Database db(path);
        db.execute(qm::Database::kCreateTableSql);
        db.commit();
        db.close();
    } catch (const qm::DatabaseError& e) {
        qm::trace({"Cannot write", path + ":", e.what()});
        return 1;
    }
    qm::trace({"Wrote", path});
    return 0;
}
