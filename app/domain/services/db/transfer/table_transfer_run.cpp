#include "domain/services/db/transfer/table_transfer_run.h"

#include <QTimer>
#include <algorithm>
#include <exception>
#include <utility>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/sql/explorer_sql.h"

using transfer_sql::CopyMode;
using transfer_sql::qi;

namespace {

QString transferFailureText(const std::exception_ptr &e) { return displayMessage(e); }

// Splits "schema.table" at its first dot when the dot is not the first character.
std::pair<QString, QString> splitTransferName(const QString &name) {
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot > 0) return {name.left(dot), name.mid(dot + 1)};
    return {QString(), name};
}

} // namespace

int TableTransferRun::parseBatch(const QString &text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::max(1, n) : 500;
}

int TableTransferRun::parseLimit(const QString &text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

TableTransferRun::TargetName TableTransferRun::targetQualified(const Target &target, bool targetPg) {
    const QString name = target.table.trimmed();
    const QString db = target.database.value_or(QString());
    if (!targetPg) return {qi(db, false) + QLatin1Char('.') + qi(name, false), std::nullopt, db, name};
    const auto [explicitSchema, table] = splitTransferName(name);
    // Without a database in the profile the list held databases, else schemas.
    const bool listsDatabases = target.profile.dbName.value_or(QString()).isEmpty();
    const QString schema = !explicitSchema.isEmpty() ? explicitSchema : listsDatabases ? QStringLiteral("public") : db;
    return {qi(schema, true) + QLatin1Char('.') + qi(table, true), listsDatabases ? std::optional<QString>(db) : std::nullopt,
            schema, table};
}

std::optional<QString> TableTransferRun::refusal(const Target &target) {
    if (!target.session || !target.database || target.database->isEmpty())
        return QStringLiteral("Pilih koneksi & database target dulu.");
    if (target.table.trimmed().isEmpty()) return QStringLiteral("Nama tabel target belum diisi.");
    return std::nullopt;
}

TableTransferRun *TableTransferRun::start(Source source, Target target, Options options, SessionPool *pool, SessionLease lease,
                                          ConfirmCascade confirmCascade) {
    auto *run = new TableTransferRun(std::move(source), std::move(target), std::move(options), pool, std::move(lease),
                                     std::move(confirmCascade));
    // From the event loop, so that the caller connects its signals before the first line.
    QTimer::singleShot(0, run, [run] { run->begin(); });
    return run;
}

TableTransferRun::TableTransferRun(Source source, Target target, Options options, SessionPool *pool, SessionLease lease,
                                   ConfirmCascade confirm)
    : m_source(std::move(source)), m_target(std::move(target)), m_options(std::move(options)), m_pool(pool),
      m_lease(std::move(lease)), m_confirm(std::move(confirm)) {}

template <typename T, typename Ok, typename Failure>
void TableTransferRun::when(const QFuture<T> &future, Ok ok, Failure onFailure) {
    async::ended(future).then(this, [future, ok = std::move(ok), onFailure = std::move(onFailure)](QFuture<void>) mutable {
        QFuture<T> done = future;
        if constexpr (std::is_void_v<T>) {
            std::exception_ptr error;
            try {
                done.waitForFinished();
                if (done.isCanceled()) throw AppException(QStringLiteral("dibatalkan"));
            } catch (...) {
                error = std::current_exception();
            }
            if (error) onFailure(error);
            else ok();
        } else {
            std::optional<T> value;
            std::exception_ptr error;
            try {
                done.waitForFinished(); // rethrows the failure
                if (done.resultCount() == 0) throw AppException(QStringLiteral("dibatalkan"));
                value = done.result();
            } catch (...) {
                error = std::current_exception();
            }
            if (error) onFailure(error);
            else ok(std::move(*value));
        }
    });
}

bool TableTransferRun::sourceIsSql() const {
    const SqlDialect d = m_source.session->dialect();
    return d == SqlDialect::mySql || d == SqlDialect::postgreSql || d == SqlDialect::sqlite;
}

QString TableTransferRun::sourceQualified() const {
    const SqlDialect d = m_source.session->dialect();
    if (d == SqlDialect::postgreSql) {
        // A bare name lives in the source database's schema (the explorer's schema), not in public.
        auto [schema, table] = splitTransferName(m_source.table);
        if (schema.isEmpty()) schema = m_source.database;
        return BaseSession::qualifiedTable(d, schema, table);
    }
    if (d == SqlDialect::sqlite) return BaseSession::quoteIdentifier(m_source.table, d);
    return qi(m_source.database, false) + QLatin1Char('.') + qi(m_source.table, false);
}

QFuture<void> TableTransferRun::targetExec(const QString &sql) {
    try {
        return m_target.session->executeRawSql(sql, m_name.database);
    } catch (...) {
        return async::failed(displayMessage(std::current_exception()));
    }
}

void TableTransferRun::log(const QString &text, LogKind kind) {
    const LogLine line{text, kind};
    m_logs << line;
    emit logged(line);
}

void TableTransferRun::begin() {
    m_targetPg = m_target.session->dialect() == SqlDialect::postgreSql;
    m_sourcePg = m_source.session->dialect() == SqlDialect::postgreSql;
    m_rules.pg = m_targetPg;
    m_name = targetQualified(m_target, m_targetPg);
    m_batch = parseBatch(m_options.batchText);
    m_limit = parseLimit(m_options.limitText);
    if (!(m_options.copyData && m_options.mode == CopyMode::truncateInsert && m_targetPg && m_confirm)) {
        startRunning();
        return;
    }
    // CASCADE also empties every table that references the target: those are named first.
    // A target not made yet fails the lookup: nothing references it.
    const QString sql = ExplorerSql::dependentTablesQuery({ExplorerSql::TableRef{m_name.schema, m_name.table}});
    QFuture<Rows> refs = m_name.database ? m_target.session->queryDataIn(*m_name.database, sql) : m_target.session->queryData(sql);
    when(
        refs,
        [this](Rows rows) {
            QStringList tables;
            const QString self = m_name.schema + QLatin1Char('.') + m_name.table;
            for (const Row &r : rows) tables << r.text(QStringLiteral("schema")) + QLatin1Char('.') + r.text(QStringLiteral("name"));
            tables.removeAll(self); // a table that references itself
            if (tables.isEmpty()) {
                startRunning();
                return;
            }
            when(
                m_confirm(tables),
                [this](bool yes) {
                    if (yes) startRunning();
                    else end();
                },
                [this](const std::exception_ptr &) { end(); });
        },
        [this](const std::exception_ptr &) { startRunning(); });
}

void TableTransferRun::startRunning() {
    m_running = true;
    m_copied = 0;
    m_sourceTotal.reset();
    m_logs.clear();
    emit started();
    log(QStringLiteral("▶ Mulai transfer: ") + m_source.database + QLatin1Char('.') + m_source.table + QStringLiteral(" → ") +
        m_target.profile.alias + QLatin1Char('/') + m_target.database.value_or(QString()));
    readMode();
}

void TableTransferRun::readMode() {
    if (m_targetPg) {
        readSchema();
        return;
    }
    // Under NO_BACKSLASH_ESCAPES a backslash escapes nothing: texts are then written with
    // doubled quotes only, or a quote in a value would end its literal.
    when(
        m_target.session->queryData(QStringLiteral("SELECT @@SESSION.sql_mode AS m")),
        [this](Rows rows) {
            if (!rows.isEmpty() && rows.first().size() > 0)
                m_rules.noBackslashEscapes = rows.first().valueAt(0).toString().toUpper().contains(QLatin1String("NO_BACKSLASH_ESCAPES"));
            readSchema();
        },
        [this](const std::exception_ptr &) { readSchema(); });
}

void TableTransferRun::readSchema() {
    when(
        m_source.session->getTableSchema(m_source.database, m_source.table), [this](Rows schema) { afterSchema(schema); },
        [this](const std::exception_ptr &e) { fail(exceptionText(e)); });
}

void TableTransferRun::afterSchema(const Rows &schema) {
    if (schema.isEmpty()) {
        stop(QStringLiteral("Schema tabel sumber kosong / tidak terbaca."));
        return;
    }
    m_keys = transfer_sql::keyColumns(schema);
    m_orderColumn = m_keys.value(0);
    if (m_sourcePg != m_targetPg)
        log(QStringLiteral("⚠ Beda engine (") + m_source.engine + QStringLiteral(" → ") + m_target.profile.engine +
                QStringLiteral("). Tipe kolom di-map best-effort; verifikasi hasilnya."),
            LogKind::warn);
    if (!m_options.createTable) {
        afterCreate();
        return;
    }
    when(
        targetExec(transfer_sql::buildCreateTable(schema, m_keys, m_name.qualified, m_sourcePg, m_targetPg)),
        [this] {
            log(QStringLiteral("✔ Struktur tabel dipastikan ada di target."), LogKind::ok);
            afterCreate();
        },
        [this](const std::exception_ptr &e) {
            log(QStringLiteral("✖ Gagal CREATE TABLE: ") + transferFailureText(e), LogKind::error);
            if (m_options.stopOnError) stop(QStringLiteral("Berhenti — gagal membuat tabel target."));
            else afterCreate();
        });
}

void TableTransferRun::afterCreate() {
    if (!m_options.copyData) {
        log(QStringLiteral("Selesai (hanya struktur, copy data dimatikan)."), LogKind::ok);
        end();
        return;
    }
    countSource();
}

QFuture<std::optional<int>> TableTransferRun::sourceCount() {
    QString sql;
    QFuture<Rows> rows;
    try {
        if (m_sourcePg) {
            sql = QStringLiteral("SELECT count(*) AS c FROM ") + sourceQualified();
        } else {
            sql = QStringLiteral("SELECT COUNT(*) AS c FROM ") + sourceQualified();
        }
        rows = sourceIsSql() ? m_source.session->queryDataIn(m_source.database, sql) : m_source.session->queryData(sql);
    } catch (...) {
        return async::ready(std::optional<int>());
    }
    return async::recover(QFuture<Rows>(rows).then([](const Rows &r) -> std::optional<int> {
        if (r.isEmpty() || r.first().size() == 0) return std::nullopt;
        bool ok = false;
        const int n = r.first().valueAt(0).toString().toInt(&ok);
        return ok ? std::optional<int>(n) : std::nullopt;
    }),
                          [](const std::exception &) { return std::optional<int>(); });
}

void TableTransferRun::countSource() {
    auto next = [this](std::optional<int> total) {
        m_sourceTotal = total;
        if (total) log(QStringLiteral("Total baris sumber ≈ ") + QString::number(*total));
        emit progressed();
        truncate();
    };
    when(sourceCount(), next, [next](const std::exception_ptr &) { next(std::nullopt); });
}

void TableTransferRun::truncate() {
    if (m_options.mode != CopyMode::truncateInsert) {
        openTransaction();
        return;
    }
    when(
        targetExec(QStringLiteral("TRUNCATE TABLE ") + m_name.qualified +
                   (m_targetPg ? QStringLiteral(" RESTART IDENTITY CASCADE") : QString())),
        [this] {
            log(QStringLiteral("✔ Tabel target di-truncate."), LogKind::ok);
            openTransaction();
        },
        [this](const std::exception_ptr &e) {
            log(QStringLiteral("⚠ Truncate gagal (lanjut tetap insert): ") + transferFailureText(e), LogKind::warn);
            openTransaction();
        });
}

void TableTransferRun::openTransaction() {
    if (!m_options.useTransaction) {
        nextPage();
        return;
    }
    when(
        targetExec(QStringLiteral("BEGIN")),
        [this] {
            m_inTransaction = true;
            log(QStringLiteral("Transaksi dibuka (BEGIN)."));
            nextPage();
        },
        [this](const std::exception_ptr &e) {
            log(QStringLiteral("⚠ Tidak bisa buka transaksi: ") + transferFailureText(e), LogKind::warn);
            nextPage();
        });
}

QFuture<Rows> TableTransferRun::readPage(int pageSize) {
    const SqlDialect d = m_source.session->dialect();
    try {
        if (!sourceIsSql() || m_keys.isEmpty())
            return m_source.session->getTableData(m_source.database, m_source.table, pageSize,
                                                  TableDataOptions{m_offset, QString(), m_orderColumn, true});
        // By key: every page starts after the last page's key, whatever changed before it.
        QStringList quotedKeys;
        for (const QString &k : m_keys) quotedKeys << BaseSession::quoteIdentifier(k, d);
        const QString keyList = quotedKeys.join(QStringLiteral(", "));
        QString sql = QStringLiteral("SELECT * FROM ") + sourceQualified();
        if (!m_lastPage.isEmpty()) {
            QStringList values;
            const Row &last = m_lastPage.last();
            for (const QString &k : m_keys) values << BaseSession::literal(last.value(k), d);
            sql += QStringLiteral(" WHERE (") + keyList + QStringLiteral(") > (") + values.join(QStringLiteral(", ")) +
                   QLatin1Char(')');
        }
        sql += QStringLiteral(" ORDER BY ") + keyList + QStringLiteral(" LIMIT ") + QString::number(pageSize);
        return m_source.session->queryDataIn(m_source.database, sql);
    } catch (...) {
        return async::failed<Rows>(displayMessage(std::current_exception()));
    }
}

void TableTransferRun::nextPage() {
    if (m_cancelled) {
        stop(tr_("transfer_cancelled"));
        return;
    }
    if (m_limit > 0 && m_copied >= m_limit) {
        commit();
        return;
    }
    const int pageSize = m_limit > 0 ? std::min(m_batch, m_limit - m_copied) : m_batch;
    when(
        readPage(pageSize), [this, pageSize](Rows rows) { afterPage(rows, pageSize); },
        [this](const std::exception_ptr &e) { fail(exceptionText(e)); });
}

void TableTransferRun::afterPage(const Rows &rows, int pageSize) {
    if (rows.isEmpty()) {
        commit();
        return;
    }
    const int offset = m_offset;
    auto advance = [this, rows, pageSize] {
        m_offset += int(rows.size());
        m_lastPage = rows;
        if (rows.size() < pageSize) commit();
        else nextPage();
    };
    QFuture<void> sent;
    try {
        sent = targetExec(transfer_sql::buildInsert(rows, m_keys, m_name.qualified, m_rules, m_options.mode));
    } catch (...) {
        sent = async::failed(displayMessage(std::current_exception()));
    }
    when(
        sent,
        [this, rows, advance] {
            m_copied += int(rows.size());
            emit progressed();
            advance();
        },
        [this, offset, advance](const std::exception_ptr &e) {
            log(QStringLiteral("✖ Batch offset ") + QString::number(offset) + QStringLiteral(" gagal: ") + transferFailureText(e),
                LogKind::error);
            if (m_options.stopOnError || m_inTransaction) {
                stop(QStringLiteral("Berhenti pada error batch (offset ") + QString::number(offset) + QStringLiteral(")."));
                return;
            }
            ++m_failedBatches;
            advance();
        });
}

void TableTransferRun::commit() {
    auto finish = [this] {
        log(QStringLiteral("✅ Selesai. ") + QString::number(m_copied) + QStringLiteral(" baris tersalin") +
                (m_failedBatches > 0 ? QStringLiteral(", ") + QString::number(m_failedBatches) + QStringLiteral(" batch error dilewati")
                                     : QString()) +
                QLatin1Char('.'),
            LogKind::ok);
        emit snack(QStringLiteral("Transfer selesai: ") + QString::number(m_copied) + QStringLiteral(" baris."), false);
        end();
    };
    if (!m_inTransaction) {
        finish();
        return;
    }
    when(
        targetExec(QStringLiteral("COMMIT")),
        [this, finish] {
            m_inTransaction = false;
            log(QStringLiteral("Transaksi di-commit."), LogKind::ok);
            finish();
        },
        [this](const std::exception_ptr &e) { fail(exceptionText(e)); });
}

void TableTransferRun::stop(const QString &reason) { fail(AppException(reason).toString()); }

void TableTransferRun::fail(const QString &failureText) {
    auto report = [this, failureText] {
        log(QStringLiteral("✖ Transfer dihentikan: ") + failureText, LogKind::error);
        emit snack(QStringLiteral("Transfer gagal — lihat log."), true);
        end();
    };
    if (!m_inTransaction) {
        report();
        return;
    }
    m_inTransaction = false;
    when(
        targetExec(QStringLiteral("ROLLBACK")),
        [this, report] {
            log(QStringLiteral("Transaksi di-rollback."), LogKind::warn);
            report();
        },
        [report](const std::exception_ptr &) { report(); });
}

void TableTransferRun::end() {
    m_running = false;
    if (m_pool && !m_lease.isNull()) m_pool->release(std::exchange(m_lease, SessionLease()));
    emit progressed();
    emit finished();
    deleteLater();
}
