// The list page's search: the rows it highlights, what Export then holds, and how clicks,
// Control and the pointer act on the highlight.

#include "support/gui_harness.h"
#include "support/key_typing.h"
#include "support/list_page_fixtures.h"

#include "core/search/search.h"
#include "gui/pages/query_page.h"
#include "gui/widgets/employee_list_view.h"
#include "gui/widgets/highlight_selection.h"
#include "gui/widgets/record_table_model.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>

using namespace qm;
using namespace qm::gui;
using namespace qm::test::list;
using qm::test::Harness;

namespace {

// The rows drawn selected: those the user selected and those a search highlighted.
QList<int> selected_rows(QueryData* page) {
    QList<int> rows;
    for (int row : page->tree()->highlight()->shown_rows())
        rows << row;
    return rows;
}

bool contains_manager(const EmployeeRecord& record) {
    for (std::string_view field : kSearchableFields)
        if (QString::fromStdString(*field_text(record, field)).toLower().contains("manager"))
            return true;
    return false;
}

// The save chooser as the user meets it: Qt's own file dialog, modal over the window, into
// which a path is typed and Return pressed as the window system delivers a key. The dialog
// closes on the press; the main window then gets the activation back, and the release comes
// after, wherever the focus is.
class ReturnInChooser : public test::RecordingDialogs {
public:
    QString path;

    gui::ChooserResult save_record_file(QWidget* parent, const QString&) override {
        QFileDialog chooser(parent, QString(), QFileInfo(path).absolutePath(),
                            QStringLiteral("Binary (*.dat)"));
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        chooser.setAcceptMode(QFileDialog::AcceptSave);
        QTimer::singleShot(0, &chooser, [this, &chooser] {
            auto* name = chooser.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(path);
            QTest::keyPress(chooser.windowHandle(), Qt::Key_Return);
        });
        const bool accepted = chooser.exec() == QDialog::Accepted;
        parent->window()->activateWindow();
        if (!accepted || chooser.selectedFiles().isEmpty())
            return gui::ChooserResult::cancelled();
        return gui::ChooserResult::chosen(chooser.selectedFiles().front());
    }
};

} // namespace

class TestQuerySearch : public QObject {
    Q_OBJECT
    SeededStore m_seeded;

private slots:
    void initTestCase() { QVERIFY(m_seeded.seed()); }

    // The highlight is one list of rows, not a selection range of Qt's for each run of them.
    void search_highlights_without_a_range_per_row() {
        Harness h;
        auto* page = open_page(h, m_seeded);
        QVERIFY(page);
        choose_field(page, "employee_id");
        type_search(page, "5");
        QList<int> expected;
        for (int id = 1; id <= 502; ++id)
            if (QString::number(id).contains('5'))
                expected << id - 1;
        QCOMPARE(selected_rows(page), expected);
        QVERIFY(page->tree()->selectionModel()->selection().isEmpty());
        QCOMPARE(page->export_button()->text(),
                 QString("Export All %1 Highlighted").arg(expected.size()));

        // The export refers to the table's own rows.
        QCOMPARE(page->export_rows()->table, page->model()->rows());
        const RecordSet highlighted = *page->export_records();
        QCOMPARE(highlighted.size(), static_cast<std::size_t>(expected.size()));
        int i = 0;
        for (const auto& [position, record] : highlighted) {
            QCOMPARE(position, expected[i++]);
            QVERIFY(record == *stored(h, position + 1));
        }
    }

