#include "core/utils/syntax_highlight_controller.h"

#include <QPlainTextDocumentLayout>
#include <QSyntaxHighlighter>
#include <QTextDocument>
#include <optional>

#include "core/utils/syntax_highlighter.h"

// Applies one whole-text parse per document revision to the blocks, line by line; the block
// states are the parse's line-end states, so Qt carries on to the next block while they change.
class SyntaxHighlightController::Highlighter : public QSyntaxHighlighter {
public:
    Highlighter(SyntaxHighlightController *owner, QTextDocument *doc) : QSyntaxHighlighter(doc), m_owner(owner) {}

    int parses = 0;

    void restyle(bool newLanguage) {
        m_revision = -1;
        if (newLanguage) m_stableStates = syntax::StateTable();
        rehighlight();
    }

protected:
    void highlightBlock(const QString &) override {
        QTextDocument *doc = document();
        if (doc->isEmpty()) return;
        if (m_revision != doc->revision()) parseWhole(doc);
        const int n = currentBlock().blockNumber();
        if (!m_parsed || n >= int(m_parsed->lines.size())) {
            setCurrentBlockState(0);
            return;
        }
        const syntax::LineTokens &line = m_parsed->lines[size_t(n)];
        for (const syntax::Token &t : line.tokens) {
            if (t.scope == 0) continue;
            const QTextCharFormat &f = formatFor(t.scope);
            if (f.propertyCount() > 0) setFormat(t.start, t.length, f); // no entry: the field's own style
        }
        setCurrentBlockState(line.endState);
    }

private:
    void parseWhole(QTextDocument *doc) {
        m_revision = doc->revision();
        ++parses;
        const QString text = doc->toPlainText();
        m_parsed = syntax::tokenizeText(text, *syntax::language(m_owner->m_language));
        m_formats.clear();
        if (!m_parsed) return;
        // Block states must keep their numbers from parse to parse, or Qt could stop carrying a
        // change on at a block whose old number now names another state.
        for (syntax::LineTokens &line : m_parsed->lines) line.endState = m_stableStates.id(m_parsed->states.state(line.endState));
    }

    const QTextCharFormat &formatFor(int scope) {
        auto it = m_formats.find(scope);
        if (it != m_formats.end()) return it.value();
        QTextCharFormat f;
        for (const QString &cls : m_parsed->scopes.chain(scope)) {
            auto s = m_owner->m_theme.constFind(cls);
            if (s != m_owner->m_theme.constEnd()) f.merge(*s);
        }
        return m_formats.insert(scope, f).value();
    }

    SyntaxHighlightController *m_owner;
    int m_revision = -1;
    std::optional<syntax::ParsedText> m_parsed;
    QHash<int, QTextCharFormat> m_formats;
    syntax::StateTable m_stableStates;
};

SyntaxHighlightController::SyntaxHighlightController(const QString &text, const QString &language, StyleMap theme,
                                                     QObject *parent)
    : QObject(parent), m_language(language), m_theme(std::move(theme)), m_document(new QTextDocument(this)) {
    m_document->setDocumentLayout(new QPlainTextDocumentLayout(m_document));
    m_document->setPlainText(text);
    m_highlighter = new Highlighter(this, m_document);
}

SyntaxHighlightController::~SyntaxHighlightController() = default;

QTextDocument *SyntaxHighlightController::document() const { return m_document; }
QString SyntaxHighlightController::text() const {
    return m_document->toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}
void SyntaxHighlightController::setText(const QString &text) { m_document->setPlainText(text); }

void SyntaxHighlightController::setLanguage(const QString &id) {
    if (id == m_language) return;
    m_language = id;
    m_highlighter->restyle(true);
    Q_EMIT changed();
}

void SyntaxHighlightController::setTheme(StyleMap theme) {
    m_theme = std::move(theme);
    m_highlighter->restyle(false);
    Q_EMIT changed();
}

int SyntaxHighlightController::parseCount() const { return m_highlighter->parses; }
