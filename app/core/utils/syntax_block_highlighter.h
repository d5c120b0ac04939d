#pragma once
// The highlighter's block-by-block adapter for a QTextDocument: each block is tokenised from the
// regions left open by the block before it (carried as the block state), so an edit re-colours
// only the blocks whose runs or end state change. Every block keeps its runs, so new colours
// (a theme change) are applied without tokenising again.
//
// The styler turns a scope's classes (outermost first) into a format; its results are kept per
// scope until the styler changes. A block whose tokenising fails is left uncoloured and keeps
// nothing, so its next change tokenises it again.
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <functional>
#include <vector>

#include "core/utils/syntax_highlighter.h"

class SyntaxBlockHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    using Styler = std::function<QTextCharFormat(const QStringList &classes)>;

    explicit SyntaxBlockHighlighter(QTextDocument *document);

    // Tokenises the document anew (when the id names another language).
    void setLanguage(const QString &id);
    QString language() const { return m_languageId; }
    // Applies new colours from the kept runs.
    void setStyler(Styler styler);
    // Off: no colours and no tokenising; switching on tokenises the whole document.
    void setColouring(bool on);
    bool colouring() const { return m_colouring; }

    // Blocks tokenised so far (tests check that recolouring costs none).
    int tokenizedBlocks() const { return m_tokenized; }
    // The kept runs of a block (empty when it has none), with their scopes' classes.
    QList<QPair<QStringList, QString>> runsOf(const QTextBlock &block) const;

protected:
    void highlightBlock(const QString &text) override;

private:
    const QTextCharFormat &formatFor(int scope);
    void recolour();

    const syntax::Language *m_language = nullptr;
    QString m_languageId;
    Styler m_styler;
    bool m_colouring = true;
    bool m_reuseRuns = false;
    int m_tokenized = 0;
    syntax::ScopeTable m_scopes;
    syntax::StateTable m_states;
    std::vector<QTextCharFormat> m_formats;
    std::vector<bool> m_formatKnown;
};
