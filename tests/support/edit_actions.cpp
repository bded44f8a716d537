#include "support/edit_actions.h"

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTimer>
#include <QtTest>

namespace qm::test {

namespace {

// The widget that takes the pointer's events: a text box's viewport, or the field itself.
QWidget* surface_of(QWidget* field) {
    if (auto* area = qobject_cast<QAbstractScrollArea*>(field))
        return area->viewport();
    return field;
}

void give_focus(QWidget* field, Qt::FocusReason reason) {
    QWidget* window = field->window();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    field->setFocus(reason);
    QTRY_VERIFY(field->hasFocus());
}

bool is_empty(const QWidget* field) {
    if (const auto* box = qobject_cast<const QPlainTextEdit*>(field))
        return box->document()->isEmpty();
    if (const auto* entry = qobject_cast<const QLineEdit*>(field))
        return entry->text().isEmpty();
    return true;
}

QPoint at_centre(const QWidget* widget) {
    return widget->rect().center();
}

QString plain(QString text) {
    text = text.section(QLatin1Char('\t'), 0, 0);
    text.remove(QLatin1Char('&'));
    return text;
}

} // namespace

void use_context_menu(QWidget* field, const QString& action) {
    // The right button gives the field the focus, in a window that has the activation.
    give_focus(field, Qt::MouseFocusReason);
    bool chosen = false;
    // The menu is answered once it is up.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction* item : menu->actions()) {
            if (plain(item->text()) != action)
                continue;
            QVERIFY2(item->isEnabled(), qPrintable(action));
            item->trigger();
            menu->close();
            chosen = true;
            return;
        }
        menu->close();
    });
    QWidget* surface = surface_of(field);
    QWidget* window = surface->window();
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {},
                      surface->mapTo(window, at_centre(surface)));
    QVERIFY2(chosen, qPrintable("no menu action " + action));
    // On a desktop the window keeps the activation while its menu is up, and the field has
    // the focus back once the menu closes; the offscreen platform leaves both with no one.
    give_focus(field, Qt::PopupFocusReason);
}

void drop_text(QWidget* field, const QString& text) {
    QWidget* surface = surface_of(field);
    const QPoint end(surface->width() - 2, surface->height() - 2);
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &move);
    QDropEvent drop(QPointF(end), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &drop);
    QVERIFY(drop.isAccepted());
}

void change_without_a_key(QWidget* field, const QString& change) {
    if (change == "clear") {
        use_context_menu(field, "Select All");
        use_context_menu(field, "Delete");
    } else if (change.startsWith("replace:")) {
        QGuiApplication::clipboard()->setText(change.mid(8));
        // An empty field offers no Select All.
        if (!is_empty(field))
            use_context_menu(field, "Select All");
        use_context_menu(field, "Paste");
    } else if (change.startsWith("drop:")) {
        drop_text(field, change.mid(5));
    } else {
        QFAIL(qPrintable("unknown change " + change));
    }
}

} // namespace qm::test
