#pragma once
// The colouring of one query tab's document. Every change tokenises the whole text once (so an
// opener far above can change what a line is) and re-applies formats only to the blocks whose
// runs changed.
#include <QList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QVector>

#include "domain/services/sql_editor/sql_assist.h"

class QTextDocument;

class SqlHighlightingController : public QSyntaxHighlighter {
    Q_OBJECT
public:
    // Run within one block: offset from the block's start.
    struct BlockRun {
        int start = 0;
        int length = 0;
        SqlAssist::Token token = SqlAssist::Token::keyword;
        bool operator==(const BlockRun &) const = default;
    };

    explicit SqlHighlightingController(QTextDocument *document);

    static QTextCharFormat formatOf(SqlAssist::Token token);
    // The runs a block shows now (tests and the benchmark).
    QList<BlockRun> runsOf(int blockNumber) const;

protected:
    void highlightBlock(const QString &text) override;

private:
    void retokenise();
    void refreshStaleBlocks();

    QVector<QList<BlockRun>> m_runs; // per block number, of the text as it is now
};