    // After each search of a sequence, each replacing the highlight before it, the rows drawn
    // selected are the positions a search of a fresh read of the store gives, which are the
    // page's search results; Export holds those rows' records, and the view paints exactly
    // them in the selection's colour. A click, Control on a highlighted row and the pointer
    // leaving act on the highlight as on a selection.
    void highlight_shows_the_search_results_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("all fields, then narrower, then wider")
            << QStringList{"type:ma", "type:man", "type:mANAGer", "type:er"};
        QTest::newRow("identifier digits, one and two")
            << QStringList{"field:employee_id", "type:5", "type:50", "type:1", "type:502"};
        QTest::newRow("a name, one letter, nothing, again")
            << QStringList{"field:employee_name", "type:jo", "type:J", "type:#%#", "type:an"};
        QTest::newRow("Control on a highlighted row takes it out")
            << QStringList{"field:employee_id", "type:5", "ctrl:4", "ctrl:49"};
        QTest::newRow("a click replaces the highlight") << QStringList{"type:er", "click:7"};
        QTest::newRow("the pointer leaving clears it") << QStringList{"type:er", "leave"};
        QTest::newRow("Reverse clears it") << QStringList{"type:er", "reverse", "type:ma"};
    }
    void highlight_shows_the_search_results() {
        QFETCH(QStringList, steps);
        Harness h;
        auto* page = open_page(h, m_seeded);
        QVERIFY(page);
        // A row's colour where it shows no text: of a selected row, and of a plain one. (The
        // style shades a selection a little differently while the table has the focus.)
        auto background = [&](const QImage& image, int row) {
            const QRect rect = page->tree()->visualRect(page->model()->index(row, 0));
            return QColor(image.pixel(rect.right() - 10, rect.center().y()));
        };
        click_row(page->tree(), 0);
        const QColor selected = background(page->tree()->viewport()->grab().toImage(), 0);
        page->unfocus_tree();
        const QColor plain = background(page->tree()->viewport()->grab().toImage(), 0);
        auto distance = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                   std::abs(a.blue() - b.blue());
        };
        QVERIFY(distance(selected, plain) > 100);

        std::optional<std::string> field;
        QList<int> expected;
        for (const QString& step : steps) {
            if (step.startsWith("field:")) {
                choose_field(page, step.mid(6));
                field = step.mid(6).toStdString();
                continue;
            }
            if (step.startsWith("type:")) {
                type_search(page, step.mid(5));
                // The rows of a fresh read that the search matches.
                TraceCapture quiet;
                const RecordRows fresh =
                    *open_store(h.context())
                         ->select_all_rows(h.context().reverse, RowKeys::Position);
                std::optional<std::string_view> by;
                if (field)
                    by = *field;
                expected.clear();
                for (std::size_t row : qm::search(fresh, by, step.mid(5).toStdString()))
                    expected << int(row);
                QList<int> results;
                for (std::size_t row : page->search_results())
                    results << int(row);
                QCOMPARE(results, expected);
                if (!expected.isEmpty()) {
                    const RecordSet exported = *page->export_records();
                    QCOMPARE(exported.size(), std::size_t(expected.size()));
                    for (std::size_t i = 0; i < exported.size(); ++i) {
                        QCOMPARE(exported.at_index(i).first, std::int64_t(expected[int(i)]));
                        QVERIFY(exported.at_index(i).second ==
                                fresh.record(std::size_t(expected[int(i)])));
                    }
                }
            } else if (step.startsWith("ctrl:")) {
                const int row = step.mid(5).toInt();
                QVERIFY(expected.contains(row));
                const QModelIndex index = page->model()->index(row, 0);
                page->tree()->scrollTo(index);
                QTest::mouseClick(page->tree()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                                  page->tree()->visualRect(index).center());
                expected.removeOne(row);
            } else if (step.startsWith("click:")) {
                click_row(page->tree(), step.mid(6).toInt());
                expected = {step.mid(6).toInt()};
            } else {
                act(h, page, step);
                expected.clear();
            }
            h.flush();
            QCOMPARE(selected_rows(page), expected);
            // What is on screen: the rows drawn in the selection's colour.
            const QImage image = page->tree()->viewport()->grab().toImage();
            const int first = page->tree()->indexAt(QPoint(1, 1)).row();
            for (int row = first; row >= 0 && row < first + 20 && row < page->model()->rowCount();
                 ++row) {
                const QColor shown = background(image, row);
                QVERIFY2((distance(shown, selected) < distance(shown, plain)) ==
                             expected.contains(row),
                         qPrintable(QString("%1: row %2").arg(step).arg(row)));
            }
        }
    }

    void a_release_searches_after_the_entrys_own_press_data() {
        QTest::addColumn<QString>("text");    // set without a search before the keys
        QTest::addColumn<QList<int>>("keys"); // pressed (+key) or released (-key), in order
        QTest::addColumn<bool>("searched");
        QTest::newRow("a key typed") << "jo~" << QList<int>{Qt::Key_X, -Qt::Key_X} << true;
        QTest::newRow("a release whose press went elsewhere")
            << "jox" << QList<int>{-Qt::Key_Return} << false;
        // As X reports it: the key's release reads as the unshifted key once Shift is up.
        QTest::newRow("Shift let go before the key")
            << "jo" << QList<int>{Qt::Key_Shift, Qt::Key_Exclam, -Qt::Key_Shift, -Qt::Key_1}
            << true;
    }
    // After a search for "jo", keys reach the entry: a release searches when a press of the
    // entry's own is held, whatever the release's key reads; the text then highlights nothing.
    void a_release_searches_after_the_entrys_own_press() {
        QFETCH(QString, text);
        QFETCH(QList<int>, keys);
        QFETCH(bool, searched);
        Harness h;
        auto* page = open_page(h);
        QVERIFY(page);
        h.window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&h.window()));
        page->search_entry()->setFocus();
        type_search(page, "jo");
        const QList<int> found = selected_rows(page);
        QVERIFY(!found.isEmpty());
        page->search_entry()->setText(text);
        for (int key : keys) {
            const auto code = static_cast<Qt::Key>(std::abs(key));
            const QString typed = code == Qt::Key_X ? "x" : code == Qt::Key_Exclam ? "!" : "";
            QKeyEvent event(key > 0 ? QEvent::KeyPress : QEvent::KeyRelease, code, Qt::NoModifier,
                            key > 0 ? typed : QString());
            QApplication::sendEvent(page->search_entry(), &event);
        }
        QCOMPARE(selected_rows(page), searched ? QList<int>{} : found);
    }

    // Search "jo", press "Export All N Highlighted", type a path in the chooser and press
    // Return: the file is written and Export goes; the Return's release, which reaches the
    // search entry, runs no search that would show Export again.
    void return_in_the_save_chooser_runs_no_search() {
        Harness h;
        ReturnInChooser chooser;
        QTemporaryDir folder;
        chooser.path = QDir(folder.path()).filePath("found.dat");
        h.context().dialogs = &chooser;
        auto* page = open_page(h);
        QVERIFY(page);
        h.window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&h.window()));
        page->search_entry()->setFocus();
        for (QChar c : QStringLiteral("jo"))
            QTest::keyClick(h.window().windowHandle(), c.toLatin1());
        const QList<int> found = selected_rows(page);
        QVERIFY(found.size() >= 2);
        QCOMPARE(page->export_button()->text(),
                 QString("Export All %1 Highlighted").arg(found.size()));

        TraceCapture trace;
        QTest::mouseClick(page->export_button(), Qt::LeftButton);
        QVERIFY(lines_of(trace).contains("Exported file successfully"));
        QVERIFY(QFileInfo(chooser.path).size() > 0);
        QVERIFY(page->export_button()->isHidden());
        QVERIFY(QTest::qWaitForWindowActive(&h.window()));
        QCOMPARE(QApplication::focusWidget(), page->search_entry());

        QTest::keyRelease(h.window().windowHandle(), Qt::Key_Return);
        QVERIFY(page->export_button()->isHidden());
        QCOMPARE(selected_rows(page), found);
        // A key pressed and released in the entry still runs the search.
        QTest::keyClick(h.window().windowHandle(), Qt::Key_End);
        QVERIFY(page->export_button()->isVisible());
        QCOMPARE(selected_rows(page), found);
    }

    void all_field_search_and_a_click_after_it() {
        Harness h;
        auto* page = open_page(h, m_seeded);
        QVERIFY(page);
        type_search(page, "mANAGer");
        const QList<int> rows = selected_rows(page);
        QVERIFY(rows.size() >= 2);
        for (int row = 0; row < page->model()->rowCount(); ++row)
            QCOMPARE(rows.contains(row), contains_manager(*stored(h, id_at(page, row))));
        QCOMPARE(page->export_button()->text(),
                 QString("Export All %1 Highlighted").arg(rows.size()));

        click_row(page->tree(), 3);
        QVERIFY(page->search_entry()->text().isEmpty());
        QCOMPARE(selected_rows(page), QList<int>{3});
        QCOMPARE(page->export_button()->text(), QString("Export Selected"));
    }

    // Greek typed in capitals finds the word with its final sigma, as typed into the entry;
    // so does the same word typed in small letters; an accent still tells words apart.
    void a_final_sigma_in_capitals_finds_the_small_one() {
        Harness h;
        h.start();
        store(h, well_formed(901, "οδος ερμου"));
        store(h, well_formed(902, "ΟΔΟΣ ΑΘΗΝΑΣ"));
        auto* page = sign_in_and_open_page(h);
        QVERIFY(page);
        const int small = row_of_id(page, 901);
        const int capitals = row_of_id(page, 902);
        const std::pair<QString, QList<int>> cases[] = {
            {QStringLiteral("ΟΔΟΣ"), {small, capitals}},
            {QStringLiteral("οδος"), {small, capitals}},
            {QStringLiteral("αθηνας"), {capitals}},
            {QStringLiteral("Οδός"), {}},
        };
        for (const auto& [typed, expected] : cases) {
            page->search_entry()->clear();
            test::type_keys(page->search_entry(), typed);
            QCOMPARE(page->search_entry()->text(), typed);
            QCOMPARE(selected_rows(page), expected);
        }
    }
};

QM_GUI_TEST_MAIN(TestQuerySearch)
#include "test_query_search.moc"
