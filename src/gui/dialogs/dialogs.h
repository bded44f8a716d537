#pragma once

// The blocking dialogs (error boxes, file choosers, the first-start prompt) behind one
// interface, so that tests answer them instead of a person.

#include "core/store/admin_credentials.h"
#include "gui/dialogs/chooser_result.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace qm::gui {

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A modal error box with an error icon and one OK button.
    virtual void show_error(QWidget* parent, const QString& title, const QString& text) = 0;

    // The save chooser for record files ("Binary", "*.dat"), starting in `start_folder`.
    virtual ChooserResult save_record_file(QWidget* parent, const QString& start_folder) = 0;

    // The open chooser for record files, titled and starting where the caller says.
    virtual ChooserResult open_record_file(QWidget* parent, const QString& title,
                                           const QString& start_folder) = 0;

    // Asks for the administrator's initial password (twice) and e-mail address.
    virtual std::optional<AdminCredentials> ask_admin_credentials(QWidget* parent) = 0;
};

// The error boxes of `dialogs` as a callable (a form's fields show theirs through one); the
// dialogs must outlive it.
inline std::function<void(QWidget*, const QString&, const QString&)> error_boxes(Dialogs& dialogs) {
    return [&dialogs](QWidget* parent, const QString& title, const QString& text) {
        dialogs.show_error(parent, title, text);
    };
}

} // namespace qm::gui
