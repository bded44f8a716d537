#pragma once

// The SSN, phone and e-mail fields shared by the Add Data form and the detail dialog, the
// format flags of a form, and the single-line entry and multi-line box those forms use.

#include "core/field_masks.h"

#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>

#include <functional>

namespace qm::gui {

class Dialogs;

// Which of the three checked fields a widget is.
enum class FieldKind { Ssn, PhoneNumber, Email };

// The format flags of one form ("ssn", "email", "phone_number"), shared by its three fields.
class FormFlags : public QObject {
    Q_OBJECT
public:
    // Error boxes of the form's fields go through `dialogs`, which must outlive the form.
    FormFlags(Dialogs& dialogs, QObject* parent);

    const FormatFlags& format_bool() const { return m_flags; }
    bool value(FieldKind kind) const;
    void set(FieldKind kind, bool value);
    bool all() const { return m_flags.all(); }

    // Called after the press handling of every key press in one of the fields and after the
    // SSN release rule; the Add Data page prints the flags line from it, the dialog sets none.
    using Report = std::function<void(const FormatFlags&)>;
    void set_report(Report report) { m_report = std::move(report); }
    void report() const;

    Dialogs& dialogs() const { return m_dialogs; }

private:
    Dialogs& m_dialogs;
    FormatFlags m_flags;
    Report m_report;
};

// A single-line entry for a value of any length: Qt's own entry would cut a longer one at
// 32,767 characters without a word. It also tells apart the changes the user makes without a
// key (a context-menu action, a paste with the middle button, a drop) from typing.
class LineEntry : public QLineEdit {
    Q_OBJECT
public:
    explicit LineEntry(QWidget* parent);

signals:
    // The user changed the text while no key was being handled.
    void changed_without_key();

protected:
    bool event(QEvent* event) override;
    // Runs before changed_without_key() is emitted.
    virtual void on_change_without_key() {}

private:
    int m_keys = 0;
};

// A multi-line text box (80 columns by 24 lines unless told otherwise) where Tab is a
// character, so Ctrl+Tab moves the focus on to the next input and Ctrl+Shift+Tab back.
//
// The box keeps its content exactly as it was set, typed, pasted or dropped. Its document
// cannot: it turns CR LF, a lone CR and U+2029 into one kind of block break, and reading it
// back as plain text would also turn U+00A0 into a space and U+2028 into a line feed. So the
// exact text is kept beside the document and follows every change of it; a line break typed
// into the box is a line feed.
class TextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent);

    // The text as shown (a typed line break included), exactly.
    const QString& content() const { return m_content; }
    // Replaces the text and puts the cursor at its end.
    void set_content(const QString& text);

    QSize sizeHint() const override;
    // Low enough for a box of fewer lines than the scroll bars would otherwise ask room for.
    QSize minimumSizeHint() const override;

signals:
    // The user changed the content while no key was being handled.
    void changed_without_key();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // A paste or a drop: the pasted text is kept exactly.
    void insertFromMimeData(const QMimeData* source) override;
    // Lines of text the box asks room for.
    virtual double lines_high() const { return 24.0; }
    // Runs before changed_without_key() is emitted.
    virtual void on_change_without_key() {}

    // The program's own change: the content from index `from` on becomes `text`, exactly.
    void replace_tail(qsizetype from, const QString& text);

private:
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
};

// The SSN or phone field: a box 1.45 lines high whose press rule runs before Qt applies the
// key and whose release rule runs after it, from the field's first key press on.
//
// The rules only look at and change the end of the content. A key pressed while the cursor is
// not at the end, or while text is selected, is applied by Qt where the cursor is; the press
// then only sets the flag from the content, and the release rule still tidies the end.
// A read-only field is never changed by the rules; its flag is the check of its content.
class MaskedField : public TextBox {
    Q_OBJECT
public:
    MaskedField(FieldKind kind, FormFlags& flags, QWidget* parent);

    FieldKind kind() const { return m_kind; }

    // The press rule once without a key (`ssn_format` / `phone_format`): sets the form's flag
    // and returns it; an editable field may get separators appended.
    bool format();
    // The focus-out check (`ssn_validation` / `phone_validation`): shows the error box when the
    // content is not empty and the flag is false; returns whether the flag holds.
    bool validate();

    // Whether a key press has attached the release rule yet.
    bool release_rule_attached() const { return m_release_attached; }

protected:
    // The press rule runs here, before Qt sees the key; the release rule after Qt handled it.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    double lines_high() const override { return 1.45; }
    // Content pasted, dropped or deleted without a key: the flag is the check of it, no rule.
    void on_change_without_key() override;

private:
    // `format_data`: attaches the release rule and runs the press rule for this key.
    void format_data(const QKeyEvent* event);
    bool run_press_rule(MaskKey key, bool at_end);
    void run_release_rule();
    void replace_content(const std::u32string& from, const std::u32string& to);

    FieldKind m_kind;
    QPointer<FormFlags> m_flags;
    bool m_release_attached = false;
};

// The e-mail field: a single-line entry whose flag follows the e-mail check.
class EmailField : public LineEntry {
    Q_OBJECT
public:
    EmailField(FormFlags& flags, QWidget* parent);

    QString content() const { return text(); }
    void set_content(const QString& value) { setText(value); }

    // `email_format`: sets flag "email" from the check of the content and returns it.
    bool format();
    // `email_validation`: the error box when the content is not empty and the flag is false.
    bool validate();

    bool release_rule_attached() const { return m_release_attached; }

protected:
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void on_change_without_key() override { format(); }

private:
    QPointer<FormFlags> m_flags;
    bool m_release_attached = false;
};

// The error box texts, exactly as the fields show them.
struct FormatErrorText {
    QString title;
    QString text;
};
FormatErrorText format_error_text(FieldKind kind);

} // namespace qm::gui
