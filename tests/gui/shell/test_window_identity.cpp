// The program names itself to the desktop: its desktop file name, and the icon that the main
// window and the detail dialog carry, rendered from packaging/quillmere.svg at build time.

#include "support/gui_harness.h"
#include "support/list_page_fixtures.h"

#include "gui/dialogs/record_dialog.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>

using namespace qm;
using namespace qm::gui;
using qm::test::Harness;

// Checks the desktop file name, and then, for each icon size, starts the program, opens a
// read-only detail dialog and compares the icon of both windows with the picture in the build
// folder, pixel by pixel.
class TestWindowIdentity : public QObject {
    Q_OBJECT

private slots:
    void desktop_file_name() { QCOMPARE(QGuiApplication::desktopFileName(), QString("org.quillmere.quillmere")); }

    void windows_carry_the_program_icon_data() {
        QTest::addColumn<int>("size");
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            QTest::addRow("%dx%d", size, size) << size;
    }
    void windows_carry_the_program_icon() {
        QFETCH(int, size);
        Harness h;
        h.start();
        RecordSet records;
        records.set(0, test::list::well_formed(704, "Ida Icon"));
        Query* dialog = Query::open(h.window(), records, Query::Mode::ReadOnly);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));

        // Both %1 marks take the size, so 16 gives "/icons/16x16/quillmere.png". Without
        // QM_BUILD_DIR the path starts at "/icons", and the null check below reports it.
        const QString built = QString::fromLocal8Bit(qgetenv("QM_BUILD_DIR")) +
                              QString("/icons/%1x%1/quillmere.png").arg(size);
        const QImage expected(built);
        QVERIFY2(!expected.isNull(), qPrintable(built));
        QCOMPARE(expected.size(), QSize(size, size));
        for (QWidget* window :
             {static_cast<QWidget*>(&h.window()), static_cast<QWidget*>(dialog)}) {
            const QIcon icon = window->windowIcon();
            // The size itself must be in the icon, because QIcon would otherwise scale a larger
            // picture down without complaint.
            QVERIFY(icon.availableSizes().contains(QSize(size, size)));
            // The ratio 1.0 keeps the picture at size by size pixels whatever the screen's
            // scaling.
            const QImage shown = icon.pixmap(QSize(size, size), 1.0).toImage();
            QVERIFY(!shown.isNull());
            // Both pictures are brought to one format, as a loaded PNG and a pixmap may store
            // equal pixels differently.
            QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                     expected.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        }
    }
};

QM_GUI_TEST_MAIN(TestWindowIdentity)
#include "test_window_identity.moc"
