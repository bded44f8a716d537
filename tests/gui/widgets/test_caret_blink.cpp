// The cursor of an input holding a long value, left alone while it blinks: the blinks draw
// the text no more, the cursor looks as the toolkit's own, and what the screen shows after
// each change is what the toolkit paints.

#include "support/gui_harness.h"

#include "gui/widgets/caret_blink.h"
#include "gui/widgets/line_entry.h"
#include "gui/widgets/text_box.h"

#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <climits>
#include <memory>

using namespace qm;
using namespace qm::gui;

namespace {

// About one character in ten outside ASCII, in words (on lines of about sixty characters, with
// `lines`) or in one run without a space.
QString long_text(qsizetype length, bool words, bool lines = false) {
    static const char16_t kOther[] = u"äöüßéçñøłžΩλЖд";
    QString text;
    text.reserve(length);
    for (qsizetype i = 0; text.size() < length; ++i) {
        if (words && i % 7 == 6)
            text += lines && i % 63 == 62 ? u'\n' : u' ';
        else
            text += i % 10 == 3 ? QChar(kOther[i % 14]) : QChar(char16_t(u'a' + i % 26));
    }
    return text;
}

// One input in a window of its own, focused: "employee_name" (a line entry) or "skills" (a
// text box); the paint events that reach the surface its text is painted on are counted.
class Input : public QObject {
public:
    explicit Input(const QString& kind) {
        auto* layout = new QVBoxLayout(&window);
        if (kind == "employee_name") {
            m_entry = new LineEntry(&window);
            widget = m_entry;
            surface = m_entry;
        } else {
            m_box = new TextBox(&window);
            widget = m_box;
            surface = m_box->viewport();
        }
        layout->addWidget(widget);
        surface->installEventFilter(this);
        window.resize(700, 300);
        window.show();
        window.activateWindow();
        active = QTest::qWaitForWindowActive(&window);
        widget->setFocus();
    }

    CaretBlink& blink() const { return m_entry ? m_entry->caret_blink() : m_box->caret_blink(); }
    void set_text(const QString& text) {
        if (m_entry)
            m_entry->setText(text);
        else
            m_box->set_content(text);
        // As after a paste or a move to the end, the text is scrolled to the cursor.
        if (m_box)
            QTest::keyClick(m_box, Qt::Key_End, Qt::ControlModifier);
    }
    // The surface as it paints itself now, in one format (the alpha of an RGB32 picture's
    // pixels is undefined).
    QImage picture() const {
        return surface->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }
    // What the screen shows of the surface, as the last paints left it.
    QImage on_screen() const {
        const QPoint at = surface->mapTo(&window, QPoint(0, 0));
        return window.screen()
            ->grabWindow(window.winId(), at.x(), at.y(), surface->width(), surface->height())
            .toImage()
            .convertToFormat(QImage::Format_ARGB32);
    }
    // Twenty thousand characters, then the first blinks: the input is shown as it stays.
    bool blinking_on_a_long_text(bool lines) {
        set_text(long_text(20000, true, lines));
        return QTest::qWaitFor([this] { return blink().blinks_from_picture() >= 2; }, 10000);
    }
    // The focus taken away and given back: the cursor shows from the start of its blink.
    void refocus() {
        widget->clearFocus();
        widget->setFocus();
    }

    QWidget window;
    QWidget* widget = nullptr;
    QWidget* surface = nullptr;
    int paints = 0;
    bool active = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }

private:
    LineEntry* m_entry = nullptr;
    TextBox* m_box = nullptr;
};

// The bounding rectangle of the pixels in which two pictures of one size differ.
QRect difference(const QImage& a, const QImage& b) {
    QRect changed;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    return changed;
}

} // namespace

