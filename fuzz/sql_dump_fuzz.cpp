// The native SQL import's reading side: a dump file read by SqlFileReader in pieces of a size the
// selector picks, split by the streaming splitter of the chosen dialect, COPY statements parsed
// and their data lines turned into INSERT statements, as runImport does before anything reaches
// a server. The pieces together must be the UTF-8 of what a decoder reads from the whole file.
#include "domain/services/db/io/sql_dump_import.h"
#include "domain/services/db/sql/sql_formatter_service.h"
#include "fuzz_input.h"

#include <QStringDecoder>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    constexpr SqlDialect kDialects[] = {SqlDialect::generic, SqlDialect::mySql, SqlDialect::postgreSql, SqlDialect::sqlite};
    const SqlDialect dialect = kDialects[selector % 4];
    const QByteArray file = fuzz::bytesOf(data, size);
    const QString path = fuzz::writeScratch("dump.sql", file);
    try {
        sql_dump::SqlFileReader reader(path, 1 + (selector >> 2));
        reader.open();
        SqlScriptStream stream(dialect);
        sql_dump::CopyTarget copy;
        auto take = [&](const QList<SqlScriptView> &views) {
            for (const SqlScriptView &v : views) {
                const QString text = v.toString();
                if (v.copyRow) {
                    if (copy.ok) (void)sql_dump::copyRowInsert(copy, text);
                } else if (text.trimmed().left(5).compare(QLatin1String("COPY "), Qt::CaseInsensitive) == 0) {
                    copy = sql_dump::parseCopyStatement(text.trimmed());
                }
            }
        };
        QByteArray read, bytes;
        while (reader.nextUtf8(bytes)) {
            fuzz::require(bytes.isValidUtf8());
            read += bytes;
            take(stream.feedUtf8(bytes));
        }
        take(stream.finishUtf8());
        QStringDecoder decoder(QStringDecoder::Utf8);
        fuzz::require(read == QString(decoder(file)).toUtf8());
    } catch (const AppException &) {}
    return 0;
}
