// The list and import pages under real modal windows (the choosers, the detail dialog, the
// progress dialog) with the pointer inside the page's frame: a window opening over the page is
// not the pointer leaving it, so the buttons, their actions and the selection stay.

#include "support/gui_harness.h"
#include "support/list_page_fixtures.h"
#include "support/record_fixtures.h"

#include "core/codec/record_file.h"
#include "gui/pages/home_page.h"
#include "gui/pages/import_data_page.h"
#include "gui/pages/query_page.h"
#include "gui/pages/record_dialog.h"
#include "gui/widgets/employee_list_view.h"
#include "gui/widgets/highlight_selection.h"
#include "gui/widgets/preview_view.h"
#include "gui/widgets/record_table_model.h"
#include "support/core/record_set_file.h"

#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFrame>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

using namespace qm;
using namespace qm::gui;
using qm::test::Harness;

namespace {

// The pointer moved to `at` in `widget`, through the window system as a mouse does.
void place_pointer(QWidget* widget, QPoint at) {
    QCursor::setPos(widget->mapToGlobal(at));
    Harness::flush();
}

// The pointer moved onto `at` in `widget`, then a click (or a double click) there, delivered
// to the window as the platform delivers it.
void click(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers = {}, bool twice = false) {
    place_pointer(widget, at);
    QWindow* window = widget->window()->windowHandle();
    const QPoint in_window = widget->mapTo(widget->window(), at);
    if (twice)
        QTest::mouseDClick(window, Qt::LeftButton, modifiers, in_window);
    else
        QTest::mouseClick(window, Qt::LeftButton, modifiers, in_window);
    Harness::flush();
}

void press(QPushButton* button) {
    click(button, button->rect().center());
}

QPoint row_point(QTreeView* view, int row) {
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    return view->visualRect(index).center();
}

void click_row(QTreeView* view, int row, Qt::KeyboardModifiers modifiers = {}) {
    click(view->viewport(), row_point(view, row), modifiers);
}

// An empty list holds no storage, as the table's empty lists do: Qt compares two lists of
// numbers with memcmp, which the sanitizer rejects for an empty list with storage and one
// without.
template <typename T> QList<T> settled(QList<T> list) {
    if (list.isEmpty())
        return {};
    return list;
}

// The rows drawn selected; on the list page a search's highlighted rows among them.
QList<int> selected_rows(QTreeView* view) {
    QList<int> rows;
    if (auto* highlight = qobject_cast<HighlightSelection*>(view->selectionModel()))
        for (int row : highlight->shown_rows())
            rows << row;
    else
        for (const QModelIndex& index : view->selectionModel()->selectedRows())
            rows << index.row();
    std::sort(rows.begin(), rows.end());
    return settled(rows);
}

QList<qint64> ids_of(const RecordSet& records) {
    QList<qint64> ids;
    for (const auto& entry : records)
        ids << std::get<std::int64_t>(*entry.second.find("employee_id"));
    return settled(ids);
}

QList<qint64> ids_in_file(const QString& path) {
    return ids_of(record_file::read_file(QFile::encodeName(path).toStdString())
                      .records.value_or(RecordSet{}));
}

QList<qint64> id_range(qint64 first, qint64 last) {
    QList<qint64> ids;
    for (qint64 id = first; id <= last; ++id)
        ids << id;
    return ids;
}

// The stored identifiers that hold "50": the search below highlights their rows.
const QList<qint64> kFifties{50, 150, 250, 350, 450, 500, 501, 502};

QList<int> rows_of(const QList<qint64>& ids) {
    QList<int> rows;
    for (qint64 id : ids)
        rows << static_cast<int>(id - 1);
    return rows;
}

// One page of the program, driven step by step with the pointer inside the page's frame; the
// list page on a copy of the seeded store.
class Session {
public:
    Session(const QString& page, const test::list::SeededStore& seeded) : m_list(page == "list") {
        if (m_list) {
            m_query = test::list::open_page(m_harness, seeded);
        } else {
            m_harness.start();
            m_harness.sign_in_as_admin();
            QTest::mouseClick(m_harness.page<Home>()->import_button(), Qt::LeftButton);
            m_import = m_harness.page<ImportData>();
        }
    }

    bool ready() const { return m_list ? m_query != nullptr : m_import != nullptr; }
    QTreeView* table() const {
        return m_list ? static_cast<QTreeView*>(m_query->tree()) : m_import->preview();
    }
    QPushButton* button() const {
        return m_list ? m_query->export_button() : m_import->save_button();
    }
    QPushButton* delete_button() const { return m_list ? m_query->delete_button() : nullptr; }
    Harness& harness() { return m_harness; }

