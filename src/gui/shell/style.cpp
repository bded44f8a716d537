#include "gui/shell/style.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOption>

namespace qm::gui {

namespace {

// The toolkit's own style, drawing password characters as "*": a style sheet's
// lineedit-password-character takes effect only when set before the echo mode, and not in
// every dialog. The cursor of an input that the program blinks itself has no width.
class ProgramStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'*';
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        // A line entry asks with its style option alone.
        const QObject* asking = widget ? widget : option ? option->styleObject : nullptr;
        if (metric == PM_TextCursorWidth && asking &&
            asking->property(kCaretDrawnByProgram).toBool())
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

QFont times_font(int size, bool underline) {
    QFont font(QStringLiteral("Times"), size);
    font.setUnderline(underline);
    return font;
}

QFrame* make_frame(QWidget* parent, Fill fill) {
    auto* frame = new QFrame(parent);
    // Set explicitly, so the main window's colour does not pass down to the frame.
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, fill == Fill::Background
                                           ? kBackground
                                           : QApplication::palette().color(QPalette::Window));
    frame->setPalette(palette);
    frame->setAutoFillBackground(true);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    return frame;
}

void add_highlight_border(QFrame* frame, int thickness) {
    if (frame->objectName().isEmpty())
        frame->setObjectName(QStringLiteral("bordered"));
    // A style sheet replaces the palette's fill, so the frame's own colour is named in it.
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { border: %2px solid white; background: %3; }")
                             .arg(frame->objectName())
                             .arg(thickness)
                             .arg(frame->palette().color(QPalette::Window).name()));
    frame->layout()->setContentsMargins(thickness, thickness, thickness, thickness);
}

QGridLayout* grid_of(QWidget* frame) {
    return static_cast<QGridLayout*>(frame->layout());
}

void add_inner_spacing(QWidget* widget, int horizontal, int vertical) {
    const QSize hint = widget->sizeHint();
    widget->setMinimumSize(hint.width() + 2 * horizontal, hint.height() + 2 * vertical);
}

void set_tab_order(std::initializer_list<QWidget*> widgets) {
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

QLabel* make_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QLabel* make_field_label(const QString& text, QWidget* parent) {
    QLabel* label = make_label(text, parent);
    label->setFont(times_font(20));
    label->setContentsMargins(0, 0, kLabelSpacing, 0);
    return label;
}

void show_as_stars(QLineEdit* entry) {
    entry->setEchoMode(QLineEdit::Password);
}

QPushButton* make_button(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

void use_program_style() {
    // The style in use, as the platform or QT_STYLE_OVERRIDE chose it, is the base.
    QApplication::setStyle(new ProgramStyle(QApplication::style()->name()));
}

} // namespace qm::gui
