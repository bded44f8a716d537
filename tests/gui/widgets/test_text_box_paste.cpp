// Pasting from another program's clipboard on a real X server: an owner that answers one
// request and then goes (as xclip -loops 1, clipboard managers and remote desktops do), into
// every input of the Add Data form and of the detail dialog. A paste pastes, exactly.

#include "support/gui_harness.h"
#include "support/list_page_fixtures.h"
#include "support/x_server.h"

#include "gui/dialogs/record_dialog.h"
#include "gui/pages/add_data_page.h"
#include "gui/widgets/employee_inputs.h"
#include "gui/widgets/line_entry.h"
#include "gui/widgets/phone_field.h"
#include "gui/widgets/ssn_field.h"
#include "gui/widgets/text_box.h"

#include <QProcess>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include <signal.h>
#include <sys/prctl.h>

using namespace qm;
using namespace qm::gui;
using qm::test::Harness;

namespace {

qm::test::XServer* x_server = nullptr;

// The CLIPBOARD selection's owner, asked of the X server over a connection of the test's own,
// so that the question is no request to the owner.
class SelectionWatch {
public:
    SelectionWatch() : m_connection(xcb_connect(nullptr, nullptr)) {
        static constexpr char kName[] = "CLIPBOARD";
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(m_connection.get(),
                                  xcb_intern_atom(m_connection.get(), 0, sizeof kName - 1, kName),
                                  nullptr),
            &std::free);
        m_clipboard = atom ? atom->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    xcb_window_t owner() const {
        std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
            xcb_get_selection_owner_reply(m_connection.get(),
                                          xcb_get_selection_owner(m_connection.get(), m_clipboard),
                                          nullptr),
            &std::free);
        return reply ? reply->owner : xcb_window_t{XCB_NONE};
    }

private:
    struct Disconnect {
        void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
    };
    std::unique_ptr<xcb_connection_t, Disconnect> m_connection;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
};

// xclip offering `text` on the clipboard for one request, then ending.
class OneShotOwner {
public:
    explicit OneShotOwner(const QString& text) {
        const xcb_window_t before = m_watch.owner();
        // It ends with the test, however the test ends.
        m_xclip.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_xclip.start(QStringLiteral("xclip"),
                      {"-selection", "clipboard", "-loops", "1", "-quiet"});
        if (!m_xclip.waitForStarted())
            return;
        m_xclip.write(text.toUtf8());
        m_xclip.closeWriteChannel();
        // It owns the clipboard once the server names a new owner.
        QTRY_VERIFY_WITH_TIMEOUT(m_watch.owner() != XCB_NONE && m_watch.owner() != before, 30000);
        m_ready = true;
    }
    ~OneShotOwner() {
        if (m_xclip.state() != QProcess::NotRunning) {
            m_xclip.kill();
            m_xclip.waitForFinished();
        }
    }
    OneShotOwner(const OneShotOwner&) = delete;
    OneShotOwner& operator=(const OneShotOwner&) = delete;

    bool ready() const { return m_ready; }
    // Whether it answered its one request and ended.
    bool answered() { return m_xclip.waitForFinished(30000) && m_xclip.exitCode() == 0; }

private:
    SelectionWatch m_watch;
    QProcess m_xclip;
    bool m_ready = false;
};

// The form's input for a field name.
QWidget* input_for(const EmployeeInputs& in, const QString& field) {
    const std::pair<const char*, QWidget*> inputs[] = {{"employee_name", in.name},
                                                       {"ssn", in.ssn},
                                                       {"phone_number", in.phone},
                                                       {"skills", in.skills}};
    for (const auto& [name, widget] : inputs)
        if (field == name)
            return widget;
    return nullptr;
}

QString content_of(QWidget* input) {
    if (auto* box = qobject_cast<TextBox*>(input))
        return box->content();
    return static_cast<LineEntry*>(input)->text();
}

} // namespace

class TestTextBoxPaste : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!x_server->running())
            QSKIP(x_server->failure().c_str());
        if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
            QSKIP("xclip is not installed (Debian package xclip)");
    }

    void one_shot_owner_pastes_exactly_data() {
        QTest::addColumn<bool>("dialog"); // the detail dialog, else the Add Data page
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("pasted");
        const std::pair<const char*, const char*> values[] = {
            {"ssn", "12-345-6789"},
            {"phone_number", "(123) 456-7890"},
            {"skills", "L\u00f6ten\nSchwei\u00dfen \u2713"},
            {"employee_name", "Zo\u00eb \u00c5ngstr\u00f6m"}};
        for (bool dialog : {false, true})
            for (const auto& [field, text] : values)
                QTest::addRow("%s, %s", dialog ? "dialog" : "Add Data", field)
                    << dialog << QString(field) << QString::fromUtf8(text);
    }
    // Each paste has an owner of its own; one that goes after its answer used to end the
    // program in most pastes, so a few in a row leave no chance for the fault to hide.
    void one_shot_owner_pastes_exactly() {
        QFETCH(bool, dialog);
        QFETCH(QString, field);
        QFETCH(QString, pasted);
        Harness h;
        h.start();
        QWidget* input = nullptr;
        if (dialog) {
            const EmployeeRecord record = test::list::well_formed(700, "Ann");
            test::list::store(h, record);
            RecordSet records;
            records.set(0, record);
            input = input_for(Query::open(h.window(), records)->inputs(), field);
        } else {
            h.sign_in_as_admin();
            QTest::mouseClick(h.button("Add Data"), Qt::LeftButton);
            AddData* page = h.page<AddData>();
            QVERIFY(page);
            input = input_for(page->inputs(), field);
        }
        QVERIFY(input);
        input->setFocus();
        for (int paste = 0; paste < 5; ++paste) {
            // Each paste's text ends in its own digit, so that none is the one before it.
            QString text = pasted;
            text.back() = QChar(u'0' + paste);
            OneShotOwner owner(text);
            QVERIFY2(owner.ready(), "xclip did not take the clipboard");
            QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
            QVERIFY2(owner.answered(), "the paste did not ask the owner for its text");
            QCOMPARE(content_of(input), text);
        }
    }
};

int main(int argc, char** argv) {
    qm::test::XServer server;
    x_server = &server;
    qm::gui::Application app(argc, argv);
    TestTextBoxPaste tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "test_text_box_paste.moc"
