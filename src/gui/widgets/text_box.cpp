#include "gui/widgets/text_box.h"

#include "gui/widgets/caret_blink.h"
#include "gui/widgets/scoped_count.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace qm::gui {

namespace {

bool is_block_break(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xfdd0) ||
           c == QChar(0xfdd1);
}

// The raw text a document holds for `content`: CR LF, and each of LF, CR, U+2029, U+FDD0 and
// U+FDD1 alone, become one block break (U+2029); every other character stays itself.
QString document_image(const QString& content) {
    QString image;
    image.reserve(content.size());
    for (qsizetype i = 0; i < content.size(); ++i) {
        const QChar c = content[i];
        if (c == u'\r' && i + 1 < content.size() && content[i + 1] == u'\n')
            ++i;
        image += is_block_break(c) ? QChar(QChar::ParagraphSeparator) : c;
    }
    return image;
}

} // namespace

TextBox::TextBox(QWidget* parent) : QPlainTextEdit(parent) {
    // Qt's default wrapping searches each line's word to its end before breaking it anywhere,
    // which makes a long text without a break quadratic to lay out; words still wrap whole,
    // and a word longer than the box runs on to the right.
    setWordWrapMode(QTextOption::WordWrap);
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int) { follow_document(position); });
    build_caret_blink();
}

void TextBox::build_caret_blink() {
    // The toolkit repaints a few pixels around its cursor at a blink.
    const int width = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, nullptr);
    auto caret = [this, width] {
        const QRect cursor = cursorRect();
        return QRect(cursor.x(), cursor.y(), width, cursor.height());
    };
    m_blink = new CaretBlink(this, viewport(),
                             {caret, [caret] { return caret().adjusted(-6, -2, 6, 2); },
                              [this] { setCursorWidth(m_blink->drawing() ? 0 : -1); }});
    connect(this, &QPlainTextEdit::cursorPositionChanged, m_blink, [this] {
        // The toolkit finds the cursor's place in its line at every blink: the line keeps
        // its shaped text instead of shaping all of it again each time.
        if (m_blink->drawing())
            textCursor().block().layout()->setCacheEnabled(true);
        m_blink->restart();
    });
    connect(this, &QPlainTextEdit::selectionChanged, m_blink, &CaretBlink::restart);
}

void TextBox::paintEvent(QPaintEvent* event) {
    m_blink->paint(event, [this, event] { QPlainTextEdit::paintEvent(event); });
}

void TextBox::set_content(const QString& text) {
    {
        const ScopedCount quiet(m_quiet);
        setPlainText(text);
        adopt(text, 0);
    }
    moveCursor(QTextCursor::End);
}

void TextBox::replace_tail(qsizetype from, const QString& text) {
    const ScopedCount quiet(m_quiet);
    const int start = static_cast<int>(document_image(m_content.left(from)).size());
    const QString expected = m_content.left(from) + text;
    QTextCursor edit(document());
    edit.setPosition(start);
    edit.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    edit.insertText(text);
    adopt(expected, start);
}

void TextBox::insertFromMimeData(const QMimeData* source) {
    // The clipboard's data belongs to the program that offers it, which may answer once and
    // go: asked again, it then has no formats, and Qt's own insertion does not survive data
    // without formats. So the text is read once, and Qt inserts a copy of it that stays ours.
    const QString text = source ? source->text() : QString();
    if (text.isNull())
        return;
    QMimeData copy;
    copy.setText(text);
    const QTextCursor cursor = textCursor();
    const qsizetype from = content_index(cursor.selectionStart());
    const qsizetype to = content_index(cursor.selectionEnd());
    const QString expected = QString(m_content).replace(from, to - from, text);
    const QString before = m_content;
    {
        const ScopedCount quiet(m_quiet);
        QPlainTextEdit::insertFromMimeData(&copy);
        adopt(expected, cursor.selectionStart());
    }
    // One report for the whole paste or drop, once the content holds it exactly.
    if (m_content != before && m_keys == 0) {
        on_change_without_key();
        emit changed_without_key();
    }
}

bool TextBox::event(QEvent* event) {
    const ScopedCount key = ScopedCount::key_event(m_keys, event);
    return QPlainTextEdit::event(event);
}

void TextBox::adopt(const QString& expected, int position) {
    if (document_image(expected) == document()->toRawText())
        take(expected);
    else
        follow_document(position);
}

void TextBox::take(QString content) {
    if (content == m_content)
        return;
    m_content = std::move(content);
    m_blink->set_text_length(m_content.size());
    if (m_keys > 0 || m_quiet > 0)
        return;
    on_change_without_key();
    emit changed_without_key();
}

void TextBox::follow_document(int position) {
    const QString now = document()->toRawText();
    const QString was = document_image(m_content);
    if (now == was)
        return;
    // The changed stretch: what lies between the parts both texts share at their start (not
    // past where the document says the change begins) and at their end.
    const qsizetype shorter = std::min(was.size(), now.size());
    const qsizetype limit = std::clamp<qsizetype>(position, 0, shorter);
    qsizetype head = 0;
    while (head < limit && was[head] == now[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && was[was.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    QString added = now.mid(head, now.size() - tail - head);
    for (QChar& c : added)
        if (c == QChar::ParagraphSeparator)
            c = u'\n';
    const qsizetype from = content_index(head);
    const qsizetype to = content_index(was.size() - tail);
    QString content = m_content;
    content.replace(from, to - from, added);
    // A line feed right after a lone CR would make one break of the two the box shows; it
    // is kept as a CR of its own.
    if (from > 0 && from < content.size() && content[from - 1] == u'\r' && content[from] == u'\n')
        content[from] = u'\r';
    if (document_image(content) != now) {
        // Not expected to happen; the document, which the user sees, wins.
        content = now;
        for (QChar& c : content)
            if (c == QChar::ParagraphSeparator)
                c = u'\n';
    }
    take(std::move(content));
}

qsizetype TextBox::content_index(qsizetype position) const {
    qsizetype i = 0;
    for (qsizetype p = 0; p < position && i < m_content.size(); ++p)
        i += (m_content[i] == u'\r' && i + 1 < m_content.size() && m_content[i + 1] == u'\n') ? 2
                                                                                              : 1;
    return i;
}

QSize TextBox::sizeHint() const {
    const QFontMetricsF metrics(font());
    const double margin = 2 * document()->documentMargin();
    const int frame = 2 * frameWidth();
    const double width = 80 * metrics.horizontalAdvance(QLatin1Char('0')) + margin;
    const double height = lines_high() * metrics.lineSpacing() + margin;
    return {static_cast<int>(std::ceil(width)) + frame,
            static_cast<int>(std::ceil(height)) + frame};
}

QSize TextBox::minimumSizeHint() const {
    const QSize base = QPlainTextEdit::minimumSizeHint();
    return {base.width(), std::min(base.height(), sizeHint().height())};
}

void TextBox::keyPressEvent(QKeyEvent* event) {
    const bool line_break = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (line_break && (event->modifiers() & Qt::ShiftModifier)) {
        // Qt breaks the line with U+2028 here; the box breaks it as for Return alone.
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier,
                        event->text(), event->isAutoRepeat(), static_cast<quint16>(event->count()));
        QPlainTextEdit::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && (event->modifiers() & Qt::ControlModifier)) {
        const bool back =
            event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        // The plain widget's traversal: the text box's own override refuses while editable.
        QWidget::focusNextPrevChild(!back);
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace qm::gui
