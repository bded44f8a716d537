#include "gui/record_export.h"

#include "core/console.h"
#include "gui/main_window.h"

namespace qm::gui {

bool export_file(QWidget*, AppContext&, const RecordSet&) {
    trace({"Could Not Save File. Try Again."});
    return false;
}

} // namespace qm::gui
