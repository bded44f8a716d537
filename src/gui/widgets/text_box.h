#pragma once

// The multi-line text box of the program's forms.

#include <QPlainTextEdit>
#include <QString>

class QMimeData;

namespace qm::gui {

class CaretBlink;

// A multi-line text box (80 columns by 24 lines unless told otherwise) where Tab is a
// character, so Ctrl+Tab moves the focus on to the next input and Ctrl+Shift+Tab back.
//
// The box keeps its content exactly as it was set, typed, pasted or dropped. Its document
// cannot: it turns CR LF, a lone CR and U+2029 into one kind of block break, and reading it
// back as plain text would also turn U+00A0 into a space and U+2028 into a line feed. So the
// exact text is kept beside the document and follows every change of it; a line break typed
// into the box is a line feed. The cursor of a long content blinks without the text around it
// being laid out and drawn again.
class TextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent);

    // The text as shown (a typed line break included), exactly.
    const QString& content() const { return m_content; }
    // Replaces the text and puts the cursor at its end.
    void set_content(const QString& text);

    // The cursor's blink while the content is long.
    CaretBlink& caret_blink() const { return *m_blink; }

    QSize sizeHint() const override;
    // Low enough for a box of fewer lines than the scroll bars would otherwise ask room for.
    QSize minimumSizeHint() const override;

signals:
    // The user changed the content while no key was being handled.
    void changed_without_key();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // A paste or a drop: the pasted text is kept exactly.
    void insertFromMimeData(const QMimeData* source) override;
    // Lines of text the box asks room for.
    virtual double lines_high() const { return 24.0; }
    // Runs before changed_without_key() is emitted.
    virtual void on_change_without_key() {}

    // The program's own change: the content from index `from` on becomes `text`, exactly.
    void replace_tail(qsizetype from, const QString& text);

private:
    void build_caret_blink();
    // The document changed: the content takes the change over, starting at `position`.
    void follow_document(int position);
    // After an edit whose exact result is known: the content becomes `expected` when the
    // document shows just that, and otherwise follows the document.
    void adopt(const QString& expected, int position);
    void take(QString content);
    // The index in the content of a position in the document.
    qsizetype content_index(qsizetype position) const;

    QString m_content;
    int m_keys = 0;
    // Changes the program makes itself (setting a value, the masks' rules) report nothing.
    int m_quiet = 0;
    CaretBlink* m_blink = nullptr;
};

} // namespace qm::gui
