// The dump command builder, whose names come from the server and whose password comes from
// the user: the bytes cut at NUL bytes into a database name, a password and table names, built
// for mysqldump and pg_dump, local and remote. Read back by a small reader of POSIX shell words
// and by libpq's connection-string parser, each name and the password come back as exactly one
// word or value, unchanged; a remote script assigns the password in its first word, a local
// command starts with the program; a name mysqldump would read as an option is refused,
// never passed.
#include <libpq-fe.h>

#include "core/utils/app_exception.h"
#include "domain/services/db/io/db_cli_commands.h"
#include "fuzz_input.h"

namespace {

// Words as a POSIX shell splits them: blanks separate, single quotes keep everything, a
// backslash outside quotes keeps the next character, | and > are words of their own.
// Double quotes do not occur unquoted in the builder's output; they end the reading.
std::optional<QStringList> shellWords(const QString &text) {
    QStringList out;
    QString word;
    bool inWord = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\'') {
            const qsizetype end = text.indexOf(u'\'', i + 1);
            if (end < 0) return std::nullopt;
            word += text.mid(i + 1, end - i - 1);
            inWord = true;
            i = end;
        } else if (c == u'\\') {
            if (i + 1 >= text.size()) return std::nullopt;
            word += text[++i];
            inWord = true;
        } else if (c == u' ') {
            if (inWord) out << word;
            word.clear();
            inWord = false;
        } else if (c == u'|' || c == u'>' || c == u'"' || c == u'$' || c == u'`' || c == u';') {
            if (c == u'"' || c == u'$' || c == u'`' || c == u';') return std::nullopt;
            if (inWord) out << word;
            word.clear();
            inWord = false;
            out << QString(c);
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) out << word;
    return out;
}

// The name inside a double-quoted pg_dump pattern, or none when it is not one.
std::optional<QString> unquotePattern(const QString &pattern) {
    if (pattern.size() < 2 || !pattern.startsWith(u'"') || !pattern.endsWith(u'"')) return std::nullopt;
    const QString inner = pattern.mid(1, pattern.size() - 2);
    QString out;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner[i] == u'"') {
            if (i + 1 >= inner.size() || inner[i + 1] != u'"') return std::nullopt;
            ++i;
        }
        out += inner[i];
    }
    return out;
}

// The one value of the connection string, as libpq reads it; the limit checked too.
void checkConnString(const QString &conninfo, const QString &database, int timeout) {
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    fuzz::require(options != nullptr);
    int set = 0;
    for (PQconninfoOption *o = options; o->keyword; ++o) {
        if (!o->val) continue;
        ++set;
        const QString key = QString::fromUtf8(o->keyword), val = QString::fromUtf8(o->val);
        if (key == QLatin1String("dbname"))
            fuzz::require(val == database);
        else if (key == QLatin1String("connect_timeout"))
            fuzz::require(val == QString::number(timeout));
        else
            fuzz::require(false); // nothing of the name became a setting of its own
    }
    fuzz::require(set == 2);
    PQconninfoFree(options);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const db_cli::Family family = (selector & 1) ? db_cli::Family::postgres : db_cli::Family::mysql;
    const bool remote = selector & 2;
    QStringList parts = fuzz::textOf(data, size).split(QChar(u'\0'));
    if (parts.size() < 2) return 0;
    // With a database in the profile, PostgreSQL dumps the chosen schema of it.
    const bool schemaMode = selector & 32;
    const db_cli::Target t{QStringLiteral("db.host"), 5432, QStringLiteral("user"), parts.takeAt(1),
                           schemaMode ? QStringLiteral("appdb") : QString()};
    db_cli::DumpRequest r;
    r.database = parts.takeFirst();
    r.tables = parts;
    r.compress = selector & 4;
    r.noData = selector & 8;
    r.noCreateInfo = selector & 16;
    // A text the builder never has to carry: the shell cannot pass a NUL, and an empty
    // database is resolved before the builder.
    if (r.database.isEmpty()) return 0;

    const std::optional<QString> refused = db_cli::refusedDumpName(family, r);
    try {
        const QString cmd =
            remote ? db_cli::backupRemoteScript(family, t, r)
                   : db_cli::backupDumpCommand(family, QStringLiteral("/usr/bin/dump"), t, r, QStringLiteral("/out/f.sql"));
        fuzz::require(!refused);
        const std::optional<QStringList> words = shellWords(cmd);
        fuzz::require(words.has_value());
        const QStringList &w = *words;
        const QString variable = db_cli::passwordVariable(family) + u'=';
        if (remote) {
            // The assignment is one word whose value is the password, and it is the only place.
            fuzz::require(!w.isEmpty() && w.first() == variable + t.password);
        } else {
            // The program comes first: no assignment in front of it carries the password.
            fuzz::require(!w.isEmpty() && w.first() == QLatin1String("/usr/bin/dump"));
        }
        if (family == db_cli::Family::mysql) {
            const qsizetype at = w.indexOf(QStringLiteral("--no-tablespaces"));
            fuzz::require(at >= 0 && at + 1 + r.tables.size() < w.size());
            // After the names comes the output part locally, nothing remotely.
            const qsizetype after = at + 2 + r.tables.size();
            fuzz::require(remote ? after == w.size()
                                 : (w.value(after) == QLatin1String(">") || w.value(after) == QLatin1String("|")));
            fuzz::require(w.value(at + 1) == r.database);
            for (qsizetype i = 0; i < r.tables.size(); ++i) fuzz::require(w.value(at + 2 + i) == r.tables[i]);
        } else {
            const qsizetype d = w.indexOf(QStringLiteral("-d"));
            fuzz::require(d >= 0 && d + 1 < w.size());
            checkConnString(w[d + 1], db_cli::pgScope(t, r.database).database, r.connectTimeoutSeconds);
            qsizetype seen = 0;
            for (qsizetype i = 0; i + 1 < w.size(); ++i) {
                if (w[i] == QLatin1String("-n")) {
                    fuzz::require(schemaMode && r.tables.isEmpty() && unquotePattern(w[i + 1]) == r.database);
                    continue;
                }
                if (w[i] != QLatin1String("-t")) continue;
                const QString table = r.tables.value(seen++);
                const QString pattern = w[i + 1];
                // The schema and the table are quoted apart: the chosen schema, or the schema of
                // a "schema.table" listing name; any other name is one quoted part.
                const qsizetype dot = table.indexOf(u'.');
                const std::optional<QString> schema = schemaMode ? std::optional<QString>(r.database)
                                                      : dot > 0  ? std::optional<QString>(table.left(dot))
                                                                 : std::nullopt;
                const QString name = schemaMode || dot <= 0 ? table : table.mid(dot + 1);
                if (schema) {
                    const QString left = db_cli::pgPatternName(*schema);
                    fuzz::require(pattern.startsWith(left + u'.'));
                    fuzz::require(unquotePattern(left) == *schema);
                    fuzz::require(unquotePattern(pattern.mid(left.size() + 1)) == name);
                } else {
                    fuzz::require(unquotePattern(pattern) == name);
                }
            }
            fuzz::require(seen == r.tables.size());
        }
    } catch (const AppException &) {
        // Only a refused name stops the builder.
        fuzz::require(refused.has_value() && refused->startsWith(u'-'));
    }
    return 0;
}
