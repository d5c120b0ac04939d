#include "core/utils/syntax_block_highlighter.h"

#include <QTextDocument>

namespace {

// What a block keeps: its runs and the state at its end.
class BlockRuns : public QTextBlockUserData {
public:
    std::vector<syntax::Token> tokens;
    int endState = 0;
};

} // namespace

SyntaxBlockHighlighter::SyntaxBlockHighlighter(QTextDocument *document)
    : QSyntaxHighlighter(document), m_language(syntax::language(QStringLiteral("plaintext"))),
      m_languageId(QStringLiteral("plaintext")) {}

void SyntaxBlockHighlighter::setLanguage(const QString &id) {
    if (id == m_languageId) return;
    m_languageId = id;
    m_language = syntax::language(id);
    // Scopes and states are the language's rules; start both afresh.
    m_scopes = syntax::ScopeTable();
    m_states = syntax::StateTable();
    m_formats.clear();
    m_formatKnown.clear();
    rehighlight();
}

void SyntaxBlockHighlighter::setStyler(Styler styler) {
    m_styler = std::move(styler);
    m_formats.clear();
    m_formatKnown.clear();
    recolour();
}

void SyntaxBlockHighlighter::setColouring(bool on) {
    if (on == m_colouring) return;
    m_colouring = on;
    rehighlight();
}

void SyntaxBlockHighlighter::recolour() {
    if (!document()) return;
    m_reuseRuns = true;
    rehighlight();
    m_reuseRuns = false;
}

const QTextCharFormat &SyntaxBlockHighlighter::formatFor(int scope) {
    if (size_t(scope) >= m_formats.size()) {
        m_formats.resize(size_t(m_scopes.size()));
        m_formatKnown.resize(size_t(m_scopes.size()), false);
    }
    if (!m_formatKnown[size_t(scope)]) {
        m_formats[size_t(scope)] = m_styler ? m_styler(m_scopes.chain(scope)) : QTextCharFormat();
        m_formatKnown[size_t(scope)] = true;
    }
    return m_formats[size_t(scope)];
}

void SyntaxBlockHighlighter::highlightBlock(const QString &text) {
    if (!m_colouring || syntax::isPlainText(*m_language)) {
        setCurrentBlockUserData(nullptr);
        setCurrentBlockState(0);
        return;
    }
    auto *kept = static_cast<BlockRuns *>(currentBlockUserData());
    if (!(m_reuseRuns && kept)) {
        syntax::LineState state = m_states.state(previousBlockState());
        std::vector<syntax::Token> tokens;
        ++m_tokenized;
        if (!syntax::tokenizeLine(*m_language, text, state, m_scopes, tokens)) {
            setCurrentBlockUserData(nullptr);
            setCurrentBlockState(0);
            return;
        }
        if (!kept) {
            kept = new BlockRuns;
            setCurrentBlockUserData(kept);
        }
        kept->tokens = std::move(tokens);
        kept->endState = m_states.id(state);
    }
    for (const syntax::Token &t : kept->tokens)
        if (t.scope != 0) setFormat(t.start, t.length, formatFor(t.scope));
    setCurrentBlockState(kept->endState);
}

QList<QPair<QStringList, QString>> SyntaxBlockHighlighter::runsOf(const QTextBlock &block) const {
    QList<QPair<QStringList, QString>> out;
    const auto *kept = static_cast<const BlockRuns *>(block.userData());
    if (!kept) return out;
    const QString text = block.text();
    for (const syntax::Token &t : kept->tokens) out.append({m_scopes.chain(t.scope), text.mid(t.start, t.length)});
    return out;
}
