#include "gui/masked_field.h"

#include "gui/dialogs.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qm::gui {

namespace {

std::u32string code_points(const QString& text) {
    return text.toStdU32String();
}

// Leaving the window (for another program, or for the error box itself) is not leaving the
// field; only a focus move inside the window asks for the check.
bool leaves_field(const QFocusEvent* event) {
    return event->reason() != Qt::ActiveWindowFocusReason &&
           event->reason() != Qt::PopupFocusReason;
}

// Counts one more for as long as it lives: a key event being handled, a change the program
// makes itself.
class Depth {
public:
    explicit Depth(int& depth, bool counts = true) : m_depth(depth), m_counts(counts) {
        if (m_counts)
            ++m_depth;
    }
    ~Depth() {
        if (m_counts)
            --m_depth;
    }
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;

private:
    int& m_depth;
    bool m_counts;
};

bool is_key(const QEvent* event) {
    return event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
}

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

void show_box(QWidget* field, const FormFlags* flags, FieldKind kind) {
    if (!flags)
        return;
    const FormatErrorText box = format_error_text(kind);
    flags->dialogs().show_error(field->window(), box.title, box.text);
}

} // namespace

FormatErrorText format_error_text(FieldKind kind) {
    switch (kind) {
    case FieldKind::Ssn:
        return {QStringLiteral("Invalid SSN Format"),
                QStringLiteral("The SSN You Entered is in an Invalid Format\n\nCORRECT FORMAT:\n"
                               "AA-AAA-AAAA\n\nPlease Try Again.")};
    case FieldKind::PhoneNumber:
        // The example is a number the check accepts: three digits in brackets, three, four.
        return {QStringLiteral("Invalid Phone Format"),
                QStringLiteral("The Phone Number You Entered is in an Invalid Format.\n\n"
                               "Correct Format:\n(123) 456-7890\n\nPlease Try Again.")};
    case FieldKind::Email:
        break;
    }
    return {QStringLiteral("Invalid Email"),
            QStringLiteral("The email you entered is invalid.\n\n Please Try Again.")};
}

FormFlags::FormFlags(Dialogs& dialogs, QObject* parent) : QObject(parent), m_dialogs(dialogs) {}

bool FormFlags::value(FieldKind kind) const {
    switch (kind) {
    case FieldKind::Ssn:
        return m_flags.ssn;
    case FieldKind::PhoneNumber:
        return m_flags.phone_number;
    case FieldKind::Email:
        break;
    }
    return m_flags.email;
}

void FormFlags::set(FieldKind kind, bool value) {
    switch (kind) {
    case FieldKind::Ssn:
        m_flags.ssn = value;
        return;
    case FieldKind::PhoneNumber:
        m_flags.phone_number = value;
        return;
    case FieldKind::Email:
        m_flags.email = value;
        return;
    }
}

void FormFlags::report() const {
    if (m_report)
        m_report(m_flags);
}

LineEntry::LineEntry(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(std::numeric_limits<int>::max());
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (m_keys > 0)
            return;
        on_change_without_key();
        emit changed_without_key();
    });
}

bool LineEntry::event(QEvent* event) {
    const Depth key(m_keys, is_key(event));
    return QLineEdit::event(event);
}

TextBox::TextBox(QWidget* parent) : QPlainTextEdit(parent) {
    // Qt's default wrapping searches each line's word to its end before breaking it anywhere,
    // which makes a long text without a break quadratic to lay out; words still wrap whole,
    // and a word longer than the box runs on to the right.
    setWordWrapMode(QTextOption::WordWrap);
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int) { follow_document(position); });
}

void TextBox::set_content(const QString& text) {
    {
        const Depth quiet(m_quiet);
        setPlainText(text);
        adopt(text, 0);
    }
    moveCursor(QTextCursor::End);
}

void TextBox::replace_tail(qsizetype from, const QString& text) {
    const Depth quiet(m_quiet);
    const int start = static_cast<int>(document_image(m_content.left(from)).size());
    const QString expected = m_content.left(from) + text;
    QTextCursor edit(document());
    edit.setPosition(start);
    edit.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    edit.insertText(text);
    adopt(expected, start);
}

void TextBox::insertFromMimeData(const QMimeData* source) {
    const QTextCursor cursor = textCursor();
    const qsizetype from = content_index(cursor.selectionStart());
    const qsizetype to = content_index(cursor.selectionEnd());
    const QString expected = QString(m_content).replace(from, to - from, source->text());
    const QString before = m_content;
    {
        const Depth quiet(m_quiet);
        QPlainTextEdit::insertFromMimeData(source);
        adopt(expected, cursor.selectionStart());
    }
    // One report for the whole paste or drop, once the content holds it exactly.
    if (m_content != before && m_keys == 0) {
        on_change_without_key();
        emit changed_without_key();
    }
}

