#include "gui/dialogs/qt_dialogs.h"

#include "core/system/unique_fd.h"
#include "gui/widgets/line_entry.h"
#include "gui/widgets/style.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::gui {

namespace {

const QString kRecordFilter = QStringLiteral("Binary (*.dat)");

// The chooser's answer: a cancel when it was dismissed, a failure when it was accepted without
// giving a path.
ChooserResult answer_of(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted)
        return ChooserResult::cancelled();
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.front().isEmpty())
        return ChooserResult::failed();
    return ChooserResult::chosen(files.front());
}

// Qt's own choosers keep their state (the folders last visited, the history) in
// QtProject.conf among the user's settings, and write it when they close. It names the folders
// the user works in, so it is kept to the user alone, as the program's own files are: made
// closed before a chooser writes it (Qt keeps a file's mode when it rewrites it), and closed
// again after, whatever stood there.
void keep_chooser_state_private() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (folder.isEmpty())
        return;
    const QByteArray folder_path = QFile::encodeName(folder);
    // A settings folder made here is the user's alone, as the XDG folders should be.
    if (::mkdir(folder_path.constData(), 0700) != 0 && errno != EEXIST)
        return;
    const QByteArray path = folder_path + "/QtProject.conf";
    const UniqueFd file(
        ::open(path.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file)
        ::fchmod(file.get(), 0600);
}

// Runs a chooser made by `make`, its state kept private around it.
ChooserResult run_chooser(const std::function<ChooserResult()>& make_and_run) {
    keep_chooser_state_private();
    ChooserResult result = make_and_run();
    keep_chooser_state_private();
    return result;
}

// A name typed without any extension gets ".dat"; a folder or a name with a dot stays as it is.
QString with_record_suffix(const QString& path) {
    const QFileInfo info(path);
    if (info.fileName().isEmpty() || info.fileName().contains(QLatin1Char('.')) || info.isDir())
        return path;
    return path + QStringLiteral(".dat");
}

} // namespace

void QtDialogs::show_error(QWidget* parent, const QString& title, const QString& text) {
    // The text as it is: a path or a value in it is never read as markup.
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

ChooserResult QtDialogs::save_record_file(QWidget* parent, const QString& start_folder) {
    ChooserResult result = run_chooser([&] {
        QFileDialog dialog(parent, QString(), start_folder, kRecordFilter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("dat"));
        return answer_of(dialog);
    });
    // A platform chooser may ignore the default suffix; the name gets it all the same.
    if (result.kind == ChooserResult::Kind::Chosen)
        result.path = with_record_suffix(result.path);
    return result;
}

ChooserResult QtDialogs::open_record_file(QWidget* parent, const QString& title,
                                          const QString& start_folder) {
    return run_chooser([&] {
        QFileDialog dialog(parent, title, start_folder, kRecordFilter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        return answer_of(dialog);
    });
}

std::optional<AdminCredentials> QtDialogs::ask_admin_credentials(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Quillmere: First Start"));
    dialog.setModal(true);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(
        QStringLiteral("Choose the administrator's password. Sign in as \"admin\" with it."),
        &dialog));
    auto* form = new QFormLayout;
    auto* password = new LineEntry(&dialog);
    auto* again = new LineEntry(&dialog);
    auto* email = new QLineEdit(&dialog);
    show_as_stars(password);
    show_as_stars(again);
    form->addRow(QStringLiteral("Password"), password);
    form->addRow(QStringLiteral("Password again"), again);
    form->addRow(QStringLiteral("Email"), email);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    auto check = [&] {
        ok->setEnabled(!password->text().isEmpty() && password->text() == again->text());
    };
    QObject::connect(password, &QLineEdit::textChanged, &dialog, check);
    QObject::connect(again, &QLineEdit::textChanged, &dialog, check);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    check();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return AdminCredentials{password->text().toStdString(), email->text().toStdString()};
}

} // namespace qm::gui
