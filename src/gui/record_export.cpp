#include "gui/record_export.h"

#include "core/console.h"
#include "core/record_file.h"
#include "gui/dialogs.h"
#include "gui/main_window.h"
#include "gui/private_save_file.h"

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
    if (!path || !write_records(*path, records)) {
        trace({kFailed});
        return false;
    }
    trace({kWritten});
    return true;
}

} // namespace qm::gui