    void run(const QString& step) {
        const QStringList words = step.split(' ');
        const QString& verb = words[0];
        const int n = words.size() > 1 ? words[1].toInt() : 0;
        auto& dialogs = m_harness.dialogs();
        if (verb == "click") {
            click_row(table(), n);
        } else if (verb == "ctrl") {
            click_row(table(), n, Qt::ControlModifier);
        } else if (verb == "shift") {
            click_row(table(), n, Qt::ShiftModifier);
        } else if (verb == "double") {
            click(table()->viewport(), row_point(table(), n), {}, true);
        } else if (verb == "close") {
            // The detail dialog closed with its window's own control; the main window is active
            // again afterwards.
            QDialog* dialog = m_list ? static_cast<QDialog*>(m_query->dialog())
                                     : static_cast<QDialog*>(m_import->dialog());
            QVERIFY(dialog);
            dialog->close();
            QVERIFY(QTest::qWaitForWindowActive(&m_harness.window()));
            Harness::flush();
        } else if (verb == "search") {
            QComboBox* menu = m_query->search_field_menu();
            menu->setCurrentIndex(menu->findText("employee_id"));
            QTest::keyClicks(m_query->search_entry(), words[1]);
        } else if (verb == "export") {
            if (words[1] == "write")
                dialogs.save_answers.push_back(ChooserResult::chosen(path("written.dat")));
            else
                dialogs.save_answers.push_back(ChooserResult::cancelled());
            press(button());
        } else if (verb == "file") {
            QVERIFY(test::write_record_file(path("rows.dat"), numbered(n)));
            dialogs.open_answers.push_back(ChooserResult::chosen(path("rows.dat")));
            press(m_import->select_file_button());
        } else if (verb == "choose") {
            if (words[1] == "cancel")
                dialogs.open_answers.push_back(ChooserResult::cancelled());
            else
                dialogs.open_answers.push_back(ChooserResult::chosen(path("rows.dat")));
            press(m_import->select_file_button());
        } else if (verb == "save") {
            save_cancelled_at(n);
        } else if (verb == "leave") {
            // Onto the header bar, outside the page's frame.
            place_pointer(&m_harness.window(), QPoint(5, 5));
        } else {
            QFAIL(qPrintable("unknown step " + step));
        }
    }

    // Presses the button as it stands now: the identifiers it writes (list page) or stores
    // (import page, the administrator left out).
    QList<qint64> press_button() {
        if (m_list) {
            m_harness.dialogs().save_answers.push_back(ChooserResult::chosen(path("pressed.dat")));
            press(button());
            return ids_in_file(path("pressed.dat"));
        }
        press(button());
        return stored_ids();
    }

    QList<qint64> stored_ids() {
        QList<qint64> ids = test::stored_ids(m_harness);
        ids.removeOne(1);
        return settled(ids);
    }
    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

private:
    // Identifiers 1001, 1002, ... under keys 0, 1, ...
    static RecordSet numbered(int n) {
        RecordSet records;
        for (int i = 0; i < n; ++i)
            records.set(i, test::employee(1001 + i));
        return records;
    }

    // Presses Save and cancels its progress dialog once it has counted `at` records.
    void save_cancelled_at(int at) {
        QTimer watcher;
        watcher.setInterval(0);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            auto* progress = m_harness.window().findChild<QProgressDialog*>();
            if (progress && progress->isVisible() && progress->value() >= at)
                progress->cancel();
        });
        watcher.start();
        press(button());
        watcher.stop();
    }

    Harness m_harness;
    QTemporaryDir m_dir;
    bool m_list;
    QueryData* m_query = nullptr;
    ImportData* m_import = nullptr;
};

} // namespace

class TestModalWindows : public QObject {
    Q_OBJECT
    test::list::SeededStore m_seeded;

private slots:
    void initTestCase() { QVERIFY(m_seeded.seed()); }

    void pages_keep_their_state_under_modal_windows_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("windows");  // the modal windows that really opened
        QTest::addColumn<QString>("text");         // the button's text afterwards
        QTest::addColumn<bool>("shown");           // whether it is shown
        QTest::addColumn<QList<qint64>>("action"); // what pressing it then writes or stores
        QTest::addColumn<QString>("delete_state"); // "shown", "hidden"; "" on the import page
        QTest::addColumn<QList<int>>("selection"); // the table's selected rows afterwards
        const QString chooser = "QFileDialog";
        const QString dialog = "qm::gui::Query";

