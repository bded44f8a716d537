#include "gui/files/record_export.h"

#include "core/codec/record_file.h"
#include "core/text/utf8.h"
#include "core/trace/console.h"
#include "gui/dialogs/dialogs.h"
#include "gui/files/user_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <string>

namespace qm::gui {

namespace {

constexpr std::string_view kWritten = "Exported file successfully";
constexpr std::string_view kFailed = "Could Not Save File. Try Again.";

// The path named in the save chooser, or nothing when it was cancelled or failed. The chooser
// starts where the user last exported to, else in the home folder.
std::optional<QString> save_location(QWidget* parent, Dialogs& dialogs) {
    QString start = user_state::last_export_folder();
    if (start.isEmpty())
        start = QDir::homePath();
    const ChooserResult answer = dialogs.save_record_file(parent, start);
    if (answer.kind != ChooserResult::Kind::Chosen || answer.path.isEmpty())
        return std::nullopt;
    return answer.path;
}

// A record file's texts are UTF-8, and its reader refuses a whole file for one text that is not.
// A stored value that is other bytes (a text column holding them, or a blob) would be lost or
// changed in any other form, so such an export fails, naming the first employee and field.
bool texts_are_utf8(const RowSubset& rows) {
    const RecordRows& table = *rows.table;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::size_t row = rows.row(i);
        const RecordRows::FieldList& names = table.fields(row);
        for (std::size_t f = 0; f < names.size(); ++f) {
            const RecordRows::Cell cell = table.cell_of(row, f);
            if (is_valid_utf8(names[f]) && (!cell.is_text() || is_valid_utf8(table.text(cell))))
                continue;
            const std::size_t id_field = table.find_field(row, kColumns[0]);
            const ValueView id = id_field == kNoIndex ? ValueView{} : table.value(row, id_field);
            const std::string who = std::holds_alternative<std::int64_t>(id)
                                        ? "employee " + std::to_string(std::get<std::int64_t>(id))
                                        : "the employee in row " + std::to_string(table.key(row));
            trace({"Cannot export " + who + ":", "its", names[f], "is not UTF-8 text"});
            return false;
        }
    }
    return true;
}

bool write_rows(const QString& path, const RowSubset& rows) {
    const std::string file = QFile::encodeName(path).toStdString();
    if (rows.rows)
        return record_file::write_rows(file, *rows.table, *rows.rows, nullptr);
    return record_file::write_rows(file, *rows.table, nullptr);
}

} // namespace

bool export_file(QWidget* parent, Dialogs& dialogs, const RowSubset& rows) {
    const std::optional<QString> path = save_location(parent, dialogs);
    if (!path || !texts_are_utf8(rows) || !write_rows(*path, rows)) {
        trace({kFailed});
        return false;
    }
    // Only a choice that wrote the file is remembered.
    user_state::remember_export_folder(QFileInfo(*path).absolutePath());
    trace({kWritten});
    return true;
}

} // namespace qm::gui
