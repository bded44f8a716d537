#include "gui/shell/main_window.h"

#include "gui/shell/window_bindings.h"

#include <QAccessibleWidget>
#include <QCursor>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace qm::gui {

bool pointer_left(const QWidget* area) {
    return !area->rect().contains(area->mapFromGlobal(QCursor::pos()));
}

QSize size_within(QSize wanted, QSize available, QMargins frame) {
    return wanted.boundedTo(available.shrunkBy(frame)).expandedTo(QSize(1, 1));
}

std::optional<bool> control_tab_direction(const QKeyEvent* event) {
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (!tab || !(event->modifiers() & Qt::ControlModifier))
        return std::nullopt;
    return !(event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier));
}

namespace {

// The main window is the program's frame to a screen reader, as a dialog is a dialog: Qt gives
// a plain top-level widget the role of a filler.
QAccessibleInterface* main_window_accessible(const QString& class_name, QObject* object) {
    if (class_name != QLatin1String(MainWindow::staticMetaObject.className()) ||
        !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

} // namespace

MainWindow::MainWindow(AppContext& context) : m_context(context) {
    static const bool factory_installed = [] {
        QAccessible::installFactory(&main_window_accessible);
        return true;
    }();
    (void)factory_installed;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The window keeps the size the user gave it: no page raises its minimum size (which would
    // grow it, or take a maximized window out of that state). The surface is never smaller than
    // its page's layout needs; what does not fit the window is scrolled to.
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // Only the pages' own inputs take the focus; the surface scrolls to the focused one.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_surface = new QWidget;
    auto* grid = new QGridLayout(m_surface);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    m_scroll->setWidget(m_surface);
    // The window's own colour shows through wherever no page widget covers the surface.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_surface->setAutoFillBackground(false);
    outer->addWidget(m_scroll);
    WindowBindings::of(this);
}

QGridLayout* MainWindow::grid() const {
    return static_cast<QGridLayout*>(m_surface->layout());
}

void MainWindow::ask_for_size(QSize wanted) {
    m_wanted = wanted;
    m_frame_pending = true;
    fit_into_screen();
}

void MainWindow::fit_into_screen() {
    const QScreen* shown_on = screen();
    if (!shown_on || !m_wanted.isValid())
        return;
    const QRect available = shown_on->availableGeometry();
    const QRect outside = frameGeometry();
    const QRect inside = geometry();
    QMargins frame(inside.left() - outside.left(), inside.top() - outside.top(),
                   outside.right() - inside.right(), outside.bottom() - inside.bottom());
    // Under a fractional scale the toolkit rounds the frame and the screen to whole logical
    // pixels, each by up to half a pixel: one more on each side keeps the window on the screen.
    const qreal ratio = shown_on->devicePixelRatio();
    if (ratio != std::floor(ratio))
        frame += QMargins(1, 1, 1, 1);
    const QSize size = size_within(m_wanted, available.size(), frame);
    if (size != this->size())
        resize(size);
    // Placed where the whole window, frame included, lies on the free area.
    if (isVisible() && !available.contains(frameGeometry()))
        move(available.topLeft());
}

bool MainWindow::event(QEvent* event) {
    const bool result = QWidget::event(event);
    // The frame's size is known once the window manager has framed the window, which moves it.
    if (m_frame_pending && isVisible() &&
        (event->type() == QEvent::Show || event->type() == QEvent::Move) &&
        frameGeometry() != geometry()) {
        m_frame_pending = false;
        fit_into_screen();
    }
    return result;
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (const std::optional<bool> next = control_tab_direction(event)) {
        focusNextPrevChild(*next);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MainWindow::unbind_page_handlers() {
    auto& bindings = WindowBindings::of(this);
    for (auto type : {QEvent::KeyPress, QEvent::KeyRelease, QEvent::FocusIn, QEvent::FocusOut})
        bindings.unbind(type);
}

void MainWindow::clear() {
    unbind_page_handlers();
    auto& bindings = WindowBindings::of(this);
    // Destroyed once control is back in the event loop, since the button whose action clears
    // the window is itself among them; until then they are hidden and out of the grid. Pages
    // and their bars are the window's children, their widgets the surface's (or the window's,
    // before they are placed).
    auto discard = [this](QObject* child) {
        if (auto* widget = qobject_cast<QWidget*>(child)) {
            grid()->removeWidget(widget);
            widget->hide();
        }
        child->deleteLater();
    };
    // The pages go first, as they were made first: one that watches its widgets' events is
    // gone before they are.
    for (QObject* child : children())
        if (child != &bindings && child != layout() && child != m_scroll)
            discard(child);
    for (QObject* child : m_surface->children())
        if (child != m_surface->layout())
            discard(child);
}

MainWindow::~MainWindow() {
    // The pages (and the dialog) before the surface that holds their widgets, as in clear(),
    // and first the handlers a page bound on the window, which the window's own closing runs.
    unbind_page_handlers();
    WindowBindings* bindings = WindowBindings::find(this);
    QList<QPointer<QObject>> own;
    for (QObject* child : children())
        if (child != bindings && child != layout() && child != m_scroll)
            own << child;
    // Each is the window's own child (Qt's parent ownership, ended early); one that went with
    // an earlier one is passed over.
    for (const QPointer<QObject>& child : own)
        delete child.data();
}

} // namespace qm::gui
