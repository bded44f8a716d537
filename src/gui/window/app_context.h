#pragma once

// The context every page shares, and the store objects made from it.

#include "core/store/database.h"
#include "core/store/store_cache.h"
#include "gui/files/installation.h"

#include <QString>

#include <memory>

namespace qm::gui {

class Dialogs;

// What lives for the whole run and every page may use.
struct AppContext {
    Installation installation;
    Dialogs* dialogs = nullptr;
    QString resource_folder;
    // The list page's ordering; survives leaving and re-entering the page.
    bool reverse = false;
    // The last full read of the store, which every store object made here answers from while
    // the store is unchanged.
    std::unique_ptr<StoreCache> store_cache = std::make_unique<StoreCache>();
};

// A fresh store object on the installation's database with the context's cache, or nullptr
// when it cannot be opened (the store has printed its line; the caller abandons what it was
// doing).
std::unique_ptr<Database> open_store(const AppContext& context);

} // namespace qm::gui
