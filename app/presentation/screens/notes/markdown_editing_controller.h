#pragma once
// The text of one notes block with its inline Markdown marks: a QTextDocument that no widget
// owns (so the block keeps its text, cursor and styling while its row is rebuilt), the styling
// pass that draws the marks faint and the marked text styled, and the link ranges that the
// last pass found. Styling sets formats only; the text stays as typed, markers included.
#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

#include "domain/services/notes/note_markdown.h"

class QTextDocument;
class MarkdownHighlighter;

class MarkdownEditingController : public QObject {
    Q_OBJECT
public:
    explicit MarkdownEditingController(const QString &text, QObject *parent = nullptr);
    ~MarkdownEditingController() override;

    QTextDocument *document() const { return m_doc; }
    QString text() const;
    void setText(const QString &text);
    int selectionStart() const { return m_selStart; }
    int selectionEnd() const { return m_selEnd; }
    // Both ends clamped to the text; the bound field follows.
    void setSelection(int start, int end);
    void setCursor(int offset) { setSelection(offset, offset); }
    // Called by the field bound to the document when its cursor moves.
    void selectionFromField(int start, int end);

    bool markdownEnabled() const { return m_markdownEnabled; }
    void setMarkdownEnabled(bool on);
    // The colour of unstyled text; the faint markers and code background derive from it.
    void setBaseColor(const QColor &c);
    QColor baseColor() const { return m_base; }

    // The links the last styling pass drew, replaced at every pass.
    const QList<MarkdownLink> &linkRanges() const { return m_links; }
    // The spans of the last pass (empty while styling is off).
    const QList<MarkdownSpan> &lastSpans() const { return m_spans; }
    // Runs the styling pass over the whole text now.
    void restyle();
    int passCount() const { return m_passes; }

    // Live controllers, for the check that an editor frees all of its own.
    static int instances();

Q_SIGNALS:
    // The text or the selection changed.
    void changed();
    // setSelection moved the selection; the bound field follows.
    void selectionPushed(int start, int end);

private:
    friend class MarkdownHighlighter;
    void onContentsChanged();
    void ensurePass();

    QTextDocument *m_doc;
    MarkdownHighlighter *m_highlighter;
    bool m_markdownEnabled = true;
    QColor m_base = Qt::black;
    QList<MarkdownLink> m_links;
    QList<MarkdownSpan> m_spans;
    QString m_lastText;
    int m_selStart = 0, m_selEnd = 0;
    int m_passRevision = -1;
    int m_passes = 0;
    bool m_restyling = false;
};
