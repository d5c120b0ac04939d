// The database chat's reading of an AI answer: the query and its reason taken out of the
// answer, then the read-only guard for each engine name (the selector byte picks it). A query
// the guard lets through is one statement starting with SELECT or WITH that holds no
// forbidden word, and it is never empty.
#include "domain/services/db_chat/db_chat_rules.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const QStringList engines{QStringLiteral("MySQL"), QStringLiteral("MariaDB"), QStringLiteral("PostgreSQL"),
                                     QStringLiteral("SQLite"), QStringLiteral("MSSQL"), QStringLiteral("Supabase")};
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QString answer = fuzz::textOrUtf16Of(selector, data, size);
    const QString engine = engines[selector % engines.size()];
    const QString sql = DbChatRules::extractSql(answer);
    (void)DbChatRules::tryExtractExplain(answer);
    // The guard also sees raw answers, as a model may write anything.
    for (const QString &candidate : {sql, answer}) {
        const std::optional<QString> passed = DbChatRules::sanitizeReadOnly(candidate, engine);
        if (!passed) continue;
        fuzz::require(!passed->isEmpty());
        fuzz::require(!passed->contains(QLatin1Char(';')));
        fuzz::require(!DbChatRules::hasForbiddenWord(*passed));
        const QString lower = passed->toLower();
        fuzz::require(lower.startsWith(QLatin1String("select")) || lower.startsWith(QLatin1String("with")));
    }
    return 0;
}
