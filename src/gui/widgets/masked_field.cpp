#include "gui/widgets/masked_field.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTextCursor>

namespace qm::gui {

MaskedField::MaskedField(const MaskRules& rules, FormFlags& flags, QWidget* parent)
    : TextBox(parent), m_rules(rules), m_flags(&flags) {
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
        char_limit();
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
    if (leaves_field(this, event))
        validation();
}

void MaskedField::on_change_without_key() {
    set_flag(m_rules.well_formed(content().toStdU32String()));
}

void MaskedField::format_data(const QKeyEvent* event) {
    m_release_attached = true;
    const QTextCursor cursor = textCursor();
    const MaskKey key = event->key() == Qt::Key_Backspace ? MaskKey::Backspace : MaskKey::Other;
    set_flag(run_press_rule(key, cursor.atEnd() && !cursor.hasSelection()));
    if (m_flags)
        m_flags->report();
}

bool MaskedField::format() {
    const bool flag = run_press_rule(MaskKey::Other, true);
    set_flag(flag);
    return flag;
}

void MaskedField::char_limit() {
    const std::u32string before = content().toStdU32String();
    bool flag = false;
    if (isReadOnly()) {
        flag = m_rules.well_formed(before);
    } else {
        const MaskResult result = m_rules.release_rule(before);
        if (result.content != before)
            replace_content(before, result.content);
        flag = result.flag;
    }
    set_flag(flag);
    if (m_flags && m_rules.release_reports)
        m_flags->report();
}

bool MaskedField::validation() {
    return m_flags && m_flags->validation(m_rules.kind, this, content().isEmpty());
}

bool MaskedField::run_press_rule(MaskKey key, bool at_end) {
    const std::u32string before = content().toStdU32String();
    if (isReadOnly() || !at_end)
        return m_rules.well_formed(before);
    const MaskResult result = m_rules.press_rule(before, key);
    if (result.content != before) {
        replace_content(before, result.content);
        moveCursor(QTextCursor::End);
    }
    return result.flag;
}

void MaskedField::set_flag(bool value) {
    if (m_flags)
        m_flags->set(m_rules.kind, value);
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

} // namespace qm::gui
