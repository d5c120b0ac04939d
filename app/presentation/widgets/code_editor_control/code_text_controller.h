#pragma once
// The host's side of a SyntaxCodeEditor: the document the host owns and keeps reading (text,
// selection, composing range) with a changed() signal on every change, and an optional
// scroll position the host may share. The editor mirrors the controller and never deletes it.
// Offsets are the host text's (UTF-16 units, with its own line breaks).
#include <QObject>
#include <QString>

#include "presentation/widgets/code_editor_control/code_edit_rules.h"

struct TextRange {
    int start = -1;
    int end = -1;
    bool operator==(const TextRange &o) const { return start == o.start && end == o.end; }
};

namespace textedit {
// Replaces a span by moving the rest of the text in its own buffer (QString::replace builds a
// new string when the span grows).
void replaceInPlace(QString &text, qsizetype start, qsizetype length, QStringView with);
} // namespace textedit

class CodeTextController : public QObject {
    Q_OBJECT
public:
    explicit CodeTextController(QString text = {}, QObject *parent = nullptr);

    const QString &text() const {
        flush();
        return m_text;
    }
    // The length and a piece of the text without applying the pending keys to the whole text.
    qsizetype length() const { return m_text.size() + (m_pendStart < 0 ? 0 : m_pending.size() - m_pendRemoved); }
    QString mid(qsizetype start, qsizetype length) const;
    TextSelection selection() const { return m_selection; }
    TextRange composing() const { return m_composing; }
    // Counts the changes of the text (not of the selection): an editor mirroring the controller
    // tells its own changes from the host's by it.
    quint64 revision() const { return m_revision; }

    // A new text; the selection becomes invalid (-1), as nothing in the new text is selected yet.
    void setText(const QString &text);
    void setSelection(TextSelection selection);
    void setValue(const QString &text, TextSelection selection, TextRange composing = {});
    // An editor's keystroke: one span replaced in place (no copy of the rest), then the
    // selection; changed() once, after the last span.
    void replaceSpan(int start, int length, QStringView with);
    void finishEdit(TextSelection selection, TextRange composing = {});

Q_SIGNALS:
    void changed();

private:
    void flush() const;

    // Keys typed next to one another gather in m_pending, which stands for m_pendRemoved units of
    // m_text from m_pendStart on; the whole text takes them when it is read, so a key does not
    // move the rest of a large text.
    mutable QString m_text;
    mutable QString m_pending;
    mutable qsizetype m_pendStart = -1;
    mutable qsizetype m_pendRemoved = 0;
    TextSelection m_selection;
    TextRange m_composing;
    bool m_spanEdited = false;
    quint64 m_revision = 0;
};

// A vertical scroll position in the editor's scroll units (lines for QPlainTextEdit), shared
// between the editor and a host that wants to read or set it.
class CodeScrollController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    int position() const { return m_position; }
    void setPosition(int position);

Q_SIGNALS:
    void positionChanged(int position);

private:
    int m_position = 0;
};
