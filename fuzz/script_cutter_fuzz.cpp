// The statements the script dialogs offer: the bytes as a script (its texts come from the source
// database) cut in the MySQL, PostgreSQL and SQLite forms. Joining the statements with ";" and a
// line break and cutting again gives the same statements, and a statement holds no line comment
// left to drop.
#include "domain/services/db/sql/script_cutter.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString script = fuzz::textOf(data, size);
    for (SqlDialect form : {SqlDialect::mySql, SqlDialect::postgreSql, SqlDialect::sqlite}) {
        const QStringList statements = cutScriptStatements(script, form);
        for (const QString &s : statements) {
            fuzz::require(!s.isEmpty());
            fuzz::require(dropLineComments(s, form) == s);
        }
        fuzz::require(cutScriptStatements(statements.join(QStringLiteral(";\n")), form) == statements);
    }
    return 0;
}
