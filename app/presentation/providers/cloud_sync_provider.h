#pragma once
// The application-wide store of cloud sync: server address, account, token and the
// passphrase-derived key, the auto-sync settings and the switched-off record types; it runs
// registration, login, logout, the connection test and the sync runs (pull, decrypt, merge
// last-writer-wins, hand each store its merged list, push the local changes).
//
// Beyond a plain merge of live records:
// - a type whose merged list equals its local list is not handed back to its store (the
//   notes source would otherwise touch the trash on every run);
// - a local record is pushed only when the pull brought nothing of its id dated at or after
//   it, so an older local copy never goes over a newer remote one;
// - removals the user makes reach the other devices as tombstones, through the journal
//   "cs_deletions_v1" (type, id, removal time, sent), written at once and re-read before each
//   write since every window is a process of its own. Every window listens, compact ones too.
//
// Secrets at rest: "cs_token" and "cs_passphrase_enc" hold SecureStore's protected form (the
// passphrase enc text inside it). Without protection neither is stored: the session stays
// logged in until it ends and the status line says so. Nothing here logs a secret.
#include <QFuture>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/store.h"
#include "domain/services/cloud_sync/cloud_sync_service.h"
#include "domain/services/cloud_sync/deletion_journal.h"
#include "domain/services/cloud_sync/sync_crypto.h"
#include "domain/services/cloud_sync/sync_source.h"

class StoreRegistry;

class CloudSyncProvider : public Store {
    Q_OBJECT
public:
    using SourcesBuilder = std::function<QList<SyncSource>()>;
    using Clock = std::function<qint64()>; // milliseconds since the epoch

    // A known-invalid bearer token for the reachability probe of a server without /health.
    static constexpr const char *kProbeToken = "sizktrf-ykitv-skswu";
    static constexpr qint64 kAutoSyncGapMs = 60000;
    static constexpr qint64 kJournalKeepMs = 90LL * 24 * 3600 * 1000;
    static constexpr const char *kJournalKey = "cs_deletions_v1";

    // One user removal waiting to reach (or having reached) the server as a tombstone.
    using Deletion = SyncDeletion;

    // The clock defaults to the wall clock; the service time-out to the client's own.
    explicit CloudSyncProvider(Clock clock = {}, int serviceTimeoutMs = CloudSyncService::kTimeoutMs);
    ~CloudSyncProvider() override;

    // Finishes once the load the constructor started has run.
    QFuture<void> whenLoaded() const { return m_loaded; }

    const QString &serverUrl() const { return m_serverUrl; }
    const QString &username() const { return m_username; }
    const QString &token() const { return m_token; }
    qint64 tokenExpiresAt() const { return m_tokenExpiresAt; }
    const QString &kdfSalt() const { return m_kdfSalt; }
    qint64 lastRev() const { return m_lastRev; }
    qint64 lastSyncAt() const { return m_lastSyncAt; }
    const std::optional<SyncCrypto> &crypto() const { return m_crypto; }
    bool busy() const { return m_busy; }
    const QString &status() const { return m_status; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    bool autoSyncOn() const { return m_autoSyncOn; }
    qint64 autoSyncMinutes() const { return m_autoSyncMinutes; }
    const QSet<QString> &disabledTypes() const { return m_disabledTypes; }
    const SourcesBuilder &sourcesBuilder() const { return m_sourcesBuilder; }
    void setSourcesBuilder(SourcesBuilder b) { m_sourcesBuilder = std::move(b); }
    bool hasSourcesBuilder() const { return bool(m_sourcesBuilder); }

    bool isConfigured() const { return !m_serverUrl.isEmpty(); }
    bool isLoggedIn() const;
    bool isTypeEnabled(const QString &type) const { return !m_disabledTypes.contains(type); }

    QFuture<void> setServerUrl(const QString &address);
    // "register" is a keyword of the language.
    QFuture<void> registerAccount(const QString &username, const QString &password);
    QFuture<void> login(const QString &username, const QString &password, const QString &passphrase);
    QFuture<void> logout();
    QFuture<bool> testConnection();
    QFuture<void> setTypeEnabled(const QString &type, bool enabled);
    QFuture<void> setAutoSyncEnabled(bool on);
    QFuture<void> setAutoSyncInterval(qint64 minutes);
    QFuture<void> syncNow(const QList<SyncSource> &sources);
    void dispose();

    // The deletion journal. recordRemovals is what the stores' removal signals reach; it is
    // ignored while a backup restore runs.
    void recordRemovals(const QString &type, const QStringList &ids);
    QList<Deletion> journal() const;
    // Connects the seven stores' user-removal signals to the journal (every window).
    void watchRemovals(StoreRegistry &registry);

    static QString _humanError(const SyncException &e);

    // Internal steps, open to the tests.
    QFuture<void> _load();
    QFuture<void> _persist();
    void _setBusy(bool busy, const std::optional<QString> &status = std::nullopt);
    void _fail(const QString &message);
    void _failStep(const std::shared_ptr<QPromise<void>> &p, std::exception_ptr e);
    std::unique_ptr<CloudSyncService> _svc() const;
    void _ensureAutoTimer();
    void _autoTick();
    const QTimer *autoTimer() const { return m_timer.get(); }

private:
    struct Run;
    void runFailed(const std::shared_ptr<Run> &run, std::exception_ptr e);
    void runApply(const std::shared_ptr<Run> &run);
    void runPush(const std::shared_ptr<Run> &run);
    void runDone(const std::shared_ptr<Run> &run);
    qint64 now() const { return m_clock(); }
    void writeJournal(const std::function<void(QList<Deletion> &)> &change);
    // Protects `secret` for the key or removes the key when protection is unavailable; false then.
    QFuture<bool> storeProtected(const QString &key, const QString &secret);
    void noteUnprotected();

    Clock m_clock;
    int m_serviceTimeoutMs;
    QString m_serverUrl;
    QString m_username;
    QString m_token;
    QPair<QString, QString> m_protectedToken; // a token and the protected form last written for it
    qint64 m_tokenExpiresAt = 0;
    QString m_kdfSalt;
    qint64 m_lastRev = 0;
    qint64 m_lastSyncAt = 0;
    std::optional<SyncCrypto> m_crypto;
    bool m_busy = false;
    QString m_status;
    std::optional<QString> m_lastError;
    bool m_autoSyncOn = false;
    qint64 m_autoSyncMinutes = 15;
    QSet<QString> m_disabledTypes;
    std::unique_ptr<QTimer> m_timer;
    SourcesBuilder m_sourcesBuilder;
    QFuture<void> m_loaded;
    bool m_disposed = false;
};
