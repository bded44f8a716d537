#pragma once

// The GUI tests' harness: dialogs that tests answer, and a main window built the way the program
// builds it, on a real database file in a temporary folder.

#include "core/trace/console.h"
#include "gui/dialogs/dialogs.h"
#include "gui/shell/app.h"
#include "gui/shell/application.h"
#include "gui/window/main_window.h"
#include "support/core/store_fixtures.h"

#include <QAbstractButton>
#include <QtTest>

#include <deque>
#include <memory>
#include <vector>

namespace qm::test {

// Records every error box and answers choosers from queues (a cancel when a queue is empty).
// Each box and chooser really opens, as a modal window over its parent, and is dismissed once
// it is up; then the answer is given. So the pages meet what a real dialog does to them: the
// Leave, the deactivation and the focus change it brings.
class RecordingDialogs : public gui::Dialogs {
public:
    struct Box {
        QString title;
        QString text;
    };
    std::vector<Box> errors;
    std::deque<gui::ChooserResult> save_answers;
    std::deque<gui::ChooserResult> open_answers;
    std::vector<QString> save_folders;
    std::vector<QString> open_titles;
    std::vector<QString> open_folders;
    std::optional<AdminCredentials> admin_answer;
    int admin_asked = 0;

    void show_error(QWidget*, const QString& title, const QString& text) override;
    gui::ChooserResult save_record_file(QWidget*, const QString& start_folder) override;
    gui::ChooserResult open_record_file(QWidget*, const QString& title,
                                        const QString& start_folder) override;
    std::optional<AdminCredentials> ask_admin_credentials(QWidget*) override;
};

// The modal windows shown while it lives, by class name ("QFileDialog", "qm::gui::Query").
class ModalWindows : public QObject {
public:
    ModalWindows();
    ~ModalWindows() override;
    QStringList shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The program's main window on a temporary database, built as at start-up.
class Harness {
public:
    explicit Harness(std::optional<AdminCredentials> admin = kAdmin);
    ~Harness();

    // Runs App (login page, window settings) and shows the window.
    void start();
    // Signs in through the login page's button with the configured administrator password.
    void sign_in_as_admin();

    gui::MainWindow& window() { return *m_window; }
    gui::AppContext& context() { return m_context; }
    RecordingDialogs& dialogs() { return m_dialogs; }
    TempStore& store() { return m_store; }

    // Destroys the widgets of the pages that were cleared away.
    static void flush();

    // The current page of the given type (nullptr when the window shows another page).
    template <typename P> P* page() {
        flush();
        return m_window->findChild<P*>(QString(), Qt::FindDirectChildrenOnly);
    }
    // Starts the program, signs in and presses that button of the home menu; the page it opens
    // (nullptr when it is another).
    template <typename P> P* open_from_home(const QString& home_button) {
        start();
        sign_in_as_admin();
        if (QAbstractButton* b = button(home_button))
            QTest::mouseClick(b, Qt::LeftButton);
        return page<P>();
    }
    // The visible button of the main window with that text, or nullptr.
    QAbstractButton* button(const QString& text);
    // Whether a visible label of the main window shows exactly that text.
    bool shows_label(const QString& text);

private:
    TempStore m_store;
    RecordingDialogs m_dialogs;
    gui::AppContext m_context;
    std::unique_ptr<gui::MainWindow> m_window;
};

// The offscreen platform with one screen of the size QM_TEST_SCREEN names ("640x480"), else
// one that holds the main window's own size with room to spare.
void use_offscreen_screen();

// Test main: the program's own application object on the offscreen platform.
#define QM_GUI_TEST_MAIN(TestClass)                                                                \
    int main(int argc, char** argv) {                                                              \
        qm::test::use_offscreen_screen();                                                          \
        qm::gui::Application app(argc, argv);                                                      \
        TestClass tc;                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

} // namespace qm::test
