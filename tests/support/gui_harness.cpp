#include "support/gui_harness.h"

#include "gui/login_page.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>

namespace qm::test {

void RecordingDialogs::show_error(QWidget*, const QString& title, const QString& text) {
    errors.push_back({title, text});
}

gui::ChooserResult RecordingDialogs::save_record_file(QWidget*) {
    if (save_answers.empty())
        return gui::ChooserResult::cancelled();
    auto answer = save_answers.front();
    save_answers.pop_front();
    return answer;
}

gui::ChooserResult RecordingDialogs::open_record_file(QWidget*, const QString& title,
                                                      const QString& start_folder) {
    open_titles.push_back(title);
    open_folders.push_back(start_folder);
    if (open_answers.empty())
        return gui::ChooserResult::cancelled();
    auto answer = open_answers.front();
    open_answers.pop_front();
    return answer;
}

std::optional<AdminCredentials> RecordingDialogs::ask_admin_credentials(QWidget*) {
    ++admin_asked;
    return admin_answer;
}

TempStore::TempStore() {
    QDir(m_dir.path()).mkpath(QStringLiteral("database"));
    m_db_path = m_dir.filePath(QStringLiteral("database/database.db"));
}

Harness::Harness(std::optional<AdminCredentials> admin)
    : m_context{gui::Installation::fixed(m_store.db_path(), std::move(admin)), &m_dialogs,
                QString::fromLocal8Bit(qgetenv("QM_BUILD_DIR")) + QStringLiteral("/src"), false},
      m_window(std::make_unique<gui::MainWindow>(m_context)) {}

Harness::~Harness() {
    m_window.reset();
    flush();
}

void Harness::start() {
    gui::App app(*m_window);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void Harness::sign_in_as_admin() {
    auto* login = page<gui::Login>();
    QVERIFY(login);
    login->user_name_entry()->setText(QStringLiteral("admin"));
    login->password_entry()->setText(QString::fromStdString(kAdmin.password));
    QTest::mouseClick(login->login_button(), Qt::LeftButton);
    flush();
}

void Harness::flush() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QAbstractButton* Harness::button(const QString& text) {
    flush();
    for (auto* b : m_window->findChildren<QAbstractButton*>())
        if (b->text() == text && b->isVisible())
            return b;
    return nullptr;
}

} // namespace qm::test