bool TextBox::event(QEvent* event) {
    const Depth key(m_keys, is_key(event));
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

MaskedField::MaskedField(FieldKind kind, FormFlags& flags, QWidget* parent)
    : TextBox(parent), m_kind(kind), m_flags(&flags) {
    // A number has no words: breaking anywhere keeps its layout linear in its length.
    setWordWrapMode(QTextOption::WrapAnywhere);
    // Undo would bring back contents the rules never saw.
    setUndoRedoEnabled(false);
}

bool MaskedField::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress)
        format_data(static_cast<QKeyEvent*>(event));
    const bool handled = TextBox::event(event);
    if (event->type() == QEvent::KeyRelease && m_release_attached)
        run_release_rule();
    return handled;
}

void MaskedField::keyPressEvent(QKeyEvent* event) {
    // Ctrl+Backspace would delete a word, which the Backspace step did not prepare for: at the
    // end of the content every Backspace removes one character.
    const Qt::KeyboardModifiers extra =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (event->key() == Qt::Key_Backspace && extra && !isReadOnly() && textCursor().atEnd() &&
        !textCursor().hasSelection()) {
        textCursor().deletePreviousChar();
        event->accept();
        return;
    }
    TextBox::keyPressEvent(event);
}

void MaskedField::focusOutEvent(QFocusEvent* event) {
    TextBox::focusOutEvent(event);
    if (leaves_field(event))
        validate();
}

void MaskedField::on_change_without_key() {
    if (!m_flags)
        return;
    const std::u32string now = code_points(content());
    m_flags->set(m_kind, m_kind == FieldKind::Ssn ? ssn_well_formed(now) : phone_well_formed(now));
}

void MaskedField::format_data(const QKeyEvent* event) {
    m_release_attached = true;
    const QTextCursor cursor = textCursor();
    const MaskKey key = event->key() == Qt::Key_Backspace ? MaskKey::Backspace : MaskKey::Other;
    const bool flag = run_press_rule(key, cursor.atEnd() && !cursor.hasSelection());
    if (m_flags) {
        m_flags->set(m_kind, flag);
        m_flags->report();
    }
}

bool MaskedField::format() {
    const bool flag = run_press_rule(MaskKey::Other, true);
    if (m_flags)
        m_flags->set(m_kind, flag);
    return flag;
}

bool MaskedField::validate() {
    const bool flag = m_flags && m_flags->value(m_kind);
    if (!content().isEmpty() && !flag)
        show_box(this, m_flags, m_kind);
    return flag;
}

bool MaskedField::run_press_rule(MaskKey key, bool at_end) {
    const std::u32string before = code_points(content());
    const bool ssn = m_kind == FieldKind::Ssn;
    if (isReadOnly() || !at_end)
        return ssn ? ssn_well_formed(before) : phone_well_formed(before);
    const MaskResult result = ssn ? ssn_press_rule(before, key) : phone_press_rule(before, key);
    if (result.content != before) {
        replace_content(before, result.content);
        moveCursor(QTextCursor::End);
    }
    return result.flag;
}

void MaskedField::run_release_rule() {
    const std::u32string before = code_points(content());
    const bool ssn = m_kind == FieldKind::Ssn;
    bool flag = false;
    if (isReadOnly()) {
        flag = ssn ? ssn_well_formed(before) : phone_well_formed(before);
    } else {
        const MaskResult result = ssn ? ssn_char_limit(before) : phone_char_limit(before);
        if (result.content != before)
            replace_content(before, result.content);
        flag = result.flag;
    }
    if (!m_flags)
        return;
    m_flags->set(m_kind, flag);
    if (ssn)
        m_flags->report();
}

void MaskedField::replace_content(const std::u32string& from, const std::u32string& to) {
    // Only the part after the common beginning is rewritten, so a cursor placed before it
    // stays where the user put it.
    std::size_t same = 0;
    while (same < from.size() && same < to.size() && from[same] == to[same])
        ++same;
    const qsizetype start = QString::fromStdU32String(from.substr(0, same)).size();
    replace_tail(start, QString::fromStdU32String(to.substr(same)));
}

EmailField::EmailField(FormFlags& flags, QWidget* parent) : LineEntry(parent), m_flags(&flags) {}

bool EmailField::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        m_release_attached = true;
        format();
        if (m_flags)
            m_flags->report();
    }
    const bool handled = LineEntry::event(event);
    if (event->type() == QEvent::KeyRelease && m_release_attached)
        format();
    return handled;
}

void EmailField::focusOutEvent(QFocusEvent* event) {
    LineEntry::focusOutEvent(event);
    if (leaves_field(event))
        validate();
}

bool EmailField::format() {
    const bool flag = email_well_formed(code_points(content()));
    if (m_flags)
        m_flags->set(FieldKind::Email, flag);
    return flag;
}

bool EmailField::validate() {
    const bool flag = m_flags && m_flags->value(FieldKind::Email);
    if (!content().isEmpty() && !flag)
        show_box(this, m_flags, FieldKind::Email);
    return flag;
}

} // namespace qm::gui
