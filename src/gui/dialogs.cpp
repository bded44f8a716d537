/*
 * Asks the user through blocking Qt dialogs and turns the outcome into plain values. Each function
 * runs its dialog to the end before returning, so callers get a finished answer: a chosen path or
 * a cancel from the file choosers, credentials or nothing from the first-start prompt. The dialogs
 * live on the stack, and their child widgets go with them.
 */
#include "gui/dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm::gui {

namespace {
const QString kRecordFilter = QStringLiteral("Binary (*.dat)");
}

void QtDialogs::show_error(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text, QMessageBox::Ok);
}

ChooserResult QtDialogs::save_record_file(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(kRecordFilter);
    // A name typed without an extension gets ".dat", as users of a "Binary (*.dat)" type expect.
    dialog.setDefaultSuffix(QStringLiteral("dat"));
    // An accepted dialog without a selected file counts as a cancel too, so front() is never
    // called on an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return ChooserResult::cancelled();
    return ChooserResult::chosen(dialog.selectedFiles().front());
}

ChooserResult QtDialogs::open_record_file(QWidget* parent, const QString& title,
                                          const QString& start_folder) {
    QFileDialog dialog(parent, title, start_folder, kRecordFilter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return ChooserResult::cancelled();
    return ChooserResult::chosen(dialog.selectedFiles().front());
}

std::optional<AdminCredentials> QtDialogs::ask_admin_credentials(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Quillmere: First Start"));
    dialog.setModal(true);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(
        QStringLiteral("Choose the administrator's password. Sign in as \"admin\" with it."),
        &dialog));
    // Made without a parent; addLayout below hands it to the dialog's layout.
    auto* form = new QFormLayout;
    auto* password = new QLineEdit(&dialog);
    auto* again = new QLineEdit(&dialog);
    auto* email = new QLineEdit(&dialog);
    password->setEchoMode(QLineEdit::Password);
    again->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Password"), password);
    form->addRow(QStringLiteral("Password again"), again);
    form->addRow(QStringLiteral("Email"), email);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    // Two empty entries are equal, so equality alone would not do: "abc" with "ab" keeps OK
    // disabled, and so does a blank pair. The captured locals stay valid because the dialog runs
    // inside this function.
    auto check = [&] {
        ok->setEnabled(!password->text().isEmpty() && password->text() == again->text());
    };
    QObject::connect(password, &QLineEdit::textChanged, &dialog, check);
    QObject::connect(again, &QLineEdit::textChanged, &dialog, check);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // No textChanged signal has come yet, so without this call OK would start enabled over empty
    // passwords.
    check();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The e-mail address is not checked and may be empty.
    return AdminCredentials{password->text().toStdString(), email->text().toStdString()};
}

} // namespace qm::gui
