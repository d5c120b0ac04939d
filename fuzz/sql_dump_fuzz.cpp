// The native SQL import's reading side: a dump file read by SqlFileReader, split by the
// streaming splitter of the chosen dialect, COPY statements parsed and their data lines turned
// into INSERT statements, as runImport does before anything reaches a server.
#include "domain/services/db/io/sql_dump_import.h"
#include "domain/services/db/sql/sql_formatter_service.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    constexpr SqlDialect kDialects[] = {SqlDialect::generic, SqlDialect::mySql, SqlDialect::postgreSql, SqlDialect::sqlite};
    const SqlDialect dialect = kDialects[selector % 4];
    const QString path = fuzz::writeScratch("dump.sql", fuzz::bytesOf(data, size));
    try {
        sql_dump::SqlFileReader reader(path);
        reader.open();
        SqlScriptStream stream(dialect);
        sql_dump::CopyTarget copy;
        auto take = [&](const QList<SqlScriptPiece> &pieces) {
            for (const SqlScriptPiece &p : pieces) {
                if (p.copyRow) {
                    if (copy.ok) (void)sql_dump::copyRowInsert(copy, p.text);
                } else if (p.text.trimmed().left(5).compare(QLatin1String("COPY "), Qt::CaseInsensitive) == 0) {
                    copy = sql_dump::parseCopyStatement(p.text.trimmed());
                }
            }
        };
        QString text;
        while (reader.next(text)) take(stream.feedPieces(text));
        take(stream.finishPieces());
    } catch (const AppException &) {}
    return 0;
}
