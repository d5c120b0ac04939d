#include "domain/services/db/io/db_cli_commands.h"

#include <QProcessEnvironment>
#include <QRegularExpression>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/engine_dialect.h"

namespace db_cli {

namespace {

const QString kPathPrefix =
    QStringLiteral("/opt/homebrew/bin:/opt/homebrew/sbin:/usr/local/bin:/usr/local/mysql/bin:/usr/bin:/bin:");

QString pgIdent(const QString &name) { return BaseSession::quoteIdentifier(name, SqlDialect::postgreSql); }
QString myIdent(const QString &name) { return BaseSession::quoteIdentifier(name, SqlDialect::mySql); }

// Connection options of a client or dump program.
QStringList connectionArgs(Family family, const Target &t) {
    if (family == Family::postgres)
        return {QStringLiteral("-h"),    sh(t.host),           QStringLiteral("-p"),
                QString::number(t.port), QStringLiteral("-U"), sh(t.user)};
    return {QStringLiteral("-h"), sh(t.host), QStringLiteral("-P"), QString::number(t.port), QStringLiteral("-u"), sh(t.user)};
}

// Runs `body` so that its output goes to `file` only when it succeeded.
QString intoFile(const QString &body, const QString &file, bool redirect) {
    const QString partial = sh(file + QStringLiteral(".partial"));
    QString out = body;
    if (redirect) out += QStringLiteral(" > ") + partial;
    out += QStringLiteral(" && mv -f -- ") + partial + u' ' + sh(file);
    out += QStringLiteral(" || { rc=$?; rm -f -- ") + partial + QStringLiteral("; exit $rc; }");
    return out;
}

const QString kPipefail = QStringLiteral("set -o pipefail; ");

// Reads the password (up to a NUL byte) from standard input into the variable.
QString readPassword(Family family) {
    const QString var = passwordVariable(family);
    return QStringLiteral("IFS= read -r -d '' ") + var + QStringLiteral(" || exit 90; export ") + var + QStringLiteral("; ");
}

} // namespace

QString shSingleQuote(const QString &text) {
    QString out = text;
    return out.replace(u'\'', QStringLiteral("'\\''"));
}

QString sh(const QString &value) { return u'\'' + shSingleQuote(value) + u'\''; }

bool isBenignDbWarning(const QString &line) {
    const QString l = line.toLower();
    return l.contains(QLatin1String("deprecated program name")) || l.contains(QLatin1String("ssl-verify-server-cert")) ||
           l.contains(QLatin1String("using a password on the command line")) ||
           l.contains(QLatin1String("insecure passwordless login"));
}

std::optional<Family> familyFor(const QString &engine) {
    switch (dialectForEngine(engine)) {
    case SqlDialect::postgreSql: return Family::postgres;
    case SqlDialect::mySql: return Family::mysql;
    default: return std::nullopt;
    }
}

QString clientName(Family family) { return family == Family::postgres ? QStringLiteral("psql") : QStringLiteral("mysql"); }
QString dumpName(Family family) { return family == Family::postgres ? QStringLiteral("pg_dump") : QStringLiteral("mysqldump"); }
QString passwordVariable(Family family) {
    return family == Family::postgres ? QStringLiteral("PGPASSWORD") : QStringLiteral("MYSQL_PWD");
}

QString extendedPath(const QString &inherited) { return kPathPrefix + inherited; }

QMap<QString, QString> processEnvironment() {
    QMap<QString, QString> out;
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &k : env.keys()) out.insert(k, env.value(k));
    return out;
}

QMap<QString, QString> childEnvironment(const QMap<QString, QString> &base, Family family, const QString &password) {
    QMap<QString, QString> env = base;
    env.insert(QStringLiteral("PATH"), extendedPath(base.value(QStringLiteral("PATH"))));
    env.insert(passwordVariable(family), password);
    return env;
}

Target targetOf(const ConnectionProfile &profile) {
    return {profile.host, profile.port, profile.username, profile.password, profile.dbName.value_or(QString()).trimmed()};
}

PgScope pgScope(const Target &t, const QString &name) {
    if (t.dbName.isEmpty()) return {name, QString()};
    return {t.dbName, name};
}

QString pgPatternName(const QString &name) { return pgIdent(name); }

