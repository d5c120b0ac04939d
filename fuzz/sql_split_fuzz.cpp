// The statement splitter of every dialect: splitStatements, splitScript, and the streaming
// splitter fed in pieces, which must give what splitScript gives for the whole text, and count
// what it gives; the statements joined again split into the same statements; the walks that pass
// over quoted data in 64-byte windows cut where one that looks at every quote cuts. The UTF-8 walk
// over the text's bytes (whole, and streamed in pieces cut anywhere, inside characters too)
// must give the same statements and pieces as the text walk, and count what it gives.
#include "domain/services/db/sql/sql_formatter_service.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    constexpr SqlDialect kDialects[] = {SqlDialect::generic, SqlDialect::mySql, SqlDialect::postgreSql, SqlDialect::sqlite};
    const SqlDialect dialect = kDialects[selector % 4];
    const qsizetype chunk = 1 + (selector >> 2); // 1..64 characters per feed
    const QString text = fuzz::textOf(data, size);

    // The walks that pass over quoted data 64 bytes at a time cut where one that looks at every
    // quote cuts.
    SqlFormatterService::setQuotePassesForTesting(false);
    const QStringList reference = SqlFormatterService::splitStatements(text, dialect);
    const QStringList referenceScript = SqlFormatterService::splitScript(text, dialect);
    SqlFormatterService::setQuotePassesForTesting(true);

    // Statements joined again, each ended by a ";" on its own line, split into themselves.
    const QStringList statements = SqlFormatterService::splitStatements(text, dialect);
    fuzz::require(statements == reference);
    fuzz::require(SqlFormatterService::splitStatements(statements.join(QStringLiteral("\n;\n")), dialect) == statements);
    const QStringList whole = SqlFormatterService::splitScript(text, dialect);
    fuzz::require(whole == referenceScript);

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

    const QByteArray bytes = text.toUtf8();
    QStringList fromBytes;
    for (const QByteArrayView v : SqlFormatterService::splitStatementsUtf8(bytes, dialect)) fromBytes << QString::fromUtf8(v);
    fuzz::require(fromBytes == statements);
    SqlScriptStream textStream(dialect), byteStream(dialect), byteCounting(dialect);
    QList<SqlScriptPiece> textPieces = textStream.feedPieces(text);
    textPieces += textStream.finishPieces();
    qsizetype at = 0, byteCount = 0;
    auto same = [&](const QList<SqlScriptView> &views) {
        for (const SqlScriptView &v : views) {
            fuzz::require(at < textPieces.size());
            const SqlScriptPiece &p = textPieces[at++];
            fuzz::require(v.toString() == p.text && v.copyRow == p.copyRow && v.customDelimiter == p.customDelimiter);
        }
    };
    for (qsizetype from = 0; from < bytes.size(); from += chunk) {
        const QByteArrayView part = QByteArrayView(bytes).sliced(from, qMin(chunk, bytes.size() - from));
        same(byteStream.feedUtf8(part));
        byteCount += byteCounting.feedUtf8Count(part);
    }
    same(byteStream.finishUtf8());
    byteCount += byteCounting.finishUtf8Count();
    fuzz::require(at == textPieces.size());
    fuzz::require(byteCount == textPieces.size());

    (void)SqlFormatterService::format(text);
    (void)SqlFormatterService::uppercaseKeywords(text);
    return 0;
}
