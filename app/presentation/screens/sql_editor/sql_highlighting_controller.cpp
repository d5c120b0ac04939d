#include "presentation/screens/sql_editor/sql_highlighting_controller.h"

#include <QFont>
#include <QTextBlock>
#include <QTextBlockUserData>
#include <QTextDocument>

namespace {

// What a block was last formatted with, carried by the block through edits.
class AppliedRuns : public QTextBlockUserData {
public:
    QList<SqlHighlightingController::BlockRun> runs;
};

} // namespace

SqlHighlightingController::SqlHighlightingController(QTextDocument *document) : QSyntaxHighlighter(static_cast<QObject *>(nullptr)) {
    setParent(document);
    // Connected before the base class's own slot, so highlightBlock finds the new runs.
    connect(document, &QTextDocument::contentsChange, this, [this] { retokenise(); });
    retokenise();
    setDocument(document);
    // After the base class has redone the edited blocks: the others whose runs moved.
    connect(document, &QTextDocument::contentsChange, this, [this] { refreshStaleBlocks(); });
}

QTextCharFormat SqlHighlightingController::formatOf(SqlAssist::Token token) {
    QTextCharFormat f;
    switch (token) {
    case SqlAssist::Token::comment:
        f.setForeground(QColor(0xFF6A9955));
        f.setFontItalic(true);
        break;
    case SqlAssist::Token::string: f.setForeground(QColor(0xFFCE9178)); break;
    case SqlAssist::Token::number: f.setForeground(QColor(0xFFB5CEA8)); break;
    case SqlAssist::Token::keyword:
        f.setForeground(QColor(0xFF4FA6E0));
        f.setFontWeight(QFont::DemiBold);
        break;
    }
    return f;
}

QList<SqlHighlightingController::BlockRun> SqlHighlightingController::runsOf(int blockNumber) const {
    return blockNumber >= 0 && blockNumber < m_runs.size() ? m_runs[blockNumber] : QList<BlockRun>();
}

void SqlHighlightingController::retokenise() {
    QTextDocument *doc = qobject_cast<QTextDocument *>(parent());
    if (!doc) return;
    const QString text = doc->toPlainText();
    const QList<SqlAssist::Span> spans = SqlAssist::spans(text);
    m_runs = QVector<QList<BlockRun>>(doc->blockCount());
    // Block starts in the plain text: every block ends with one separator character.
    QVector<int> starts;
    starts.reserve(doc->blockCount());
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) starts << b.position();
    int block = 0;
    for (const SqlAssist::Span &s : spans) {
        int from = s.start;
        const int end = s.start + s.length;
        while (block + 1 < starts.size() && starts[block + 1] <= from) ++block;
        int b = block;
        while (from < end && b < starts.size()) {
            const int blockEnd = b + 1 < starts.size() ? starts[b + 1] - 1 : int(text.size());
            const int to = qMin(end, blockEnd);
            if (to > from) m_runs[b].append({from - starts[b], to - from, s.token});
            from = blockEnd + 1;
            ++b;
        }
    }
}

void SqlHighlightingController::highlightBlock(const QString &) {
    const QList<BlockRun> runs = runsOf(currentBlock().blockNumber());
    for (const BlockRun &r : runs) setFormat(r.start, r.length, formatOf(r.token));
    auto *applied = new AppliedRuns;
    applied->runs = runs;
    setCurrentBlockUserData(applied);
}

void SqlHighlightingController::refreshStaleBlocks() {
    QTextDocument *doc = document();
    if (!doc) return;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        auto *applied = static_cast<AppliedRuns *>(b.userData());
        const QList<BlockRun> now = runsOf(b.blockNumber());
        if (applied ? applied->runs != now : !now.isEmpty()) rehighlightBlock(b);
    }
}
