#pragma once

// The main window every page builds itself into.

#include "core/rows/employee_record.h"
#include "gui/window/app_context.h"
#include "gui/window/navigation.h"

#include <QSize>
#include <QWidget>

#include <functional>

class QGridLayout;
class QKeyEvent;
class QScrollArea;

namespace qm::gui {

// Whether the pointer lies outside the widget's area on screen. Qt also sends a Leave when a
// modal window opens over the widget (a chooser, a dialog, a progress box) while the pointer
// stays where it was; only a pointer that really left the area has left it.
bool pointer_left(const QWidget* area);

// The size a window asking for `wanted` gets on a screen whose free area is `available`, its
// frame taking `frame` of it: the size asked for where it fits, else as much as fits.
QSize size_within(QSize wanted, QSize available, QMargins frame);

// The top-level window every page builds itself into; its grid has rows 0 header, 1 content,
// 2 form or band, 3 footer. The grid lies on a surface that scrolls: a window smaller than the
// page's layout needs shows scroll bars instead of laying widgets over one another.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(AppContext& context);
    ~MainWindow() override;

    AppContext& context() { return m_context; }
    QGridLayout* grid() const;
    // What the pages are built on (their widgets are made on it, so that the ones made later lie
    // over the ones made earlier), and what scrolls it.
    QWidget* surface() const { return m_surface; }
    QScrollArea* scroll_area() const { return m_scroll; }

    // Takes `wanted` where the screen's free area holds it with the window's frame, else as
    // much as it holds; once the frame is known (after the window is first shown), again, and
    // the window is moved onto that area when it lies off it.
    void ask_for_size(QSize wanted);

    // Removes the window-wide key and focus handlers, then destroys every widget inside the
    // window (the detail dialog included). Title, size, background and weights stay.
    void clear();

    // What builds a page on the cleared window when a page asks for another (navigation.h);
    // false when the page could not be built.
    using PageBuilder = std::function<bool(MainWindow&, PageName, const EmployeeRecord&)>;
    void set_page_builder(PageBuilder builder) { m_page_builder = std::move(builder); }
    // Builds `page` through the page builder; false without one.
    bool build_page(PageName page, const EmployeeRecord& user_info);

protected:
    bool event(QEvent* event) override;
    // Ctrl+Tab and Ctrl+Shift+Tab move the focus from any input, as they do from a text box.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fit_into_screen();
    // Removes the key and focus handlers a page bound on the whole window.
    void unbind_page_handlers();

    AppContext& m_context;
    PageBuilder m_page_builder;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_surface = nullptr;
    QSize m_wanted;
    // Until the window manager has put its frame around the window.
    bool m_frame_pending = false;
};

} // namespace qm::gui
