#include "domain/services/db/io/sql_restore.h"

#include <algorithm>
#include <QRegularExpression>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/io/db_io_job.h"
#include "domain/services/db/io/native_backup_format.h"
#include "domain/services/db/io/sql_dump_import.h"
#include "domain/services/db/io/sql_restore_reader.h"

namespace sql_restore {

namespace {

QString restoreFailure(const std::exception &e) { return displayMessage(e); }

// A whole statement that opens or ends a transaction.
bool isTransactionControl(const QString &statement) {
    static const QRegularExpression re(
        QStringLiteral("^(BEGIN(\\s+(WORK|TRANSACTION))?|START\\s+TRANSACTION|COMMIT(\\s+(WORK|TRANSACTION))?|"
                       "ROLLBACK(\\s+(WORK|TRANSACTION))?)$"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(statement.simplified()).hasMatch();
}

// DDL that MySQL commits on its own.
bool isDdl(const QString &statement) {
    static const QRegularExpression re(QStringLiteral("^(CREATE|ALTER|DROP|TRUNCATE|RENAME)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(statement).hasMatch();
}

bool isReplicationRoleSet(const QString &statement) {
    static const QRegularExpression re(QStringLiteral("^SET\\s+(SESSION\\s+)?session_replication_role\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(statement).hasMatch();
}

// The database a MySQL USE or CREATE DATABASE names (none for other statements).
std::optional<QString> namedDatabase(const QString &statement) {
    static const QRegularExpression re(
        QStringLiteral("^(?:USE|CREATE\\s+(?:DATABASE|SCHEMA)(?:\\s+IF\\s+NOT\\s+EXISTS)?)\\s+(`(?:[^`]|``)*`|[^\\s;/]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(statement);
    if (!m.hasMatch()) return std::nullopt;
    QString name = m.captured(1);
    if (name.startsWith(u'`')) name = name.mid(1, name.size() - 2).replace(QStringLiteral("``"), QStringLiteral("`"));
    return name;
}

bool isCopyFromStdin(const QString &statement) {
    static const QRegularExpression re(QStringLiteral("^COPY\\s+.+?\\s+FROM\\s+stdin\\b"),
                                       QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return re.match(statement).hasMatch();
}

class RestoreRun {
public:
    RestoreRun(BaseSession &session, const Request &request, const Hooks &hooks)
        : m_session(session), m_request(request), m_hooks(hooks),
          m_query(hooks.query ? hooks.query : native_backup::sessionQuery(session)),
          m_scope(native_backup::scopeFor(request.profile, request.database)) {}

    Outcome go();

private:
    void log(const QString &text, LogType type = LogType::info) const {
        if (m_hooks.log) m_hooks.log(text, type);
    }
    void progress(double p) const {
        if (m_hooks.progress) m_hooks.progress(p);
    }
    bool postgres() const { return m_scope.dialect == SqlDialect::postgreSql; }
    bool mysql() const { return m_scope.dialect == SqlDialect::mySql; }
    void selectDatabase();
    void checkHeaderLine(const QString &line);
    bool runStmt(const QString &statement);
    bool fail(const QString &statement, const QString &why);
    void copyLine(const QString &line);
    bool endCopy();

    BaseSession &m_session;
    const Request &m_request;
    const Hooks &m_hooks;
    native_backup::Query m_query;
    native_backup::Scope m_scope;
    Outcome m_out;
    qint64 m_line = 0;
    bool m_native = false;
    bool m_sawStatement = false;
    bool m_inTransaction = false;
    qint64 m_transactionStatements = 0;
    bool m_ddlRan = false;
    // The COPY block being read: its statement, its reader, its first failure.
    bool m_inCopy = false;
    QString m_copyStatement;
    sql_dump::CopyTarget m_copy;
    QString m_copyFailure;
    qint64 m_copyRows = 0;
};

void RestoreRun::selectDatabase() {
    if (mysql()) {
        log(QStringLiteral("📌 Memilih database: ") + m_request.database);
        m_query(QStringLiteral("USE ") + native_backup::quoteName(m_request.database, SqlDialect::mySql));
    } else if (postgres() && !m_scope.schema.isEmpty()) {
        m_query(QStringLiteral("SET search_path TO ") + native_backup::quoteName(m_scope.schema, SqlDialect::postgreSql));
    }
}

void RestoreRun::checkHeaderLine(const QString &line) {
    if (m_line == 2 && line == QLatin1String(" Wrenfold Premium Dump SQL")) m_native = true;
    if (!m_native || m_sawStatement || !postgres() || m_scope.schema.isEmpty()) return;
    static const QRegularExpression source(QStringLiteral("^ Source Schema\\s*:\\s?(.*)$"));
    const QRegularExpressionMatch m = source.match(line);
    if (m.hasMatch() && m.captured(1) != m_scope.schema)
        throw AppException(AppStrings::of("dbbackup_restore_other_schema").arg(m.captured(1), m_scope.schema));
}

bool RestoreRun::fail(const QString &statement, const QString &why) {
    ++m_out.failedStatements;
    const QString shown = shownStatement(statement);
    if (m_request.stopOnError) {
        log(native_backup::logRule());
        log(QStringLiteral("❌ STOP — error pada statement ke-") + QString::number(m_out.ok + m_out.failedStatements) + u':',
            LogType::error);
        log(QStringLiteral("   ") + shown, LogType::error);
        log(QStringLiteral("   ") + why, LogType::error);
        m_out.stopped = true;
        return false;
    }
    log(QStringLiteral("  ⚠ Skip: ") + shown, LogType::warn);
    log(QStringLiteral("    ") + why, LogType::warn);
    return true;
}

bool RestoreRun::runStmt(const QString &raw) {
    const QString statement = raw.trimmed();
    if (statement.isEmpty()) return true;
    m_sawStatement = true;
    if (m_inTransaction && isTransactionControl(statement)) {
        ++m_transactionStatements;
        return true;
    }
    if (mysql()) {
        const std::optional<QString> named = namedDatabase(statement);
        if (named && *named != m_request.database) {
            log(AppStrings::of("dbbackup_restore_other_database").arg(*named, m_request.database), LogType::warn);
            return true;
        }
    }
    if (postgres() && isCopyFromStdin(statement)) {
        m_inCopy = true;
        m_copyStatement = statement;
        m_copy = sql_dump::parseCopyStatement(statement);
        m_copyFailure = m_copy.ok ? QString() : m_copy.error;
        return true;
    }
    // Inside a PostgreSQL transaction a failure aborts it: in skip mode each statement gets a
    // savepoint, so the skipped one alone is undone and the COMMIT keeps the rest.
    const bool savepoint = postgres() && m_inTransaction && !m_request.stopOnError;
    try {
        if (savepoint) m_query(QStringLiteral("SAVEPOINT wf_restore"));
        m_query(statement);
        if (savepoint) m_query(QStringLiteral("RELEASE SAVEPOINT wf_restore"));
    } catch (const std::exception &e) {
        if (savepoint) {
            try {
                m_query(QStringLiteral("ROLLBACK TO SAVEPOINT wf_restore"));
            } catch (const std::exception &) {
                // The failure itself is what the user needs to read.
            }
        }
        if (m_native && postgres() && isReplicationRoleSet(statement)) {
            log(AppStrings::of("dbbackup_restore_replication_role").arg(restoreFailure(e)), LogType::warn);
            return true;
        }
        return fail(statement, restoreFailure(e));
    }
    ++m_out.ok;
    if (isDdl(statement)) m_ddlRan = true;
    if (m_out.ok % 100 == 0) log(QStringLiteral("  ✔ ") + QString::number(m_out.ok) + QStringLiteral(" statements..."));
    return true;
}

void RestoreRun::copyLine(const QString &line) {
    if (!m_copyFailure.isEmpty()) return;
    const bool savepoint = postgres() && m_inTransaction && !m_request.stopOnError;
    try {
        if (savepoint && m_copyRows++ == 0) m_query(QStringLiteral("SAVEPOINT wf_restore"));
        m_query(sql_dump::copyRowInsert(m_copy, line));
    } catch (const std::exception &e) {
        if (savepoint) {
            try {
                m_query(QStringLiteral("ROLLBACK TO SAVEPOINT wf_restore"));
            } catch (const std::exception &) {
            }
        }
        m_copyFailure = AppStrings::of("dbbackup_restore_copy_line").arg(QString::number(m_line), restoreFailure(e));
    }
}

bool RestoreRun::endCopy() {
    m_inCopy = false;
    const bool savepoint = postgres() && m_inTransaction && !m_request.stopOnError && m_copyRows > 0;
    m_copyRows = 0;
    if (!m_copyFailure.isEmpty()) return fail(m_copyStatement, m_copyFailure);
    if (savepoint) m_query(QStringLiteral("RELEASE SAVEPOINT wf_restore"));
    ++m_out.ok;
    if (m_out.ok % 100 == 0) log(QStringLiteral("  ✔ ") + QString::number(m_out.ok) + QStringLiteral(" statements..."));
    return true;
}

Outcome RestoreRun::go() {
    try {
        log(QStringLiteral("🔌 Menghubungkan ke database..."));
        async::take(m_session.connect(m_scope.connectAs));
        progress(0.1);
        selectDatabase();
        log(QStringLiteral("📂 Streaming file SQL..."));
        RestoreLineSource source(m_request.filePath);
        source.open();
        const qint64 size = source.fileSize();
        QHash<QString, qint64> expectedRows;
        SqlStreamSplitter splitter = SqlStreamSplitter::forDialect(m_scope.dialect);
        if (m_request.wrapInTransaction) {
            try {
                m_query(QStringLiteral("BEGIN"));
                m_inTransaction = true;
                log(QStringLiteral("🔒 Transaction dimulai (atomic restore)"));
            } catch (const std::exception &e) {
                log(QStringLiteral("  ⚠ BEGIN gagal: ") + restoreFailure(e), LogType::warn);
            }
        }
        double shown = 0.2;
        QString line;
        while (!m_out.stopped && source.next(line)) {
            if (m_hooks.cancelled && m_hooks.cancelled()) throw AppException(AppStrings::of("dbbackup_cancelled"));
            ++m_line;
            if (m_inCopy) {
                if (line == QLatin1String("\\.")) endCopy();
                else copyLine(line);
                continue;
            }
            if (m_request.verifyRows) {
                const QRegularExpressionMatch m = rowCountMarker().match(line);
                if (m.hasMatch()) expectedRows.insert(m.captured(1), m.captured(2).toLongLong());
            }
            checkHeaderLine(line);
            // psql's own commands between statements (pg_dump's \restrict lines): not SQL.
            if (postgres() && line.startsWith(u'\\') && splitter.idle()) {
                if (!line.startsWith(QLatin1String("\\restrict")) && !line.startsWith(QLatin1String("\\unrestrict")))
                    log(AppStrings::of("dbbackup_restore_psql_command").arg(shownStatement(line)), LogType::warn);
                continue;
            }
            if (size > 0) {
                const double p = std::clamp(double(source.bytesRead()) / double(size) * 0.8 + 0.15, 0.0, 0.95);
                if (p - shown > 0.01) {
                    progress(p);
                    shown = p;
                }
            }
            for (const QString &statement : splitter.add(QString(line + u'\n')))
                if (!runStmt(statement)) break;
        }
        if (m_inCopy && !m_out.stopped) endCopy(); // a block cut off by the end of the file
        if (!m_out.stopped)
            for (const QString &statement : splitter.flush())
                if (!runStmt(statement)) break;
        log(QStringLiteral("📋 Selesai memproses ") + QString::number(m_out.ok + m_out.failedStatements) + QStringLiteral(" statements"));
        if (m_transactionStatements > 0)
            log(QStringLiteral("ℹ️ ") + AppStrings::count(m_transactionStatements, QStringLiteral("dbbackup_restore_tx_skipped")));
        if (m_inTransaction) {
            if (m_out.stopped) {
                try {
                    m_query(QStringLiteral("ROLLBACK"));
                    log(QStringLiteral("↩️ ROLLBACK — semua perubahan dikembalikan."), LogType::warn);
                    if (mysql() && m_ddlRan) log(AppStrings::of("dbbackup_restore_ddl_committed"), LogType::warn);
                } catch (const std::exception &e) {
                    log(QStringLiteral("  ⚠ ROLLBACK gagal: ") + restoreFailure(e), LogType::warn);
                }
            } else {
                try {
                    m_query(QStringLiteral("COMMIT"));
                    log(QStringLiteral("✅ COMMIT — transaction selesai."), LogType::success);
                } catch (const std::exception &e) {
                    log(QStringLiteral("  ⚠ COMMIT gagal: ") + restoreFailure(e), LogType::warn);
                }
            }
        }
        if (!m_out.stopped) progress(1.0);
        log(native_backup::logRule());
        if (m_out.stopped) {
            log(QStringLiteral("🛑 Restore dihentikan karena error."), LogType::error);
            log(QStringLiteral("   ") + QString::number(m_out.ok) + QStringLiteral(" statement berhasil sebelum dihentikan."),
                LogType::error);
        } else if (m_out.failedStatements > 0) {
            log(QStringLiteral("⚠️ Restore selesai dengan PERINGATAN: ") + QString::number(m_out.ok) + QStringLiteral(" OK, ") +
                    QString::number(m_out.failedStatements) + QStringLiteral(" di-skip (lihat log ⚠)."),
                LogType::error);
            log(QStringLiteral("   Data mungkin tidak lengkap. Cek error di atas."), LogType::warn);
        } else {
            log(QStringLiteral("✅ Restore berhasil! ") + QString::number(m_out.ok) + QStringLiteral(" statements dijalankan."),
                LogType::success);
        }
        if (!m_out.stopped && m_request.verifyRows)
            verifyRestore(m_session, m_query, m_scope, expectedRows, [this](const QString &t, LogType k) { log(t, k); });
    } catch (const std::exception &e) {
        m_out.failed = true;
        log(QStringLiteral("❌ Error: ") + restoreFailure(e), LogType::error);
    }
    db_io::disposeQuietly(m_session);
    return m_out;
}

} // namespace

QString shownStatement(const QString &statement) {
    return statement.size() <= 70 ? statement : statement.left(70) + QStringLiteral("...");
}

Outcome run(BaseSession &session, const Request &request, const Hooks &hooks) { return RestoreRun(session, request, hooks).go(); }

void verifyRestore(BaseSession &session, const native_backup::Query &query, const native_backup::Scope &scope,
                   const QHash<QString, qint64> &expectedRows, const std::function<void(const QString &, LogType)> &log) {
    log(native_backup::logRule(), LogType::info);
    log(QStringLiteral("🔍 Verifikasi pasca-restore (jumlah baris per tabel)..."), LogType::info);
    const bool pg = scope.dialect == SqlDialect::postgreSql;
    try {
        const QStringList tables = native_backup::listTables(session, query, scope);
        if (tables.isEmpty()) {
            log(QStringLiteral("  ⚠ Tidak ada tabel ditemukan di target — restore mungkin gagal total."), LogType::error);
            return;
        }
        int good = 0, bad = 0;
        for (const QString &name : tables) {
            const qsizetype dot = name.indexOf(u'.');
            const QString shortName = dot > 0 ? name.mid(dot + 1) : name;
            QString reference;
            if (pg) {
                const QString schema = dot > 0 ? name.left(dot) : (scope.schema.isEmpty() ? QStringLiteral("public") : scope.schema);
                reference = native_backup::quoteName(schema, SqlDialect::postgreSql) + u'.' +
                            native_backup::quoteName(shortName, SqlDialect::postgreSql);
            } else {
                reference = native_backup::quoteName(scope.database, SqlDialect::mySql) + u'.' +
                            native_backup::quoteName(shortName, SqlDialect::mySql);
            }
            qint64 count = 0;
            try {
                const Rows rows = query(QStringLiteral("SELECT COUNT(*) AS c FROM ") + reference);
                count = rows.isEmpty() ? 0 : rows.first().valueAt(0).toLongLong();
            } catch (const std::exception &e) {
                log(QStringLiteral("  ✗ ") + shortName + QStringLiteral(" — gagal hitung baris: ") + restoreFailure(e), LogType::error);
                ++bad;
                continue;
            }
            const auto expected = expectedRows.constFind(shortName);
            if (expected == expectedRows.constEnd()) {
                log(QStringLiteral("  • ") + shortName + QStringLiteral(" — ") + QString::number(count) +
                        QStringLiteral(" baris (tanpa acuan di file)"),
                    LogType::info);
                ++good;
            } else if (count != *expected) {
                log(QStringLiteral("  ✗ ") + shortName + QStringLiteral(" — target ") + QString::number(count) +
                        QStringLiteral(" baris, seharusnya ") + QString::number(*expected) + QStringLiteral(" (selisih ") +
                        QString::number(count - *expected) + u')',
                    LogType::error);
                ++bad;
            } else {
                log(QStringLiteral("  ✓ ") + shortName + QStringLiteral(" — ") + QString::number(count) + QStringLiteral(" baris"),
                    LogType::success);
                ++good;
            }
        }
        if (expectedRows.isEmpty())
            log(QStringLiteral("ℹ️ File bukan dump Wrenfold-native → tidak ada acuan jumlah baris, hanya menampilkan aktual."),
                LogType::info);
        if (bad > 0)
            log(QStringLiteral("⚠️ Verifikasi: ") + QString::number(bad) +
                    QStringLiteral(" tabel TIDAK cocok/gagal — data kemungkinan tidak lengkap."),
                LogType::error);
        else
            log(QStringLiteral("✅ Verifikasi OK — ") + QString::number(good) + QStringLiteral(" tabel, jumlah baris cocok."),
                LogType::success);
    } catch (const std::exception &e) {
        log(QStringLiteral("  ⚠ Verifikasi tidak bisa dijalankan: ") + restoreFailure(e), LogType::warn);
    }
}

} // namespace sql_restore
