#include "presentation/screens/notes/markdown_editing_controller.h"

#include <QFont>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <atomic>

namespace {

std::atomic<int> liveMarkdownControllers{0};

} // namespace

// Formats only: reads the spans of the controller's last pass for each line it is asked for.
class MarkdownHighlighter : public QSyntaxHighlighter {
public:
    MarkdownHighlighter(MarkdownEditingController *owner, QTextDocument *doc) : QSyntaxHighlighter(doc), m_owner(owner) {}

protected:
    void highlightBlock(const QString &text) override {
        m_owner->ensurePass();
        if (!m_owner->m_markdownEnabled) return;
        const int from = currentBlock().position();
        const int to = from + int(text.size());
        const QColor base = m_owner->m_base;
        for (const MarkdownSpan &s : m_owner->m_spans) {
            const int a = std::max(s.start, from), b = std::min(s.start + s.length, to);
            if (a >= b) continue;
            QTextCharFormat f;
            switch (s.kind) {
            case MarkdownSpan::Kind::faint: {
                QColor c = base.isValid() ? base : QColor(Qt::black);
                c.setAlphaF(c.alphaF() * 0.30f);
                f.setForeground(c);
                break;
            }
            case MarkdownSpan::Kind::link:
                f.setForeground(QColor(0xFF3B82F6));
                f.setFontUnderline(true);
                break;
            case MarkdownSpan::Kind::bold: f.setFontWeight(700); break;
            case MarkdownSpan::Kind::underline: f.setFontUnderline(true); break;
            case MarkdownSpan::Kind::strike: f.setFontStrikeOut(true); break;
            case MarkdownSpan::Kind::italic: f.setFontItalic(true); break;
            case MarkdownSpan::Kind::code: {
                f.setFontFamilies({QStringLiteral("monospace")});
                f.setForeground(QColor(0xFFE5484D));
                if (base.isValid()) {
                    QColor bg = base;
                    bg.setAlphaF(bg.alphaF() * 0.06f);
                    f.setBackground(bg);
                }
                break;
            }
            }
            setFormat(a - from, b - a, f);
        }
    }

private:
    MarkdownEditingController *m_owner;
};

MarkdownEditingController::MarkdownEditingController(const QString &text, QObject *parent)
    : QObject(parent), m_doc(new QTextDocument(this)) {
    ++liveMarkdownControllers;
    m_doc->setDocumentMargin(0);
    m_doc->setUndoRedoEnabled(true);
    m_doc->setPlainText(text);
    m_lastText = text;
    m_selStart = m_selEnd = int(text.size());
    m_highlighter = new MarkdownHighlighter(this, m_doc);
    connect(m_doc, &QTextDocument::contentsChanged, this, &MarkdownEditingController::onContentsChanged);
}

MarkdownEditingController::~MarkdownEditingController() {
    m_links.clear();
    --liveMarkdownControllers;
}

int MarkdownEditingController::instances() { return liveMarkdownControllers; }

QString MarkdownEditingController::text() const { return m_lastText; }

void MarkdownEditingController::setText(const QString &text) {
    if (text == m_lastText) return;
    // Through a cursor, so the line formats and the undo history stay.
    QTextCursor all(m_doc);
    all.select(QTextCursor::Document);
    all.insertText(text);
    onContentsChanged();
    setSelection(int(text.size()), int(text.size()));
}

void MarkdownEditingController::setSelection(int start, int end) {
    const int n = int(m_lastText.size());
    start = std::clamp(start, 0, n);
    end = std::clamp(end, 0, n);
    const bool moved = start != m_selStart || end != m_selEnd;
    m_selStart = start;
    m_selEnd = end;
    Q_EMIT selectionPushed(start, end);
    if (moved) Q_EMIT changed();
}

void MarkdownEditingController::selectionFromField(int start, int end) {
    // The field may report its new cursor before the document reports the edit that moved it.
    const QString t = m_doc->toPlainText();
    const bool edited = t != m_lastText;
    if (!edited && start == m_selStart && end == m_selEnd) return;
    m_lastText = t;
    m_selStart = start;
    m_selEnd = end;
    Q_EMIT changed();
}

void MarkdownEditingController::setMarkdownEnabled(bool on) {
    if (on == m_markdownEnabled) return;
    m_markdownEnabled = on;
    restyle();
}

void MarkdownEditingController::setBaseColor(const QColor &c) {
    if (c == m_base) return;
    m_base = c;
    restyle();
}

void MarkdownEditingController::restyle() {
    if (m_restyling) return;
    m_restyling = true;
    m_passRevision = -1;
    m_highlighter->rehighlight();
    ensurePass(); // an empty document asks for no line
    m_restyling = false;
}

void MarkdownEditingController::ensurePass() {
    if (m_passRevision == m_doc->revision()) return;
    m_passRevision = m_doc->revision();
    ++m_passes;
    m_links.clear();
    m_spans.clear();
    if (!m_markdownEnabled) return;
    const QString t = m_doc->toPlainText();
    if (t.isEmpty()) return;
    m_spans = NoteMarkdown::spans(t, &m_links);
}

void MarkdownEditingController::onContentsChanged() {
    const QString t = m_doc->toPlainText();
    if (t == m_lastText) return;
    m_lastText = t;
    const int n = int(t.size());
    m_selStart = std::min(m_selStart, n);
    m_selEnd = std::min(m_selEnd, n);
    // A mark may span lines: the highlighter redraws only the changed line.
    if (m_doc->blockCount() > 1) restyle();
    Q_EMIT changed();
}
