/*
 * Opens the database with the context's shared cache, turning a DatabaseError into nullptr; other
 * exceptions reach the caller.
 */
#include "gui/window/app_context.h"

namespace qm::gui {

std::unique_ptr<Database> open_store(const AppContext& context) {
    try {
        return std::make_unique<Database>(context.installation.db_location().toStdString(),
                                          context.store_cache.get());
    } catch (const DatabaseError&) {
        return nullptr;
    }
}

} // namespace qm::gui
