#include "domain/services/sql_editor/query_editor_core.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/engine_dialect.h"
#include "domain/services/db/session_factory.h"
#include "domain/services/db/sql/sql_formatter_service.h"
#include "domain/services/sql_editor/query_editor_rules.h"

using QueryEditorRules::SchemaStep;

const QString QueryEditorCore::Texts::readOnlyRefusal = QStringLiteral("Koneksi ini READ-ONLY — hanya SELECT diizinkan.");
const QString QueryEditorCore::Texts::statementsRun = QStringLiteral(" statement berhasil dijalankan");
const QString QueryEditorCore::Texts::historyCancelled = QStringLiteral("cancelled");
const QString QueryEditorCore::Texts::txOffRefused = QStringLiteral("COMMIT atau ROLLBACK transaksi dulu sebelum menonaktifkan.");
const QString QueryEditorCore::Texts::committed = QStringLiteral("Transaksi di-COMMIT.");
const QString QueryEditorCore::Texts::commitFailed = QStringLiteral("COMMIT gagal: ");
const QString QueryEditorCore::Texts::rolledBack = QStringLiteral("Transaksi di-ROLLBACK.");
const QString QueryEditorCore::Texts::rollbackFailed = QStringLiteral("ROLLBACK gagal: ");
const QString QueryEditorCore::Texts::leaveReason = QStringLiteral("Anda akan menutup editor.");
const QString QueryEditorCore::Texts::txOnOtherDatabase = QStringLiteral("Transaksi masih terbuka di database ");
const QString QueryEditorCore::Texts::txOnOtherDatabaseEnd =
    QStringLiteral(" — COMMIT atau ROLLBACK dulu sebelum berganti database.");
const QString QueryEditorCore::Texts::ownConnectionDropped =
    QStringLiteral("Query tidak bisa dihentikan di server; koneksi editor ditutup dan transaksi yang terbuka dibatalkan.");

// Where a run's statements go.
struct QueryEditorCore::Target {
    std::shared_ptr<BaseSession> session;
    std::optional<QString> queryDatabase; // queryDataIn on this database (PostgreSQL browse-all)
    SchemaStep schemaStep = SchemaStep::none;
    std::optional<QString> pinnedDatabase; // the one database this connection serves
    QString poolProfileId;                 // the pooled session's profile; empty when not pooled
    bool own = false;
};

struct QueryEditorCore::OwnConnection {
    QString profileId;
    std::optional<QString> database; // opened on it: a PostgreSQL profile without a database
    std::shared_ptr<BaseSession> session;
    QFuture<void> connecting;
    std::optional<bool> readOnlyApplied; // none: not known (new, or a transaction ended)
    int runs = 0;                        // runs using it now
    QSet<quint64> inFlight;              // tickets of its statements in flight
    bool retired = false;                // close once the runs are over
    bool closed = false;
};

// The one-shot completion of Algorithm 7, with the statement race that listens to it.
struct QueryEditorCore::CancelHandle {
    bool completed = false;
    std::function<void()> onComplete;
};

struct QueryEditorCore::Run {
    QString tabId;
    QString text;
    QString schema;
    QElapsedTimer clock;
    std::shared_ptr<CancelHandle> cancel;
    std::shared_ptr<QPromise<void>> done;
    Target target;
    std::shared_ptr<OwnConnection> own; // set while the run uses the own connection
    QStringList statements;
    int next = 0;
    std::optional<QString> readOnlyMode; // sent again before each statement after the first
    int modeSentFor = 0;
    Rows result;
    ColumnTypes types; // the result's date and time columns
    bool finished = false;
};