QString pgConnValue(const QString &value) {
    QString out = value;
    out.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + out + u'\'';
}

QString pgConnString(const QString &database, int connectTimeoutSeconds) {
    return QStringLiteral("dbname=") + pgConnValue(database) + QStringLiteral(" connect_timeout=") +
           QString::number(qMax(1, connectTimeoutSeconds));
}

std::optional<QString> refusedDumpName(Family family, const DumpRequest &r) {
    if (family != Family::mysql) return std::nullopt;
    if (r.database.startsWith(u'-')) return r.database;
    for (const QString &table : r.tables)
        if (table.startsWith(u'-')) return table;
    return std::nullopt;
}

QString dumpNameRefusal(const QString &name) { return AppStrings::of("dbcli_dump_name_refused").arg(name); }

QStringList dumpArguments(Family family, const Target &t, const DumpRequest &r) {
    if (const std::optional<QString> refused = refusedDumpName(family, r)) throw AppException(dumpNameRefusal(*refused));
    QStringList a = connectionArgs(family, t);
    if (family == Family::mysql) {
        if (r.noData) a << QStringLiteral("--no-data");
        if (r.noCreateInfo)
            a << QStringLiteral("--no-create-info");
        else
            a << QStringLiteral("--routines") << QStringLiteral("--triggers") << QStringLiteral("--events");
        a << QStringLiteral("--single-transaction") << QStringLiteral("--skip-lock-tables") << QStringLiteral("--no-tablespaces");
        a << sh(r.database);
        for (const QString &table : r.tables) a << sh(table);
        return a;
    }
    const PgScope scope = pgScope(t, r.database);
    if (r.noData) a << QStringLiteral("--schema-only");
    if (r.noCreateInfo) a << QStringLiteral("--data-only");
    if (!scope.schema.isEmpty() && r.tables.isEmpty()) a << QStringLiteral("-n") << sh(pgPatternName(scope.schema));
    for (const QString &table : r.tables) {
        QString pattern;
        if (!scope.schema.isEmpty()) {
            pattern = pgPatternName(scope.schema) + u'.' + pgPatternName(table);
        } else {
            // A database-wide listing names its tables "schema.table".
            const qsizetype dot = table.indexOf(u'.');
            pattern = dot > 0 ? pgPatternName(table.left(dot)) + u'.' + pgPatternName(table.mid(dot + 1)) : pgPatternName(table);
        }
        a << QStringLiteral("-t") << sh(pattern);
    }
    a << QStringLiteral("-d") << sh(pgConnString(scope.database, r.connectTimeoutSeconds));
    return a;
}

QString localDumpCommand(Family family, const QString &program, const Target &t, const DumpRequest &r, const QString &filePath) {
    const QString dump = sh(program) + u' ' + dumpArguments(family, t, r).join(u' ');
    if (r.compress) return kPipefail + intoFile(dump + QStringLiteral(" | gzip"), filePath, true);
    if (family == Family::postgres)
        return kPipefail + intoFile(dump + QStringLiteral(" -f ") + sh(filePath + QStringLiteral(".partial")), filePath, false);
    return kPipefail + intoFile(dump, filePath, true);
}

QString remoteDumpCommand(Family family, const Target &t, const DumpRequest &r) {
    QString script = kPipefail + readPassword(family) + dumpName(family) + u' ' + dumpArguments(family, t, r).join(u' ');
    if (r.compress) script += QStringLiteral(" | gzip");
    return remoteShell(script);
}

QString backupDumpCommand(Family family, const QString &program, const Target &t, const DumpRequest &r, const QString &outputPath) {
    const QString dump = sh(program) + u' ' + dumpArguments(family, t, r).join(u' ');
    if (r.compress) return dump + QStringLiteral(" | gzip > ") + sh(outputPath);
    if (family == Family::postgres) return dump + QStringLiteral(" -f ") + sh(outputPath);
    return dump + QStringLiteral(" > ") + sh(outputPath);
}

QString backupRemoteScript(Family family, const Target &t, const DumpRequest &r) {
    return passwordVariable(family) + u'=' + sh(t.password) + u' ' + dumpName(family) + u' ' + dumpArguments(family, t, r).join(u' ');
}

QString pgRestoreDatabase(const Target &t, const RestoreRequest &r) { return t.dbName.isEmpty() ? r.target : t.dbName; }