class TestCaretBlink : public QObject {
    Q_OBJECT

private slots:
    void blinks_draw_the_text_no_more_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("words");
        for (const char* kind : {"employee_name", "skills"})
            for (bool words : {true, false})
                QTest::addRow("%s, %s", kind, words ? "words" : "one run")
                    << QString(kind) << words;
    }
    // A million characters in the focused input, left alone: after the first picture, every
    // paint of the surface is a blink drawn from it, the toolkit's and the program's alike,
    // and the toolkit paints the text no more.
    void blinks_draw_the_text_no_more() {
        QFETCH(QString, kind);
        QFETCH(bool, words);
        Input input(kind);
        QVERIFY(input.active);
        input.set_text(long_text(1000000, words, kind == "skills"));
        CaretBlink& blink = input.blink();
        QVERIFY(blink.drawing());
        QTRY_VERIFY_WITH_TIMEOUT(blink.pictures_taken() >= 1 && blink.blinks_from_picture() >= 1,
                                 30000);
        const int paints = input.paints;
        const int served = blink.blinks_from_picture();
        const int pictures = blink.pictures_taken();
        // Three seconds of blinks, each half of them twice (the toolkit's and the program's).
        QTRY_VERIFY_WITH_TIMEOUT(blink.blinks_from_picture() >= served + 8, 30000);
        QCOMPARE(input.paints - paints, blink.blinks_from_picture() - served);
        QCOMPARE(blink.pictures_taken(), pictures);
    }

    void the_cursor_looks_as_the_toolkits_data() {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"employee_name", "skills"})
            QTest::newRow(kind) << QString(kind);
    }
    // The program's cursor stands where the toolkit's would and is drawn as it would be; it
    // blinks: the shown and hidden halves differ in the cursor's rectangle and nowhere else.
    void the_cursor_looks_as_the_toolkits() {
        QFETCH(QString, kind);
        Input input(kind);
        QVERIFY(input.active);
        QVERIFY(input.blinking_on_a_long_text(kind == "skills"));
        CaretBlink& blink = input.blink();

        blink.set_long_from(LLONG_MAX);
        QVERIFY(!blink.drawing());
        input.refocus();
        const QImage toolkit = input.picture();
        blink.set_long_from(CaretBlink::kLongText);
        QVERIFY(blink.drawing());
        input.refocus();
        QVERIFY(blink.caret_on());
        const QImage shown = input.picture();
        QCOMPARE(shown, toolkit);

        QTRY_VERIFY_WITH_TIMEOUT(!blink.caret_on(), 10000);
        const QImage hidden = input.picture();
        QCOMPARE(difference(shown, hidden), blink.caret());
    }

    void the_screen_shows_what_the_toolkit_paints_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("change"); // a key typed, or "scroll"
        for (const char* kind : {"employee_name", "skills"})
            for (const char* change : {"x", "left", "shift+left", "home", "scroll"})
                if (QString(change) != "scroll" || QString(kind) == "skills")
                    QTest::addRow("%s, %s", kind, change) << QString(kind) << QString(change);
    }
    // After a change, a blink or two later, the screen holds what the toolkit itself paints
    // for the input as it now is, in both halves of the blink: no picture of what was before
    // is left on it.
    void the_screen_shows_what_the_toolkit_paints() {
        QFETCH(QString, kind);
        QFETCH(QString, change);
        Input input(kind);
        QVERIFY(input.active);
        QVERIFY(input.blinking_on_a_long_text(kind == "skills"));
        CaretBlink& blink = input.blink();

        if (change == "scroll") {
            // The cursor on the sixth line, then the text scrolled by two lines under it.
            QTest::keyClick(input.widget, Qt::Key_Home, Qt::ControlModifier);
            for (int i = 0; i < 5; ++i)
                QTest::keyClick(input.widget, Qt::Key_Down);
            const int served = blink.blinks_from_picture();
            QTRY_VERIFY_WITH_TIMEOUT(blink.blinks_from_picture() >= served + 2, 10000);
            input.widget->findChild<QScrollBar*>()->setValue(2);
        } else if (change == "left")
            QTest::keyClick(input.widget, Qt::Key_Left);
        else if (change == "shift+left")
            QTest::keyClick(input.widget, Qt::Key_Left, Qt::ShiftModifier);
        else if (change == "home")
            QTest::keyClick(input.widget, Qt::Key_Home);
        else
            QTest::keyClicks(input.widget, change);
        for (bool on : {false, true}) {
            const int served = blink.blinks_from_picture();
            QTRY_VERIFY_WITH_TIMEOUT(blink.caret_on() == on && blink.blinks_from_picture() > served,
                                     10000);
            const QImage screen = input.on_screen();
            QCOMPARE(screen, input.picture());
        }
    }
};

QM_GUI_TEST_MAIN(TestCaretBlink)
#include "test_caret_blink.moc"