namespace {

// The value of a future that has ended; none, with why, when it failed or was cancelled.
template <typename T> std::optional<T> valueOf(const QFuture<T> &future, std::exception_ptr *error = nullptr) {
    try {
        // A failed future reads as cancelled too: its exception comes first.
        QFuture<T>(future).waitForFinished();
        if (future.isCanceled() || future.resultCount() == 0)
            throw AppException(QString(session_messages::notConnectedToDatabase));
        return QFuture<T>(future).result();
    } catch (...) {
        if (error) *error = std::current_exception();
        return std::nullopt;
    }
}

// Why a future that has ended failed; null when it went through.
std::exception_ptr errorOf(const QFuture<void> &future) {
    try {
        QFuture<void>(future).waitForFinished();
        if (future.isCanceled()) throw AppException(QString(session_messages::notConnectedToDatabase));
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

template <typename T> std::exception_ptr errorOf(const QFuture<T> &future) {
    std::exception_ptr error;
    (void)valueOf(future, &error);
    return error;
}

template <typename T> void failPromise(const std::shared_ptr<QPromise<T>> &promise, std::exception_ptr error) {
    promise->setException(error);
    promise->finish();
}

template <typename T> void failPromise(const std::shared_ptr<QPromise<T>> &promise, const QString &message) {
    failPromise(promise, std::make_exception_ptr(AppException(message)));
}

} // namespace

QueryEditorCore::QueryEditorCore(Params params, QueryEditorView *view, Services services, QObject *parent)
    : QObject(parent), m_params(std::move(params)), m_view(view), m_services(std::move(services)) {
    if (!m_services.makeSession)
        m_services.makeSession = [](const QString &engine) -> std::shared_ptr<BaseSession> {
            return SessionFactory::create(engine);
        };
}

QueryEditorCore::QueryEditorCore(Params params, QueryEditorView *view) : QueryEditorCore(std::move(params), view, Services{}) {}

QueryEditorCore::~QueryEditorCore() { dispose(); }

SessionPool &QueryEditorCore::pool() const { return m_services.pool ? *m_services.pool : SessionPool::instance(); }

void QueryEditorCore::changed() {
    if (!m_disposed) m_view->editorStateChanged();
}

QString QueryEditorCore::runText(const QString &text, int selectionStart, int selectionEnd) {
    if (selectionStart >= 0 && selectionEnd >= 0 && selectionStart != selectionEnd && selectionEnd <= text.size()) {
        const int from = qMin(selectionStart, selectionEnd), to = qMax(selectionStart, selectionEnd);
        return text.mid(from, to - from).trimmed();
    }
    return text.trimmed();
}

// --- the session in use ---

QFuture<std::shared_ptr<BaseSession>> QueryEditorCore::activeSession() {
    if (m_picked) return sessionFor(*m_picked);
    return async::ready(m_params.session);
}

QFuture<std::shared_ptr<BaseSession>> QueryEditorCore::sessionFor(const ConnectionProfile &profile) {
    if (const auto cached = m_leases.constFind(profile.id); cached != m_leases.cend()) return async::ready(cached->session());
    if (const auto pending = m_acquiring.constFind(profile.id); pending != m_acquiring.cend()) return *pending;
    if (m_disposed) return async::failed<std::shared_ptr<BaseSession>>(QString(session_messages::notConnected));
    auto promise = async::startedPromise<std::shared_ptr<BaseSession>>();
    const QFuture<std::shared_ptr<BaseSession>> result = promise->future();
    m_acquiring.insert(profile.id, result);
    SessionPool *pooled = &pool();
    const QFuture<SessionLease> acquiring = pooled->acquire(profile);
    // On the pool, not on this core: a lease that arrives after the core is gone is given back.
    async::ended(acquiring).then(pooled, [self = QPointer<QueryEditorCore>(this), pooled, acquiring, promise, id = profile.id] {
        std::exception_ptr error;
        std::optional<SessionLease> lease = valueOf(acquiring, &error);
        if (self) self->m_acquiring.remove(id);
        if (lease && (!self || self->m_disposed)) {
            pooled->release(*lease);
            failPromise(promise, QString(session_messages::notConnected));
            return;
        }
        if (!lease) {
            failPromise(promise, error);
            return;
        }
        self->m_leases.insert(id, *lease);
        promise->addResult(lease->session());
        promise->finish();
    });
    return result;
}

void QueryEditorCore::pickProfile(const std::optional<ConnectionProfile> &profile) {
    dropTransaction();
    m_picked = profile;
    m_chosenDatabase.reset();
    if (profile) m_readOnlyOverride.reset();
    const auto own = ownProfile();
    if (m_own && (!own || m_own->profileId != own->id)) retireOwn();
    closeOwnWhenIdle();
    changed();
}

void QueryEditorCore::chooseDatabase(const std::optional<QString> &database) {
    if (!database) return;
    m_chosenDatabase = database;
    changed();
}

QString QueryEditorCore::workingDatabase() const {
    if (m_chosenDatabase) return *m_chosenDatabase;
    return m_params.database.value_or(QString());
}

QString QueryEditorCore::engine() const { return m_picked ? m_picked->engine : EngineNames::mysql; }

// --- read-only and production ---

bool QueryEditorCore::isReadOnly() const {
    if (m_readOnlyOverride) return *m_readOnlyOverride;
    return m_picked && m_picked->readOnly;
}

void QueryEditorCore::toggleReadOnly() {
    m_readOnlyOverride = !isReadOnly();
    closeOwnWhenIdle();
    changed();
}

std::optional<QString> QueryEditorCore::effectiveEnvironment() const {
    if (m_picked && m_picked->environment && !m_picked->environment->isEmpty()) return m_picked->environment;
    return m_params.environment;
}

bool QueryEditorCore::isProduction() const { return effectiveEnvironment() == QStringLiteral("Production"); }

// --- manual transactions ---

QString QueryEditorCore::transactionEngine() const {
    return m_picked ? m_picked->engine : QueryEditorRules::engineOfDialect(m_params.session->dialect());
}

bool QueryEditorCore::transactionSupported() const { return QueryEditorRules::hasManualTransactions(transactionEngine()); }

QString QueryEditorCore::beginStatement() const { return QueryEditorRules::beginStatement(transactionEngine()); }

void QueryEditorCore::toggleTransaction() {
    if (m_txMode && m_txOpen) {
        m_view->showSnackBar(Texts::txOffRefused, true);
        return;
    }
    m_txMode = !m_txMode;
    closeOwnWhenIdle();
    changed();
}

QFuture<Rows> QueryEditorCore::sendOn(const Target &target, const QString &sql) const {
    return target.queryDatabase ? target.session->queryDataIn(*target.queryDatabase, sql) : target.session->queryData(sql);
}

QFuture<void> QueryEditorCore::commit() {
    if (!m_txOpen || !m_txTarget || m_disposed) return async::ready();
    auto done = async::startedPromise<void>();
    const std::shared_ptr<Target> target = m_txTarget;
    if (target->session->dialect() != SqlDialect::postgreSql) {
        sendCommit(target, done);
        return done->future();
    }
    // PostgreSQL answers COMMIT of an aborted transaction with a rollback and no error; any
    // statement in that state fails with 25P02, so one harmless statement tells them apart.
    // Here and below, answers end on workers while the editor may be closing: onEnded, never
    // then(this), so nothing is posted to a core being deleted.
    const QFuture<Rows> probe = sendOn(*target, QStringLiteral("SELECT 1"));
    async::onEnded(this, probe, [this, target, done](const auto &probe) {
        const std::exception_ptr error = errorOf(probe);
        if (m_disposed || m_txTarget != target) {
            done->finish();
        } else if (error && QueryEditorRules::isAbortedTransactionError(exceptionText(error))) {
            endAborted(target, done);
        } else if (error) {
            m_view->showSnackBar(Texts::commitFailed + exceptionText(error), true);
            done->finish();
        } else {
            sendCommit(target, done);
        }
    });
    return done->future();
}

void QueryEditorCore::sendCommit(const std::shared_ptr<Target> &target, const std::shared_ptr<QPromise<void>> &done) {
    const QFuture<Rows> sent = sendOn(*target, QueryEditorRules::commitStatement);
    async::onEnded(this, sent, [this, target, done](const auto &sent) {
        const std::exception_ptr error = errorOf(sent);
        if (!m_disposed && m_txTarget == target) {
            if (error) {
                m_view->showSnackBar(Texts::commitFailed + exceptionText(error), true);
            } else {
                // MySQL keeps what ran before a failed statement: the status says so.
                const QString text = m_txFailed ? AppStrings::of(QStringLiteral("cq_tx_committed_partial")).arg(failedStatementName())
                                                : Texts::committed;
                m_txOpen = false;
                m_txTarget.reset();
                transactionEnded();
                changed();
                m_view->showSnackBar(text, false);
            }
        }
        done->finish();
    });
}

void QueryEditorCore::endAborted(const std::shared_ptr<Target> &target, const std::shared_ptr<QPromise<void>> &done) {
    const QString text = AppStrings::of(QStringLiteral("cq_tx_commit_rolled_back")).arg(failedStatementName());
    rollBack(target, done, [text](std::exception_ptr) { return qMakePair(text, true); });
}

void QueryEditorCore::rollBack(const std::shared_ptr<Target> &target, const std::shared_ptr<QPromise<void>> &done,
                               const std::function<QPair<QString, bool>(std::exception_ptr)> &status) {
    const QFuture<Rows> sent = sendOn(*target, QueryEditorRules::rollbackStatement);
    async::onEnded(this, sent, [this, target, done, status](const auto &sent) {
        const std::exception_ptr error = errorOf(sent);
        if (!m_disposed && m_txTarget == target) {
            m_txOpen = false;
            m_txTarget.reset();
            // Closing the connection makes the server roll back; a later START TRANSACTION on
            // it would otherwise commit what the user meant to undo.
            if (error && target->own && m_own && m_own->session == target->session) retireOwn();
            transactionEnded();
            changed();
            const auto [text, isError] = status(error);
            m_view->showSnackBar(text, isError);
        }
        done->finish();
    });
}

void QueryEditorCore::noteTxFailure(const std::shared_ptr<Run> &run) {
    if (m_txFailed || !m_txOpen || !m_txTarget || m_txTarget->session != run->target.session) return;
    if (run->next < run->statements.size()) m_txFailed = run->statements[run->next];
}

QString QueryEditorCore::failedStatementName() const {
    if (!m_txFailed) return AppStrings::of(QStringLiteral("cq_tx_some_statement"));
    QString name = m_txFailed->simplified();
    if (name.size() > 60) name = name.left(59) + QChar(0x2026);
    return QChar(0x201C) + name + QChar(0x201D);
}

QFuture<void> QueryEditorCore::rollback() {
    if (!m_txOpen || !m_txTarget || m_disposed) return async::ready();
    auto done = async::startedPromise<void>();
    rollBack(m_txTarget, done, [](std::exception_ptr error) {
        return error ? qMakePair(Texts::rollbackFailed + exceptionText(error), true) : qMakePair(Texts::rolledBack, false);
    });
    return done->future();
}

void QueryEditorCore::dropTransaction() {
    if (!m_txOpen) return;
    m_txOpen = false;
    const std::shared_ptr<Target> target = std::move(m_txTarget);
    if (!target) return;
    // Sent without waiting; its failure is not reported. The own connection is closed after it,
    // which rolls back on the server in any case.
    (void)sendOn(*target, QueryEditorRules::rollbackStatement);
    if (target->own && m_own && m_own->session == target->session) retireOwn();
    transactionEnded();
}

void QueryEditorCore::transactionEnded() {
    m_txFailed.reset();
    // PostgreSQL undoes a SET made inside a rolled-back transaction: send the mode again.
    if (m_own) m_own->readOnlyApplied.reset();
    closeOwnWhenIdle();
}

// --- the own connection ---

std::optional<ConnectionProfile> QueryEditorCore::ownProfile() const {
    const std::optional<ConnectionProfile> &profile = m_picked ? m_picked : m_params.profile;
    if (!profile || dialectForEngine(profile->engine) == SqlDialect::noSql) return std::nullopt;
    return profile;
}

bool QueryEditorCore::wantsOwnConnection() const {
    return ownProfile() && (isReadOnly() || (m_txMode && transactionSupported()));
}

void QueryEditorCore::closeOwnWhenIdle() {
    if (!m_own || wantsOwnConnection()) return;
    if (m_txOpen && m_txTarget && m_txTarget->own) return;
    retireOwn();
}

void QueryEditorCore::retireOwn() {
    const std::shared_ptr<OwnConnection> own = std::move(m_own);
    if (!own) return;
    if (own->runs > 0 && !m_disposed) {
        own->retired = true; // its runs still use it; closed when the last one ends
        m_retiring << own;
        return;
    }
    closeOwn(own);
}

void QueryEditorCore::closeOwn(const std::shared_ptr<OwnConnection> &own) {
    m_retiring.removeAll(own);
    if (own->closed) return;
    own->closed = true;
    for (const quint64 ticket : std::as_const(own->inFlight)) (void)own->session->cancelStatement(ticket);
    const std::shared_ptr<BaseSession> session = own->session;
    QFuture<void> disposing;
    try {
        disposing = session->dispose();
    } catch (...) {
        return;
    }
    // The pool outlives this core: the session is let go on the UI thread once closed.
    async::ended(disposing).then(&pool(), [session] {});
}

std::shared_ptr<BaseSession> QueryEditorCore::ownConnection() const { return m_own ? m_own->session : nullptr; }

// --- runs ---

QFuture<void> QueryEditorCore::execute(const std::optional<QString> &overrideQuery) {
    auto done = async::startedPromise<void>();
    const QFuture<void> result = done->future();
    QString text;
    if (overrideQuery) {
        text = overrideQuery->trimmed();
    } else {
        const QueryEditorView::ActiveTab tab = m_view->activeTab();
        text = runText(tab.text, tab.selectionStart, tab.selectionEnd);
    }
    if (text.isEmpty() || m_disposed) {
        done->finish();
        return result;
    }
    const QStringList names = overrideQuery ? QStringList() : QueryParams::extract(text);
    if (names.isEmpty()) {
        runChecked(text, done);
        return result;
    }
    const QFuture<std::optional<ParamAnswers>> asked = m_view->promptParams(names);
    async::onEnded(this, asked, [this, text, done](const auto &asked) {
        const auto answers = valueOf(asked);
        if (!answers || !*answers || m_disposed) {
            done->finish();
            return;
        }
        runChecked(QueryParams::substitute(text, **answers), done);
    });
    return result;
}

void QueryEditorCore::runChecked(const QString &text, const std::shared_ptr<QPromise<void>> &done) {
    const SqlDialect dialect = m_picked ? dialectForEngine(m_picked->engine) : m_params.session->dialect();
    QStringList statements = SqlFormatterService::splitStatements(text, dialect);
    if (statements.isEmpty()) statements << text;
    // SQLite would bind NULL to every parameter the editor cannot fill: nothing is sent.
    if (dialect == SqlDialect::sqlite) {
        for (const QString &statement : std::as_const(statements)) {
            if (!SqlSafety::hasSqliteParameters(statement)) continue;
            m_view->showSnackBar(AppStrings::of(QStringLiteral("cq_sqlite_params_refused")), true);
            done->finish();
            return;
        }
    }
    if (isReadOnly()) {
        for (const QString &statement : std::as_const(statements)) {
            if (SqlSafety::isReadOnlyStatement(statement)) continue;
            m_view->showSnackBar(SqlSafety::changesReadOnlyMode(statement) ? AppStrings::of(QStringLiteral("cq_ro_mode_change"))
                                                                           : Texts::readOnlyRefusal,
                                 true);
            done->finish();
            return;
        }
    }
    const QList<DangerItem> items = SqlSafety::dangerItems(statements);
    if (items.isEmpty()) {
        afterDanger(text, done);
        return;
    }
    // After a yes the production confirmation is not asked.
    runOnYes(m_view->confirmDanger(items), text, done);
}

void QueryEditorCore::afterDanger(const QString &text, const std::shared_ptr<QPromise<void>> &done) {
    const std::optional<QString> note = isProduction() ? SqlSafety::dangerNote(text) : std::nullopt;
    if (!note) {
        runQuery(text, done);
        return;
    }
    runOnYes(m_view->confirmProd(*note, text), text, done);
}

void QueryEditorCore::runOnYes(const QFuture<bool> &asked, const QString &text, const std::shared_ptr<QPromise<void>> &done) {
    async::onEnded(this, asked, [this, text, done](const auto &asked) {
        if (valueOf(asked).value_or(false) && !m_disposed)
            runQuery(text, done);
        else
            done->finish();
    });
}

void QueryEditorCore::runQuery(const QString &text, const std::shared_ptr<QPromise<void>> &done) {
    auto run = std::make_shared<Run>();
    run->tabId = m_view->activeTab().id;
    run->text = text;
    run->schema = workingDatabase();
    run->done = done;
    m_view->runStarted(run->tabId);
    run->clock.start();
    run->cancel = std::make_shared<CancelHandle>();
    m_cancel = run->cancel;
    const QFuture<Target> target = runTarget();
    async::onEnded(this, target, [this, run](const auto &target) {
        std::exception_ptr error;
        const auto resolved = valueOf(target, &error);
        if (!resolved) {
            fail(run, exceptionText(error));
            return;
        }
        run->target = *resolved;
        if (resolved->own && m_own && m_own->session == resolved->session) {
            run->own = m_own;
            ++run->own->runs;
            if (isReadOnly()) run->readOnlyMode = QueryEditorRules::readOnlyModeStatement(resolved->session->dialect(), true);
        }
        openTransaction(run);
    });
}

QueryEditorCore::Target QueryEditorCore::sharedTarget(const std::shared_ptr<BaseSession> &session,
                                                      const std::optional<ConnectionProfile> &picked) const {
    Target target;
    target.session = session;
    const QString database = workingDatabase();
    if (session->capabilities().browsesAllDatabases) {
        // Each database has its own connection; a search path or USE would change nothing.
        if (!database.isEmpty()) target.queryDatabase = target.pinnedDatabase = database;
    } else {
        target.schemaStep = picked ? QueryEditorRules::schemaStepForEngine(picked->engine)
                                   : QueryEditorRules::schemaStepForDialect(session->dialect());
    }
    if (picked)
        target.poolProfileId = picked->id;
    else if (m_params.profile && pool().holds(session.get()))
        target.poolProfileId = m_params.profile->id;
    return target;
}

QFuture<QueryEditorCore::Target> QueryEditorCore::runTarget() {
    if (m_txOpen && m_txTarget && !m_txTarget->own) {
        const Target &target = *m_txTarget;
        if (target.pinnedDatabase && *target.pinnedDatabase != workingDatabase())
            return async::failed<Target>(Texts::txOnOtherDatabase + *target.pinnedDatabase + Texts::txOnOtherDatabaseEnd);
        return async::ready(target);
    }
    if (wantsOwnConnection() || (m_txOpen && m_txTarget)) return ownTarget();
    auto promise = async::startedPromise<Target>();
    const QFuture<std::shared_ptr<BaseSession>> session = activeSession();
    async::onEnded(this, session, [this, promise, picked = m_picked](const auto &session) {
        std::exception_ptr error;
        const auto resolved = valueOf(session, &error);
        if (!resolved) {
            failPromise(promise, error);
            return;
        }
        // A session closed under the editor (evicted, disconnected) would answer every
        // statement with no rows, as if it had run.
        if (!*resolved || (*resolved)->state() == SessionState::disposed) {
            failPromise(promise, QString(session_messages::notConnectedToDatabase));
            return;
        }
        promise->addResult(sharedTarget(*resolved, picked));
        promise->finish();
    });
    return promise->future();
}

QFuture<QueryEditorCore::Target> QueryEditorCore::ownTarget() {
    const std::optional<ConnectionProfile> profile = ownProfile();
    if (!profile) return async::failed<Target>(QString(session_messages::notConnectedToDatabase));
    const bool onDatabase =
        dialectForEngine(profile->engine) == SqlDialect::postgreSql && profile->dbName.value_or(QString()).isEmpty();
    std::optional<QString> database;
    if (onDatabase && !workingDatabase().isEmpty()) database = workingDatabase();
    if (m_own && (m_own->profileId != profile->id || m_own->database != database)) {
        if (m_txOpen && m_txTarget && m_txTarget->own)
            return async::failed<Target>(Texts::txOnOtherDatabase + m_own->database.value_or(QString()) +
                                         Texts::txOnOtherDatabaseEnd);
        retireOwn();
    }
    if (!m_own) {
        auto own = std::make_shared<OwnConnection>();
        own->profileId = profile->id;
        own->database = database;
        ConnectionProfile target = *profile;
        if (database) target.dbName = database;
        try {
            own->session = m_services.makeSession(target.engine);
        } catch (const AppException &e) {
            return async::failed<Target>(e);
        }
        if (!own->session) return async::failed<Target>(QString(session_messages::notConnectedToDatabase));
        const auto limit = std::chrono::duration_cast<std::chrono::seconds>(m_services.statementLimit).count();
        own->session->setStatementTimeout(int(qMax<qint64>(1, limit)) + 5);
        own->connecting = own->session->connect(target);
        m_own = own;
    }
    const std::shared_ptr<OwnConnection> own = m_own;
    auto promise = async::startedPromise<Target>();
    async::onEnded(this, own->connecting, [this, own, promise, picked = m_picked](const auto &) {
        if (const std::exception_ptr error = errorOf(own->connecting)) {
            if (m_own == own) retireOwn();
            failPromise(promise, error);
            return;
        }
        Target target;
        target.session = own->session;
        target.own = true;
        target.pinnedDatabase = own->database;
        if (!own->database)
            target.schemaStep = picked ? QueryEditorRules::schemaStepForEngine(picked->engine)
                                       : QueryEditorRules::schemaStepForDialect(own->session->dialect());
        const bool readOnly = isReadOnly();
        // Read-only is sent before every run: a statement may have turned it off (a function can).
        const std::optional<QString> mode = own->readOnlyApplied == readOnly && !readOnly
                                                ? std::nullopt
                                                : QueryEditorRules::readOnlyModeStatement(own->session->dialect(), readOnly);
        if (!mode) {
            own->readOnlyApplied = readOnly;
            promise->addResult(target);
            promise->finish();
            return;
        }
        // The engine's own read-only mode, so a write the text check lets through fails at the
        // server. When it cannot be set the run fails rather than write.
        const QFuture<Rows> set = own->session->queryData(*mode);
        async::onEnded(this, set, [own, promise, target, readOnly](const auto &set) {
            if (const std::exception_ptr error = errorOf(set)) {
                promise->setException(error);
            } else {
                own->readOnlyApplied = readOnly;
                promise->addResult(target);
            }
            promise->finish();
        });
    });
    return promise->future();
}

void QueryEditorCore::openTransaction(const std::shared_ptr<Run> &run) {
    if (m_disposed) {
        finish(run, {}, {});
        return;
    }
    if (!m_txMode || !transactionSupported() || m_txOpen) {
        selectDatabase(run);
        return;
    }
    const QFuture<Rows> begun = sendOn(run->target, beginStatement());
    async::onEnded(this, begun, [this, run](const auto &begun) {
        if (const std::exception_ptr error = errorOf(begun)) {
            fail(run, exceptionText(error));
            return;
        }
        if (m_disposed) {
            (void)sendOn(run->target, QueryEditorRules::rollbackStatement);
            finish(run, {}, {});
            return;
        }
        m_txOpen = true;
        m_txTarget = std::make_shared<Target>(run->target);
        changed();
        selectDatabase(run);
    });
}

void QueryEditorCore::selectDatabase(const std::shared_ptr<Run> &run) {
    const QString database = workingDatabase();
    if (database.isEmpty() || run->target.schemaStep == SchemaStep::none || QueryEditorRules::choosesItsOwnDatabase(run->text)) {
        sendNext(run);
        return;
    }
    const QFuture<Rows> selected = sendOn(run->target, QueryEditorRules::schemaStatement(run->target.schemaStep, database));
    // A failure of this step is ignored.
    async::onEnded(this, selected, [this, run](const auto &) { sendNext(run); });
}

void QueryEditorCore::sendNext(const std::shared_ptr<Run> &run) {
    if (m_disposed) {
        finish(run, {}, {});
        return;
    }
    if (run->next == 0 && run->statements.isEmpty()) {
        run->statements = SqlFormatterService::splitStatements(run->text, run->target.session->dialect());
        if (run->statements.isEmpty()) run->statements << run->text;
    }
    if (run->next >= run->statements.size()) {
        succeed(run);
        return;
    }
    // A cancel before this statement: it is not sent.
    if (run->cancel->completed) {
        fail(run, AppStrings::of(QStringLiteral("cq_query_cancelled")), true, false);
        return;
    }
    if (run->readOnlyMode && run->next > run->modeSentFor) {
        run->modeSentFor = run->next;
        const QFuture<Rows> set = sendOn(run->target, *run->readOnlyMode);
        async::onEnded(this, set, [this, run](const auto &set) {
            if (const std::exception_ptr error = errorOf(set))
                fail(run, exceptionText(error));
            else
                sendNext(run);
        });
        return;
    }
    const BaseSession::StatementCall call =
        run->target.session->startStatement(run->statements[run->next], run->target.queryDatabase);
    if (run->own) run->own->inFlight.insert(call.ticket);
    auto settled = std::make_shared<bool>(false);
    auto *limit = new QTimer(this);
    limit->setSingleShot(true);
    const auto settle = [settled, limit, ticket = call.ticket](Run &r) {
        *settled = true;
        limit->stop();
        limit->deleteLater();
        r.cancel->onComplete = nullptr;
        if (r.own) r.own->inFlight.remove(ticket);
    };
    const std::weak_ptr<Run> weak = run;
    const auto abandonIt = [this, weak, settled, settle, ticket = call.ticket](bool timedOut) {
        const std::shared_ptr<Run> r = weak.lock();
        if (!r || *settled) return;
        settle(*r);
        abandon(r, ticket, timedOut);
    };
    run->cancel->onComplete = [abandonIt] { abandonIt(false); };
    connect(limit, &QTimer::timeout, this, [abandonIt] { abandonIt(true); });
    limit->start(m_services.statementLimit);
    const QFuture<Rows> rows = call.rows;
    async::onEnded(this, rows, [this, run, types = call.types, settled, settle](const auto &rows) {
        if (*settled) return;
        settle(*run);
        std::exception_ptr error;
        const auto result = valueOf(rows, &error);
        if (!result) {
            noteTxFailure(run);
            fail(run, exceptionText(error));
            return;
        }
        if (!result->isEmpty()) {
            run->result = *result;
            run->types = *types;
        }
        ++run->next;
        sendNext(run);
    });
}

void QueryEditorCore::abandon(const std::shared_ptr<Run> &run, quint64 ticket, bool timedOut) {
    noteTxFailure(run);
    const Target target = run->target;
    const QFuture<bool> stopping = target.session->cancelStatement(ticket);
    async::onEnded(this, stopping, [this, target](const auto &stopping) {
        if (!valueOf(stopping).value_or(false)) stopFailed(target);
    });
    fail(run, AppStrings::of(timedOut ? QStringLiteral("cq_query_timeout") : QStringLiteral("cq_query_cancelled")), true,
         timedOut);
}

void QueryEditorCore::stopFailed(const Target &target) {
    const bool carriesTx = m_txOpen && m_txTarget && m_txTarget->session == target.session;
    if (target.own) {
        if (!m_own || m_own->session != target.session) return;
        if (carriesTx) {
            m_txOpen = false;
            m_txTarget.reset();
            if (!m_disposed) m_view->showSnackBar(Texts::ownConnectionDropped, true);
        }
        retireOwn();
        changed();
        return;
    }
    if (target.poolProfileId.isEmpty()) return;
    // The connection may still be busy or out of step: no tool should get it again.
    if (const auto lease = m_leases.constFind(target.poolProfileId);
        lease != m_leases.cend() && lease->session() == target.session) {
        pool().release(*lease);
        m_leases.erase(lease);
    }
    if (carriesTx) {
        m_txOpen = false;
        m_txTarget.reset();
    }
    (void)pool().evict(target.poolProfileId);
    changed();
}

void QueryEditorCore::succeed(const std::shared_ptr<Run> &run) {
    QueryOutcome outcome;
    const int count = int(run->statements.size());
    outcome.statementCount = count;
    if (run->result.isEmpty()) {
        outcome.message = count > 1 ? QString::number(count) + Texts::statementsRun
                                    : AppStrings::of(QStringLiteral("cq_query_success_no_rows"));
    } else {
        outcome.rows = run->result;
        outcome.columns = run->result.first().columns();
        outcome.columnTypes = run->types;
    }
    QueryHistoryRecord history;
    history.success = true;
    history.rowsAffected = int(run->result.size());
    finish(run, outcome, history);
}

void QueryEditorCore::fail(const std::shared_ptr<Run> &run, const QString &error, bool cancelled, bool timedOut) {
    QueryOutcome outcome;
    outcome.error = error;
    // Every statement of an aborted PostgreSQL transaction fails alike: say what is wrong.
    if (!cancelled && m_txOpen && m_txTarget && m_txTarget->session == run->target.session &&
        QueryEditorRules::isAbortedTransactionError(error))
        outcome.error = AppStrings::of(QStringLiteral("cq_tx_aborted")).arg(failedStatementName()) + QLatin1Char('\n') + error;
    outcome.cancelled = cancelled;
    outcome.timedOut = timedOut;
    QueryHistoryRecord history;
    history.success = false;
    history.errorMsg = cancelled ? Texts::historyCancelled : error;
    finish(run, outcome, history);
}

void QueryEditorCore::finish(const std::shared_ptr<Run> &run, const QueryOutcome &result, const QueryHistoryRecord &record) {
    if (run->finished) return;
    run->finished = true;
    if (m_cancel == run->cancel) m_cancel.reset();
    if (const std::shared_ptr<OwnConnection> own = std::move(run->own)) {
        --own->runs;
        if (own->retired && own->runs == 0) closeOwn(own);
    }
    if (!m_disposed && (result.error || result.message || result.statementCount)) {
        QueryOutcome outcome = result;
        outcome.durationMs = run->clock.elapsed();
        m_view->runFinished(run->tabId, outcome);
        if (m_services.recordHistory) {
            QueryHistoryRecord history = record;
            history.query = run->text;
            history.schema = run->schema;
            history.durationMs = int(outcome.durationMs);
            m_services.recordHistory(history);
        }
    }
    run->done->finish();
}

void QueryEditorCore::cancelQuery() {
    if (!m_cancel || m_cancel->completed) return;
    m_cancel->completed = true;
    if (const auto onComplete = std::move(m_cancel->onComplete)) onComplete();
}

bool QueryEditorCore::canCancel() const { return m_cancel && !m_cancel->completed; }

void QueryEditorCore::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    dropTransaction();
    retireOwn();
    for (const auto &own : QList<std::shared_ptr<OwnConnection>>(m_retiring)) closeOwn(own);
    for (const SessionLease &lease : std::as_const(m_leases)) pool().release(lease);
    m_leases.clear();
}
