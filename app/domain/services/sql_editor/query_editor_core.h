#pragma once
// The widget-free half of the SQL console (CustomQueryScreen): everything between the text a
// user runs and the outcome the screen shows. The screen owns the tabs (texts, selections, the
// outcome each shows) and the dialogs; it hands them to the core through QueryEditorView and
// rebuilds when the view is told that the core's state changed.
//
// A run (execute), strictly in this order: the text (the override, else the active tab's
// selection or whole text, trimmed; empty: nothing happens); its {{name}} parameters (not for
// an override), asked through the view and substituted; the statements (splitStatements in the
// dialect of the session the run will use; none: the whole text is one); the read-only refusal;
// the danger confirmation of the dangerous statements, or else, on a production connection,
// the production confirmation. A refusal, a "no" and a cancelled prompt end the run silently
// (nothing sent, no history). Then the run is the active tab's: the view hears runStarted; the
// session is obtained; a manual transaction is opened when the mode is on and none is open; the
// working database is selected (failures ignored); and the statements are sent one at a time,
// each raced against the cancel handle and the statement limit. The first failure ends the run;
// later statements are never sent. The view hears runFinished with the outcome (the last
// non-empty result, or a message, or the error text) and the history gets one record; both are
// dropped once the core is disposed.
//
// Sessions. The session in use is the explorer's (the one the screen was opened with) or, once
// a saved profile is picked, that profile's pooled session: each profile's lease is acquired at
// most once and kept until dispose, even when another connection is picked. While read-only or
// a supported transaction mode is on, runs go instead to the editor's own connection, opened
// from the same profile (the picked one, else the explorer's) through the session maker, never
// from the pool; it is put in the engine's read-only mode while read-only is on (again before
// every statement, since a function may turn it off; statements that change the mode are
// refused with their own text), carries the
// manual transaction, and is closed once both modes are off, when another profile is picked,
// when its ROLLBACK fails, when a statement on it cannot be stopped, and at dispose (after the
// ROLLBACK). For a PostgreSQL profile without a database it is opened on the working database.
// Without a profile to open it from, the modes act on the session in use.
//
// Engines. The picked profile's engine name decides transactions and the default-schema step;
// for the explorer's session its dialect does (PostgreSQL BEGIN and search path, MySQL
// START TRANSACTION and USE, SQLite and sessions without SQL neither). engine() stays "MySQL"
// for the explorer's session, for every other use. A session that browses all PostgreSQL
// databases runs the statements on the working database's connection (queryDataIn) and gets no
// default-schema step.
//
// Cancel and the limit. cancelQuery completes the handle of the run started last. The statement
// in flight ends at once with the cancelled (or, after the limit, the time-out) text and is
// stopped at the server (BaseSession::cancelStatement); a statement not yet sent is not sent.
// When the stop fails, a pooled session is evicted from the pool and the own connection closed.
//
// Limits a statement meets: the explorer's and the picked profiles' pooled sessions keep their
// classes' own limits (MySQL protocol 10 s, with the class's own text; PostgreSQL 300 s); every
// run also has the core's limit (300 s unless a test injects another). The own connection gets
// the core's limit, its class's own limit set 5 s behind it.
//
// Everything runs on the UI thread; blocking calls stay on the sessions' workers.
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/row.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/session_pool.h"
#include "domain/services/sql_editor/query_params.h"
#include "domain/services/sql_editor/sql_safety.h"

class BaseSession;

// Where a run ended, as the tab shows it. Exactly one of rows (with columns), message and error.
struct QueryOutcome {
    Rows rows;
    QStringList columns;               // the keys of the first row, in its order
    ColumnTypes columnTypes;           // the date and time columns, where the session knows them
    std::optional<QString> message;    // success without rows
    std::optional<QString> error;      // failure, cancel or time-out: the text the tab shows
    std::optional<int> statementCount; // set on success: the number of statements run
    bool cancelled = false;            // the user's cancel or the limit ended it
    bool timedOut = false;             // the limit ended it
    qint64 durationMs = 0;
};

// One QueryHistoryProvider::add.
struct QueryHistoryRecord {
    QString query;
    QString schema;
    bool success = false;
    int durationMs = 0;
    std::optional<QString> errorMsg;
    int rowsAffected = 0;
};

// What the core asks of its screen. All calls come on the UI thread.
class QueryEditorView {
public:
    struct ActiveTab {
        QString id;
        QString text;
        int selectionStart = -1; // a selection counts when both ends are valid and differ
        int selectionEnd = -1;
    };
    virtual ~QueryEditorView() = default;

