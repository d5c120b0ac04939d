// The statement splitter of every dialect: splitStatements, splitScript, and the streaming
// splitter fed in pieces, which must give what splitScript gives for the whole text, and count
// what it gives; the statements joined again split into the same statements.
#include "domain/services/db/sql/sql_formatter_service.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    constexpr SqlDialect kDialects[] = {SqlDialect::generic, SqlDialect::mySql, SqlDialect::postgreSql, SqlDialect::sqlite};
    const SqlDialect dialect = kDialects[selector % 4];
    const qsizetype chunk = 1 + (selector >> 2); // 1..64 characters per feed
    const QString text = fuzz::textOf(data, size);

    // Statements joined again, each ended by a ";" on its own line, split into themselves.
    const QStringList statements = SqlFormatterService::splitStatements(text, dialect);
    fuzz::require(SqlFormatterService::splitStatements(statements.join(QStringLiteral("\n;\n")), dialect) == statements);
    const QStringList whole = SqlFormatterService::splitScript(text, dialect);

    SqlScriptStream stream(dialect), all(dialect), counting(dialect);
    QStringList pieces;
    qsizetype made = 0, counted = 0;
    // The file reader's decoder never cuts a surrogate pair; neither do these pieces.
    for (qsizetype at = 0; at < text.size();) {
        qsizetype n = qMin(chunk, text.size() - at);
        if (at + n < text.size() && text.at(at + n - 1).isHighSurrogate()) ++n;
        pieces += stream.feed(QStringView(text).mid(at, n));
        made += all.feedPieces(QStringView(text).mid(at, n)).size();
        counted += counting.feedCount(QStringView(text).mid(at, n));
        at += n;
    }
    pieces += stream.finish();
    made += all.finishPieces().size();
    counted += counting.finishCount();
    fuzz::require(pieces == whole);
    fuzz::require(counted == made);

    (void)SqlFormatterService::format(text);
    (void)SqlFormatterService::uppercaseKeywords(text);
    return 0;
}
