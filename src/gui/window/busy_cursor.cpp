/*
 * Pushes a cursor onto Qt's override stack and pops it on destruction, so instances nest.
 */
#include "gui/window/busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace qm::gui {

BusyCursor::BusyCursor(Qt::CursorShape shape) {
    QGuiApplication::setOverrideCursor(QCursor(shape));
}

BusyCursor::~BusyCursor() {
    QGuiApplication::restoreOverrideCursor();
}

} // namespace qm::gui