    virtual ActiveTab activeTab() const = 0;
    // The run of the tab began: running on, its outcome cleared, suggestions closed.
    virtual void runStarted(const QString &tabId) = 0;
    // The run ended; the tab may be gone by now.
    virtual void runFinished(const QString &tabId, const QueryOutcome &outcome) = 0;
    // The dialogs: none for a cancelled prompt; false for "no" and a dismissed dialog.
    virtual QFuture<std::optional<ParamAnswers>> promptParams(const QStringList &names) = 0;
    virtual QFuture<bool> confirmDanger(const QList<DangerItem> &items) = 0;
    virtual QFuture<bool> confirmProd(const QString &note, const QString &runText) = 0;
    virtual void showSnackBar(const QString &message, bool isError) = 0;
    // Read-only, transaction or connection state changed: rebuild the chips and badges.
    virtual void editorStateChanged() = 0;
};

class QueryEditorCore : public QObject {
    Q_OBJECT
public:
    struct Params {
        std::shared_ptr<BaseSession> session;     // the explorer's, required; the caller's to close
        std::optional<ConnectionProfile> profile; // the explorer session's profile (the own connection)
        std::optional<QString> database;          // the database or schema the screen was opened on
        std::optional<QString> environment;       // the explorer profile's tag ("Production", ...)
    };
    using SessionMaker = std::function<std::shared_ptr<BaseSession>(const QString &engine)>;
    struct Services {
        SessionPool *pool = nullptr;                                   // SessionPool::instance() when null
        SessionMaker makeSession;                                      // SessionFactory::create when empty
        std::function<void(const QueryHistoryRecord &)> recordHistory; // none: no history
        std::chrono::milliseconds statementLimit = std::chrono::seconds(300);
    };

    // The fixed texts of the run, the checks and the transactions.
    struct Texts {
        static const QString readOnlyRefusal;   // "Koneksi ini READ-ONLY — hanya SELECT diizinkan."
        static const QString statementsRun;     // " statement berhasil dijalankan", after the count
        static const QString historyCancelled;  // "cancelled"
        static const QString txOffRefused;      // switching the mode off while open
        static const QString committed;         // "Transaksi di-COMMIT."
        static const QString commitFailed;      // "COMMIT gagal: " + the failure's text form
        static const QString rolledBack;        // "Transaksi di-ROLLBACK."
        static const QString rollbackFailed;    // "ROLLBACK gagal: " + the failure's text form
        static const QString leaveReason;       // "Anda akan menutup editor."
        static const QString txOnOtherDatabase; // + database + txOnOtherDatabaseEnd
        static const QString txOnOtherDatabaseEnd;
        static const QString ownConnectionDropped; // the own connection closed with a transaction open
    };

    // view must outlive the core (the screen owns both).
    QueryEditorCore(Params params, QueryEditorView *view, Services services, QObject *parent = nullptr);
    QueryEditorCore(Params params, QueryEditorView *view); // the app's pool, factory and no history
    // Disposes when dispose was not called.
    ~QueryEditorCore() override;

    // The text a run takes from a tab: the selection when it is not collapsed (both ends at
    // least 0, different, not beyond the text), else the whole text; trimmed.
    static QString runText(const QString &text, int selectionStart, int selectionEnd);

    // --- the session in use ---
    const std::shared_ptr<BaseSession> &explorerSession() const { return m_params.session; }
    const std::optional<QString> &database() const { return m_params.database; }
    // The picked profile's pooled session, else the explorer's.
    QFuture<std::shared_ptr<BaseSession>> activeSession();
    // The profile's pooled session, acquired once; a failed acquisition caches nothing.
    QFuture<std::shared_ptr<BaseSession>> sessionFor(const ConnectionProfile &profile);
    const std::optional<ConnectionProfile> &pickedProfile() const { return m_picked; }
    // The connection bar's switch (after its own rollback question): a saved profile, or none
    // for the explorer's session. The chosen database becomes none; picking a saved profile
    // clears the read-only override. An open transaction is dropped (rolled back).
    void pickProfile(const std::optional<ConnectionProfile> &profile);
    const std::optional<QString> &chosenDatabase() const { return m_chosenDatabase; }
    // A choice of none is ignored; the database takes effect at the next run.
    void chooseDatabase(const std::optional<QString> &database);
    // The chosen database, else the database parameter, else the empty text.
    QString workingDatabase() const;
    // The picked profile's engine, else "MySQL".
    QString engine() const;

    // --- read-only and production ---
    bool isReadOnly() const;
    const std::optional<bool> &readOnlyOverride() const { return m_readOnlyOverride; }
    // The read-only chip's tap: the override becomes the opposite of the effective state.
    void toggleReadOnly();
    // The picked profile's tag, else the environment parameter.
    std::optional<QString> effectiveEnvironment() const;
    bool isProduction() const;