        QTest::newRow("list: Export Selected, chooser cancelled")
            << "list" << QStringList{"click 3", "export cancel"} << QStringList{chooser}
            << "Export Selected" << true << QList<qint64>{4} << "shown" << QList<int>{3};
        QTest::newRow("list: Export All 8 Highlighted, chooser cancelled")
            << "list" << QStringList{"search 50", "export cancel"} << QStringList{chooser}
            << "Export All 8 Highlighted" << true << kFifties << "shown" << rows_of(kFifties);
        // The button is gone after a written export; the file holds the selected row.
        QTest::newRow("list: Export Selected written")
            << "list" << QStringList{"click 3", "export write"} << QStringList{chooser}
            << "Export Selected" << false << QList<qint64>{4} << "shown" << QList<int>{3};
        // Closing the dialog activates the main window, whose refill hides "Delete".
        QTest::newRow("list: the detail dialog opened and closed")
            << "list" << QStringList{"double 3", "close"} << QStringList{dialog}
            << "Export Selected" << true << QList<qint64>{4} << "hidden" << QList<int>{};
        QTest::newRow("list: the pointer really leaves")
            << "list" << QStringList{"click 3", "leave"} << QStringList{} << "Export All" << true
            << id_range(1, 502) << "hidden" << QList<int>{};

        // Cancelling the chooser empties the preview; the button stays as it was and, with
        // no file, saves nothing.
        QTest::newRow("import: highlighted rows, Select File cancelled")
            << "import" << QStringList{"file 8", "click 0", "ctrl 2", "ctrl 4", "choose cancel"}
            << QStringList{chooser, chooser} << "Save Highlighted Rows (3)" << true
            << QList<qint64>{} << "" << QList<int>{};
        // Loading the file again leaves the button as it was; nothing is highlighted now.
        QTest::newRow("import: highlighted rows, the file chosen again")
            << "import" << QStringList{"file 8", "click 0", "ctrl 2", "ctrl 4", "choose again"}
            << QStringList{chooser, chooser} << "Save Highlighted Rows (3)" << true
            << QList<qint64>{} << "" << QList<int>{};
        // The first 100 of rows 1 to 399 are saved before Cancel; pressing again saves the
        // rest of them, never row 0.
        QList<int> rows_1_to_399;
        for (int row = 1; row <= 399; ++row)
            rows_1_to_399 << row;
        QTest::newRow("import: highlighted save, its progress dialog cancelled")
            << "import" << QStringList{"file 400", "click 1", "shift 399", "save 100"}
            << QStringList{chooser, "QProgressDialog"} << "Save Highlighted Rows (399)" << true
            << id_range(1002, 1400) << "" << rows_1_to_399;
        QTest::newRow("import: the read-only dialog opened and closed")
            << "import" << QStringList{"file 8", "double 1", "close"}
            << QStringList{chooser, dialog} << "Save Highlighted Row" << true << QList<qint64>{1002}
            << "" << QList<int>{1};
        QTest::newRow("import: the pointer really leaves")
            << "import" << QStringList{"file 8", "click 0", "ctrl 2", "leave"}
            << QStringList{chooser} << "Save All" << true << id_range(1001, 1008) << ""
            << QList<int>{};
    }
    void pages_keep_their_state_under_modal_windows() {
        QFETCH(QString, page);
        QFETCH(QStringList, steps);
        QFETCH(bool, shown);
        QFETCH(QString, delete_state);
        Session session(page, m_seeded);
        QVERIFY(session.ready());
        // The pointer rests inside the page's frame, over the table, from the start.
        place_pointer(session.table()->viewport(), QPoint(40, 40));

        test::ModalWindows windows;
        for (const QString& step : steps) {
            session.run(step);
            if (QTest::currentTestFailed())
                return;
        }
        QTEST(windows.shown, "windows");
        QTEST(session.button()->text(), "text");
        QCOMPARE(session.button()->isVisible(), shown);
        QTEST(selected_rows(session.table()), "selection");
        if (!delete_state.isEmpty())
            QCOMPARE(session.delete_button()->isVisible(), delete_state == "shown");
        if (shown)
            QTEST(session.press_button(), "action");
        else
            QTEST(ids_in_file(session.path("written.dat")), "action");
    }
};

QM_GUI_TEST_MAIN(TestModalWindows)
#include "test_modal_windows.moc"