QString collationFilter() { return QStringLiteral("sed -E 's/_uca1400_[A-Za-z0-9_]+_(ci|cs)/_unicode_ci/g'"); }

QString schemaFilter() { return QStringLiteral("sed -E 's/^CREATE SCHEMA ([^ ;]+);$/CREATE SCHEMA IF NOT EXISTS \\1;/'"); }

bool rewriteUca1400(QString &sql) {
    static const QRegularExpression re(QStringLiteral("_uca1400_[A-Za-z0-9_]+_(ci|cs)"));
    if (!sql.contains(QLatin1String("_uca1400_"))) return false;
    const QString before = sql;
    sql.replace(re, QStringLiteral("_unicode_ci"));
    return sql != before;
}

QString localRestoreCommand(Family family, const QString &client, const Target &t, const RestoreRequest &r) {
    const bool gz = r.filePath.endsWith(QLatin1String(".gz"));
    const QStringList conn = connectionArgs(family, t);
    QString cmd = kPipefail;
    if (family == Family::postgres) {
        const QString db = pgRestoreDatabase(t, r);
        if (t.dbName.isEmpty()) {
            cmd += sh(client) + u' ' + conn.join(u' ') + QStringLiteral(" -d postgres -c ") +
                   sh(QStringLiteral("CREATE DATABASE ") + pgIdent(r.target)) + QStringLiteral(" 2>/dev/null; ");
        }
        const QString loader =
            sh(client) + QStringLiteral(" -v ON_ERROR_STOP=1 ") + conn.join(u' ') + QStringLiteral(" -d ") + sh(db);
        if (gz)
            cmd += QStringLiteral("gunzip -c ") + sh(r.filePath) + QStringLiteral(" | ") + schemaFilter();
        else
            cmd += schemaFilter() + u' ' + sh(r.filePath);
        return cmd + QStringLiteral(" | ") + loader;
    }
    cmd += sh(client) + u' ' + conn.join(u' ') + QStringLiteral(" -e ") +
           sh(QStringLiteral("CREATE DATABASE IF NOT EXISTS ") + myIdent(r.target)) + QStringLiteral(" && ");
    const QString loader =
        sh(client) + u' ' + conn.join(u' ') + QStringLiteral(" --default-character-set=utf8mb4 ") + sh(r.target);
    if (gz)
        cmd += QStringLiteral("gunzip -c ") + sh(r.filePath) + QStringLiteral(" | ") + collationFilter() + QStringLiteral(" | ") +
               loader;
    else
        cmd += collationFilter() + u' ' + sh(r.filePath) + QStringLiteral(" | ") + loader;
    return cmd;
}

QString remoteRestoreCommand(Family family, const Target &t, const RestoreRequest &r) {
    const QStringList conn = connectionArgs(family, t);
    QString script = kPipefail + readPassword(family);
    if (family == Family::postgres) {
        if (t.dbName.isEmpty()) {
            script += QStringLiteral("psql ") + conn.join(u' ') + QStringLiteral(" -d postgres -c ") +
                      sh(QStringLiteral("CREATE DATABASE ") + pgIdent(r.target)) + QStringLiteral(" < /dev/null 2>/dev/null; ");
        }
        script += schemaFilter() + QStringLiteral(" | psql -v ON_ERROR_STOP=1 ") + conn.join(u' ') + QStringLiteral(" -d ") +
                  sh(pgRestoreDatabase(t, r));
        return remoteShell(script);
    }
    script +=
        collationFilter() + QStringLiteral(" | mysql ") + conn.join(u' ') + QStringLiteral(" --default-character-set=utf8mb4");
    return remoteShell(script);
}

QByteArray remoteStdinPrefix(Family family, const Target &t, const RestoreRequest &r) {
    QByteArray out = t.password.toUtf8();
    out.append('\0');
    if (family == Family::mysql) {
        out += (QStringLiteral("CREATE DATABASE IF NOT EXISTS ") + myIdent(r.target) + QStringLiteral(";\nUSE ") +
                myIdent(r.target) + QStringLiteral(";\n"))
                   .toUtf8();
    }
    return out;
}

QString remoteShell(const QString &script) { return QStringLiteral("bash -c ") + sh(script); }

} // namespace db_cli