    // --- manual transactions ---
    // The engine the transaction rules look at: the picked profile's, else the explorer
    // session's by its dialect.
    QString transactionEngine() const;
    bool transactionSupported() const;
    QString beginStatement() const;
    bool transactionMode() const { return m_txMode; }
    bool transactionOpen() const { return m_txOpen; }
    // The transaction chip's tap; switching off while open is refused with a snack bar.
    void toggleTransaction();
    // On PostgreSQL a transaction a statement failed in cannot commit: the server ends its
    // COMMIT as a rollback, so commit asks first and reports the rollback, naming the statement.
    // On MySQL the statements before the failure commit, which the status text says.
    QFuture<void> commit();
    QFuture<void> rollback();
    // The leave rule: with an open transaction the screen asks first (reason leaveReason) and
    // calls rollback() before it goes.
    bool leaveNeedsConfirmation() const { return m_txOpen; }

    // --- runs ---
    // The pipeline; finishes when the run ended in any way (also silently).
    QFuture<void> execute(const std::optional<QString> &overrideQuery = std::nullopt);
    void cancelQuery();
    // A run's cancel handle exists and has not completed.
    bool canCancel() const;

    // --- the own connection (status and tests) ---
    std::shared_ptr<BaseSession> ownConnection() const;

    // The one release call, from the screen's dispose: an open transaction is rolled back
    // without waiting, the own connection closed after it, every lease released. A run in
    // flight sends nothing more and its outcome and history are dropped.
    void dispose();
    bool isDisposed() const { return m_disposed; }

private:
    struct Run;
    struct Target;
    struct OwnConnection;
    struct CancelHandle;

    void runChecked(const QString &text, const std::shared_ptr<QPromise<void>> &done);
    void afterDanger(const QString &text, const std::shared_ptr<QPromise<void>> &done);
    void runOnYes(const QFuture<bool> &asked, const QString &text, const std::shared_ptr<QPromise<void>> &done);
    void runQuery(const QString &text, const std::shared_ptr<QPromise<void>> &done);
    QFuture<Target> runTarget();
    QFuture<Target> ownTarget();
    Target sharedTarget(const std::shared_ptr<BaseSession> &session, const std::optional<ConnectionProfile> &picked) const;
    void openTransaction(const std::shared_ptr<Run> &run);
    void selectDatabase(const std::shared_ptr<Run> &run);
    void sendNext(const std::shared_ptr<Run> &run);
    void abandon(const std::shared_ptr<Run> &run, quint64 ticket, bool timedOut);
    void stopFailed(const Target &target);
    void succeed(const std::shared_ptr<Run> &run);
    void fail(const std::shared_ptr<Run> &run, const QString &error, bool cancelled = false, bool timedOut = false);
    void finish(const std::shared_ptr<Run> &run, const QueryOutcome &outcome, const QueryHistoryRecord &history);

    std::optional<ConnectionProfile> ownProfile() const;
    bool wantsOwnConnection() const;
    void closeOwnWhenIdle();
    void retireOwn();
    void closeOwn(const std::shared_ptr<OwnConnection> &own);
    void dropTransaction();
    void transactionEnded();
    void sendCommit(const std::shared_ptr<Target> &target, const std::shared_ptr<QPromise<void>> &done);
    void endAborted(const std::shared_ptr<Target> &target, const std::shared_ptr<QPromise<void>> &done);
    // ROLLBACK sent; once answered the transaction is over and `status` gives the snack bar's text.
    void rollBack(const std::shared_ptr<Target> &target, const std::shared_ptr<QPromise<void>> &done,
                  const std::function<QPair<QString, bool>(std::exception_ptr)> &status);
    void noteTxFailure(const std::shared_ptr<Run> &run);
    QString failedStatementName() const;
    QFuture<Rows> sendOn(const Target &target, const QString &sql) const;
    SessionPool &pool() const;
    void changed();

    Params m_params;
    QueryEditorView *m_view;
    Services m_services;
    QHash<QString, SessionLease> m_leases;
    QHash<QString, QFuture<std::shared_ptr<BaseSession>>> m_acquiring;
    std::optional<ConnectionProfile> m_picked;
    std::optional<QString> m_chosenDatabase;
    std::optional<bool> m_readOnlyOverride;
    bool m_txMode = false;
    bool m_txOpen = false;
    std::shared_ptr<Target> m_txTarget; // where the open transaction lives
    std::optional<QString> m_txFailed;  // the first statement that failed inside it
    std::shared_ptr<OwnConnection> m_own;
    QList<std::shared_ptr<OwnConnection>> m_retiring; // retired while runs still use them
    std::shared_ptr<CancelHandle> m_cancel;
    bool m_disposed = false;
};
