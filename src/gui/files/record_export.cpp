#include "gui/files/record_export.h"

#include "core/console.h"
#include "core/record_file.h"
#include "core/utf8.h"
#include "gui/dialogs/dialogs.h"
#include "gui/files/private_save_file.h"
#include "gui/shell/main_window.h"

#include <QSaveFile>

#include <optional>
#include <stdexcept>
#include <string>

namespace qm::gui {

namespace {

constexpr std::string_view kWritten = "Exported file successfully";
constexpr std::string_view kFailed = "Could Not Save File. Try Again.";

// The path named in the save chooser, or nothing when it was cancelled or failed.
std::optional<QString> save_location(QWidget* parent, AppContext& context) {
    const ChooserResult answer = context.dialogs->save_record_file(parent);
    if (answer.kind != ChooserResult::Kind::Chosen || answer.path.isEmpty())
        return std::nullopt;
    return answer.path;
}

// A record file's texts are UTF-8, and its reader refuses a whole file for one text that is not.
// A stored value that is other bytes (a text column holding them, or a blob) would be lost or
// changed in any other form, so such an export fails, naming the first employee and field.
bool texts_are_utf8(const RecordSet& records) {
    for (const auto& [key, record] : records)
        for (const auto& [field, value] : record) {
            const auto* text = std::get_if<std::string>(&value);
            if (is_valid_utf8(field) && (!text || is_valid_utf8(*text)))
                continue;
            const Value* id = record.find(std::string(kColumns[0]));
            const std::string who = id && is_integer(*id)
                                        ? "employee " + std::to_string(std::get<std::int64_t>(*id))
                                        : "the employee in row " + std::to_string(key);
            trace({"Cannot export " + who + ":", "its", field, "is not UTF-8 text"});
            return false;
        }
    return true;
}

// Writes beside the target and renames over it only once every byte is on disk, so a failure
// on the way leaves a file that was there before exactly as it was. Unbuffered, so that a short
// write (a full disk, a size limit) is seen here: a buffered flush would drop the rest unreported.
bool write_records(const QString& path, const RecordSet& records) {
    std::string bytes;
    try {
        bytes = record_file::encode(records);
    } catch (const std::length_error&) {
        // A text too long for the stream's lengths: nothing can be written.
        return false;
    }
    QSaveFile file(path);
    if (!open_private(file, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const auto size = static_cast<qint64>(bytes.size());
    qint64 done = 0;
    while (done < size) {
        const qint64 n = file.write(bytes.data() + done, size - done);
        if (n <= 0)
            break;
        done += n;
    }
    if (done != size) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

bool export_file(QWidget* parent, AppContext& context, const RecordSet& records) {
    const std::optional<QString> path = save_location(parent, context);
    if (!path || !texts_are_utf8(records) || !write_records(*path, records)) {
        trace({kFailed});
        return false;
    }
    trace({kWritten});
    return true;
}

} // namespace qm::gui
