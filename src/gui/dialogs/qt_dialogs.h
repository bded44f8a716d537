#pragma once

// The blocking dialogs as a person meets them: Qt's message box and file choosers, and the
// program's own first-start prompt.

#include "gui/dialogs/dialogs.h"

namespace qm::gui {

// The real dialogs, shown with Qt's standard widgets.
class QtDialogs : public Dialogs {
public:
    void show_error(QWidget* parent, const QString& title, const QString& text) override;
    ChooserResult save_record_file(QWidget* parent, const QString& start_folder) override;
    ChooserResult open_record_file(QWidget* parent, const QString& title,
                                   const QString& start_folder) override;
    std::optional<AdminCredentials> ask_admin_credentials(QWidget* parent) override;
};

} // namespace qm::gui
