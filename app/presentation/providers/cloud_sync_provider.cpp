#include "presentation/providers/cloud_sync_provider.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QtConcurrent>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "core/utils/restore_scope.h"
#include "domain/services/security/encryption_service.h"
#include "domain/services/security/secure_store.h"
#include "core/utils/store_registry.h"
#include "platform/preferences.h"
#include "presentation/providers/api_workspace_provider.h"
#include "presentation/providers/bookmark_provider.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/providers/query_history_provider.h"
#include "presentation/providers/quick_command_provider.h"
#include "presentation/providers/snippet_provider.h"

namespace {

const QString kServerUrlKey = QStringLiteral("cs_server_url");
const QString kUsernameKey = QStringLiteral("cs_username");
const QString kTokenKey = QStringLiteral("cs_token");
const QString kTokenExpKey = QStringLiteral("cs_token_exp");
const QString kSaltKey = QStringLiteral("cs_kdf_salt");
const QString kLastRevKey = QStringLiteral("cs_last_rev");
const QString kLastSyncKey = QStringLiteral("cs_last_sync_at");
const QString kAutoOnKey = QStringLiteral("cs_auto_sync_on");
const QString kAutoIntervalKey = QStringLiteral("cs_auto_sync_interval");
const QString kTypesOffKey = QStringLiteral("cs_sync_types_off");
const QString kPassphraseKey = QStringLiteral("cs_passphrase_enc");

const QString kNotLoggedIn = QStringLiteral("Belum login atau passphrase belum di-set.");
const QString kBadPassphrase = QStringLiteral("Gagal mendekripsi data server — passphrase salah?");
const QString kDbTrouble = QStringLiteral("Server hidup, tapi DATABASE-nya bermasalah: ");

Preferences &csPrefs() { return Preferences::instance(); }

// Runs `then` with the ended future on the GUI thread, unless `context` is gone by then. The
// guard is read on the GUI thread only (a then(context, …) reads it where the future ends).
template <typename T, typename F> void csAfter(QObject *context, QFuture<T> future, F then) {
    async::ended(future).then([guard = QPointer<QObject>(context), future, then = std::move(then)]() mutable {
        QMetaObject::invokeMethod(
            qApp,
            [guard, future, then = std::move(then)]() mutable {
                if (guard) then(future);
            },
            Qt::QueuedConnection);
    });
}

// The failure a future ended with, or none.
template <typename T> std::exception_ptr csFailureOf(const QFuture<T> &f) { return async::errorOf(f); }

template <typename T> void csFailPromise(const std::shared_ptr<QPromise<T>> &p, std::exception_ptr e) {
    p->setException(e);
    p->finish();
}

// One pulled record, decrypted.
struct CsRemoteItem {
    QString id;
    Json json;
    qint64 updatedAt = 0;
    bool deleted = false;
};

// Decrypts every pulled record in the order received; any record that does not open under the
// key, or whose plaintext is not a JSON object, fails the run as a wrong passphrase.
QHash<QString, QList<CsRemoteItem>> csDecryptAll(const SyncCrypto &crypto, const QList<SyncRecord> &records) {
    QHash<QString, QList<CsRemoteItem>> out;
    for (const SyncRecord &r : records) {
        QString plain;
        try {
            plain = crypto.decrypt(r.data, r.nonce);
        } catch (...) {
            throw SyncException(QStringLiteral("bad_passphrase"), kBadPassphrase);
        }
        Json json = Json::parse(plain.toStdString(), nullptr, false);
        if (!json.is_object()) throw SyncException(QStringLiteral("bad_passphrase"), kBadPassphrase);
        out[r.type].append({r.id, std::move(json), r.updatedAt, r.deleted});
    }
    return out;
}

struct CsPushItem {
    QString id;
    QString type;
    QString plaintext;
    qint64 updatedAt = 0;
    bool deleted = false;
};

QList<SyncRecord> csEncryptAll(const SyncCrypto &crypto, const QList<CsPushItem> &items) {
    QList<SyncRecord> out;
    out.reserve(items.size());
    for (const CsPushItem &i : items) {
        const auto sealed = crypto.encrypt(i.plaintext);
        out.append({i.id, i.type, sealed.value(QStringLiteral("data")), sealed.value(QStringLiteral("nonce")), i.updatedAt, i.deleted});
    }
    return out;
}

} // namespace

struct CloudSyncProvider::Run {
    std::shared_ptr<QPromise<void>> promise;
    QList<SyncSource> active;
    std::unique_ptr<CloudSyncService> svc;
    QString token;
    qint64 since = 0;
    qint64 lastSyncAt = 0;
    SyncCrypto crypto;
    QHash<QString, QList<SyncLocalRecord>> local;
    // Removals not live locally: the id is treated as deleted here at that time.
    QHash<QString, QHash<QString, qint64>> removedAt;
    // Records live again after their tombstone was sent: their effective time.
    QHash<QString, QHash<QString, qint64>> revivedAt;
    qint64 rev = 0;
    int pulledCount = 0;
    QHash<QString, QList<CsRemoteItem>> remote;
    QHash<QString, QSet<QString>> mergedIds;
    int next = 0;
    QList<CsPushItem> push;
    QList<QPair<QString, QString>> tombstones;
    int pushedCount = 0;

    explicit Run(SyncCrypto c) : crypto(std::move(c)) {}
};

CloudSyncProvider::CloudSyncProvider(Clock clock, int serviceTimeoutMs)
    : m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentMSecsSinceEpoch(); })), m_serviceTimeoutMs(serviceTimeoutMs) {
    m_loaded = _load();
}

CloudSyncProvider::~CloudSyncProvider() { dispose(); }

void CloudSyncProvider::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    m_timer.reset();
}

bool CloudSyncProvider::isLoggedIn() const { return !m_token.isEmpty() && now() < m_tokenExpiresAt && m_crypto.has_value(); }

QString CloudSyncProvider::_humanError(const SyncException &e) {
    const QString &c = e.error();
    if (c == QLatin1String("network_error")) return QStringLiteral("Tidak bisa terhubung ke server. Cek URL & koneksi.");
    if (c == QLatin1String("https_required")) return QStringLiteral("Server menolak HTTP. Gunakan HTTPS.");
    if (c == QLatin1String("invalid_credentials")) return QStringLiteral("Username atau password salah.");
    if (c == QLatin1String("username_taken")) return QStringLiteral("Username sudah dipakai.");
    if (c == QLatin1String("weak_credentials")) return QStringLiteral("Username min 3 & password min 8 karakter.");
    if (c == QLatin1String("invalid_token") || c == QLatin1String("no_token")) return QStringLiteral("Sesi kedaluwarsa. Silakan login ulang.");
    if (c == QLatin1String("bad_passphrase")) return e.message();
    return c + QStringLiteral(": ") + e.message();
}

void CloudSyncProvider::_setBusy(bool busy, const std::optional<QString> &status) {
    m_busy = busy;
    if (status) m_status = *status;
    if (busy) m_lastError.reset();
    notifyListeners();
}

void CloudSyncProvider::_fail(const QString &message) {
    m_lastError = message;
    notifyListeners();
}

std::unique_ptr<CloudSyncService> CloudSyncProvider::_svc() const { return std::make_unique<CloudSyncService>(m_serverUrl, m_serviceTimeoutMs); }

void CloudSyncProvider::noteUnprotected() { m_status = AppStrings::of(QStringLiteral("cloudsync_login_not_kept")); }

QFuture<bool> CloudSyncProvider::storeProtected(const QString &key, const QString &secret) {
    if (secret.isEmpty()) {
        csPrefs().remove(key);
        return async::ready(true);
    }
    auto p = async::startedPromise<bool>();
    csAfter(this, SecureStore::protect(secret), [p, key](QFuture<QString> done) {
        bool kept = false;
        if (!csFailureOf(done) && done.resultCount() > 0 && SecureStore::isProtected(done.result())) {
            kept = csPrefs().setString(key, done.result());
        }
        if (!kept) csPrefs().remove(key);
        async::settleOnce(p, kept);
    });
    return p->future();
}

QFuture<void> CloudSyncProvider::_load() {
    auto &prefs = csPrefs();
    m_serverUrl = prefs.getString(kServerUrlKey, QString());
    m_username = prefs.getString(kUsernameKey, QString());
    m_tokenExpiresAt = prefs.getInt64(kTokenExpKey).value_or(0);
    m_kdfSalt = prefs.getString(kSaltKey, QString());
    m_lastRev = prefs.getInt64(kLastRevKey).value_or(0);
    m_lastSyncAt = prefs.getInt64(kLastSyncKey).value_or(0);
    m_autoSyncOn = prefs.getBool(kAutoOnKey, false);
    m_autoSyncMinutes = prefs.getInt64(kAutoIntervalKey).value_or(15);
    const QStringList off = prefs.getStringList(kTypesOffKey).value_or(QStringList());
    m_disabledTypes = QSet<QString>(off.begin(), off.end());
    const QString storedToken = prefs.getString(kTokenKey, QString());
    const std::optional<QString> storedPassphrase = prefs.getString(kPassphraseKey);

    auto p = async::startedPromise<void>();
    auto finish = [this, p] {
        _ensureAutoTimer();
        notifyListeners();
        p->finish();
    };
    csAfter(this, SecureStore::reveal(storedToken), [this, p, finish, storedPassphrase, storedToken](QFuture<QString> token) {
        m_token = !csFailureOf(token) && token.resultCount() > 0 ? token.result() : QString();
        if (!m_token.isEmpty() && SecureStore::isProtected(storedToken)) m_protectedToken = {m_token, storedToken};
        if (!storedPassphrase || m_kdfSalt.isEmpty()) return finish();
        const QString stored = *storedPassphrase;
        csAfter(this, SecureStore::reveal(stored), [this, finish, stored](QFuture<QString> revealed) {
            if (csFailureOf(revealed) || revealed.resultCount() == 0) return finish();
            const QString passphrase = EncryptionService::decrypt(revealed.result());
            if (passphrase.isEmpty()) return finish();
            // An older value in bare enc form is written back protected.
            if (!SecureStore::isProtected(stored)) (void)storeProtected(kPassphraseKey, stored);
            const QString salt = m_kdfSalt;
            csAfter(this, QtConcurrent::run([passphrase, salt] { return SyncCrypto::fromPassphrase(passphrase, salt); }),
                    [this, finish](QFuture<SyncCrypto> derived) {
                        if (!csFailureOf(derived) && derived.resultCount() > 0) m_crypto = derived.result();
                        finish();
                    });
        });
    });
    return p->future();
}

QFuture<void> CloudSyncProvider::_persist() {
    auto p = async::startedPromise<void>();
    const QString token = m_token;
    auto writeAll = [this, p](std::optional<QString> protectedToken) {
        auto &prefs = csPrefs();
        prefs.setString(kServerUrlKey, m_serverUrl);
        prefs.setString(kUsernameKey, m_username);
        if (protectedToken)
            prefs.setString(kTokenKey, *protectedToken);
        else
            prefs.remove(kTokenKey);
        prefs.setInt64(kTokenExpKey, m_tokenExpiresAt);
        prefs.setString(kSaltKey, m_kdfSalt);
        prefs.setInt64(kLastRevKey, m_lastRev);
        prefs.setInt64(kLastSyncKey, m_lastSyncAt);
        p->finish();
    };
    if (token.isEmpty()) {
        writeAll(QString());
        return p->future();
    }
    // Each protection of the same token is a new text, and a new text rewrites the preference
    // file: the form written last serves while the token is the same.
    if (m_protectedToken.first == token) {
        writeAll(m_protectedToken.second);
        return p->future();
    }
    csAfter(this, SecureStore::protect(token), [this, writeAll, token](QFuture<QString> done) {
        if (!csFailureOf(done) && done.resultCount() > 0 && SecureStore::isProtected(done.result())) {
            m_protectedToken = {token, done.result()};
            return writeAll(done.result());
        }
        noteUnprotected();
        writeAll(std::nullopt);
    });
    return p->future();
}

QFuture<void> CloudSyncProvider::setServerUrl(const QString &address) {
    m_serverUrl = address.trimmed();
    auto saved = _persist();
    notifyListeners();
    return saved;
}

QFuture<void> CloudSyncProvider::setAutoSyncEnabled(bool on) {
    m_autoSyncOn = on;
    csPrefs().setBool(kAutoOnKey, on);
    _ensureAutoTimer();
    notifyListeners();
    return async::ready();
}

QFuture<void> CloudSyncProvider::setAutoSyncInterval(qint64 minutes) {
    m_autoSyncMinutes = minutes;
    csPrefs().setInt64(kAutoIntervalKey, minutes);
    _ensureAutoTimer();
    notifyListeners();
    return async::ready();
}

QFuture<void> CloudSyncProvider::setTypeEnabled(const QString &type, bool enabled) {
    if (enabled) {
        m_disabledTypes.remove(type);
        m_lastRev = 0;
    } else {
        m_disabledTypes.insert(type);
    }
    QStringList off(m_disabledTypes.begin(), m_disabledTypes.end());
    off.sort();
    csPrefs().setStringList(kTypesOffKey, off);
    csPrefs().setInt64(kLastRevKey, m_lastRev);
    notifyListeners();
    return async::ready();
}

QFuture<void> CloudSyncProvider::registerAccount(const QString &username, const QString &password) {
    _setBusy(true, QStringLiteral("Mendaftar…"));
    auto p = async::startedPromise<void>();
    std::shared_ptr<CloudSyncService> svc = _svc();
    const QString name = username.trimmed();
    csAfter(this, svc->registerAccount(name, password), [this, p, svc, name](QFuture<QString> done) {
        svc->dispose();
        if (auto e = csFailureOf(done)) return _failStep(p, e);
        m_kdfSalt = done.result();
        m_username = name;
        csAfter(this, _persist(), [this, p](QFuture<void>) {
            m_status = QStringLiteral("Terdaftar. Silakan login + set passphrase.");
            _setBusy(false);
            p->finish();
        });
    });
    return p->future();
}

QFuture<void> CloudSyncProvider::login(const QString &username, const QString &password, const QString &passphrase) {
    _setBusy(true, QStringLiteral("Login…"));
    auto p = async::startedPromise<void>();
    std::shared_ptr<CloudSyncService> svc = _svc();
    const QString name = username.trimmed();
    auto failWith = [this, p](std::exception_ptr e) { _failStep(p, e); };
    csAfter(this, svc->login(name, password), [this, p, svc, name, passphrase, failWith](QFuture<SyncAuth> done) {
        svc->dispose();
        if (auto e = csFailureOf(done)) return failWith(e);
        const SyncAuth auth = done.result();
        // The key is derived before anything changes, so a salt that does not read leaves the
        // state and the preferences as they were.
        csAfter(this, QtConcurrent::run([passphrase, salt = auth.kdfSalt] { return SyncCrypto::fromPassphrase(passphrase, salt); }),
                [this, p, name, auth, passphrase, failWith](QFuture<SyncCrypto> derived) {
                    if (auto e = csFailureOf(derived)) return failWith(e);
                    QString enc;
                    try {
                        enc = EncryptionService::encrypt(passphrase);
                    } catch (...) {
                        return failWith(std::current_exception());
                    }
                    m_username = name;
                    m_token = auth.token;
                    m_tokenExpiresAt = auth.expiresAt;
                    m_kdfSalt = auth.kdfSalt;
                    m_crypto = derived.result();
                    csAfter(this, storeProtected(kPassphraseKey, enc), [this, p](QFuture<bool> kept) {
                        const bool passphraseKept = kept.resultCount() > 0 && kept.result();
                        csAfter(this, _persist(), [this, p, passphraseKept](QFuture<void>) {
                            // Without protection neither secret is kept: the next start asks again.
                            const bool tokenKept = csPrefs().contains(kTokenKey);
                            if (passphraseKept && tokenKept)
                                m_status = QStringLiteral("Login berhasil.");
                            else
                                noteUnprotected();
                            _setBusy(false);
                            p->finish();
                        });
                    });
                });
    });
    return p->future();
}

QFuture<void> CloudSyncProvider::logout() {
    m_token.clear();
    m_tokenExpiresAt = 0;
    m_crypto.reset();
    m_lastRev = 0;
    m_lastSyncAt = 0;
    csPrefs().remove(kPassphraseKey);
    auto saved = _persist();
    m_status = QStringLiteral("Logout.");
    notifyListeners();
    return saved;
}

QFuture<bool> CloudSyncProvider::testConnection() {
    if (!isConfigured()) return async::ready(false);
    auto p = async::startedPromise<bool>();
    std::shared_ptr<CloudSyncService> svc = _svc();
    auto judge = [this, p, svc](std::exception_ptr e) {
        svc->dispose();
        bool reachable = false;
        try {
            std::rethrow_exception(e);
        } catch (const SyncException &se) {
            if (se.error() == QLatin1String("server_error"))
                _fail(kDbTrouble + se.message());
            else
                reachable = se.error() != QLatin1String("network_error");
        } catch (...) {
        }
        async::settleOnce(p, reachable);
    };
    csAfter(this, svc->health(), [this, p, svc, judge](QFuture<std::optional<Json>> done) {
        if (auto e = csFailureOf(done)) return judge(e);
        const std::optional<Json> answer = done.result();
        if (!answer) {
            csAfter(this, svc->pull(QString::fromLatin1(kProbeToken), 0), [p, svc, judge](QFuture<PullResult> probe) {
                if (auto e = csFailureOf(probe)) return judge(e);
                svc->dispose();
                async::settleOnce(p, true);
            });
            return;
        }
        svc->dispose();
        const auto ok = answer->find("ok");
        if (ok != answer->end() && ok->is_boolean() && ok->get<bool>()) {
            m_status = QStringLiteral("Server sehat • database ok");
            m_lastError.reset();
            notifyListeners();
            return async::settleOnce(p, true);
        }
        QString detail = QStringLiteral("tidak diketahui");
        for (const char *field : {"db_error", "db"}) {
            const auto f = answer->find(field);
            if (f != answer->end() && !f->is_null()) {
                detail = f->is_string() ? QString::fromStdString(f->get<std::string>()) : QString::fromStdString(f->dump());
                break;
            }
        }
        _fail(kDbTrouble + detail);
        async::settleOnce(p, false);
    });
    return p->future();
}

void CloudSyncProvider::_ensureAutoTimer() {
    m_timer.reset();
    if (!m_autoSyncOn || m_disposed) return;
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(std::chrono::milliseconds(std::max<qint64>(1, m_autoSyncMinutes) * 60000));
    connect(m_timer.get(), &QTimer::timeout, this, &CloudSyncProvider::_autoTick);
    m_timer->start();
}

void CloudSyncProvider::_autoTick() {
    if (!isLoggedIn() || m_busy || !m_sourcesBuilder) return;
    if (now() - m_lastSyncAt < kAutoSyncGapMs) return;
    // The run has set its message; nothing more to do with its failure here.
    (void)syncNow(m_sourcesBuilder());
}

QList<CloudSyncProvider::Deletion> CloudSyncProvider::journal() const {
    return parseDeletionJournal(csPrefs().getString(QString::fromLatin1(kJournalKey), QString()));
}

void CloudSyncProvider::writeJournal(const std::function<void(QList<Deletion> &)> &change) {
    // Another window may have written since this one read: read, change, write at once.
    QList<Deletion> list = journal();
    change(list);
    csPrefs().setString(QString::fromLatin1(kJournalKey), deletionJournalText(list));
}

void CloudSyncProvider::recordRemovals(const QString &type, const QStringList &ids) {
    if (ids.isEmpty() || RestoreScope::instance().active()) return;
    const qint64 at = now();
    writeJournal([&](QList<Deletion> &list) {
        for (const QString &id : ids) {
            list.erase(std::remove_if(list.begin(), list.end(), [&](const Deletion &d) { return d.type == type && d.id == id; }), list.end());
            list.append({type, id, at, false});
        }
    });
}

QFuture<void> CloudSyncProvider::syncNow(const QList<SyncSource> &sources) {
    // 1
    if (!isLoggedIn()) {
        _fail(kNotLoggedIn);
        return async::ready();
    }
    // 2
    auto run = std::make_shared<Run>(*m_crypto);
    run->promise = async::startedPromise<void>();
    for (const SyncSource &s : sources)
        if (isTypeEnabled(s.type)) run->active.append(s);
    run->svc = _svc();
    run->token = m_token;
    run->since = m_lastRev;
    run->lastSyncAt = m_lastSyncAt;
    _setBusy(true, QStringLiteral("Sinkronisasi…"));

    // 3: the local lists, read before anything is pulled, and the journal's view of them.
    try {
        for (const SyncSource &s : run->active) run->local.insert(s.type, s.readLocal());
    } catch (...) {
        runFailed(run, std::current_exception());
        return run->promise->future();
    }
    writeJournal([&](QList<Deletion> &list) {
        QList<Deletion> kept;
        for (const Deletion &d : list) {
            bool live = false;
            if (run->local.contains(d.type))
                for (const SyncLocalRecord &r : run->local[d.type])
                    if (r.id == d.id) live = true;
            // Re-added before its removal was sent: nothing to tell the server.
            if (live && !d.sent) continue;
            if (run->local.contains(d.type)) {
                if (live)
                    run->revivedAt[d.type].insert(d.id, d.removedAt + 1);
                else
                    run->removedAt[d.type].insert(d.id, d.removedAt);
            }
            kept.append(d);
        }
        list = kept;
    });

    // 4
    csAfter(this, run->svc->pull(run->token, run->since), [this, run](QFuture<PullResult> pulled) {
        if (auto e = csFailureOf(pulled)) return runFailed(run, e);
        PullResult answer = pulled.result();
        run->rev = answer.serverRev;
        run->pulledCount = int(answer.records.size());
        // 5: off the event loop; the key is a copy.
        csAfter(this, QtConcurrent::run([crypto = run->crypto, records = std::move(answer.records)] { return csDecryptAll(crypto, records); }),
                [this, run](QFuture<QHash<QString, QList<CsRemoteItem>>> decrypted) {
                    if (auto e = csFailureOf(decrypted)) return runFailed(run, e);
                    run->remote = decrypted.result();
                    runApply(run);
                });
    });
    return run->promise->future();
}

// A failed step of an account action or a run: a sync error's human text on the status card,
// the page no longer busy, the action's future failed with the original error.
void CloudSyncProvider::_failStep(const std::shared_ptr<QPromise<void>> &p, std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const SyncException &se) {
        _fail(_humanError(se));
    } catch (...) {
    }
    _setBusy(false);
    csFailPromise(p, e);
}

void CloudSyncProvider::runFailed(const std::shared_ptr<Run> &run, std::exception_ptr e) {
    run->svc->dispose();
    _failStep(run->promise, e);
}

// 6: merge and hand over, one source at a time, each replace awaited.
void CloudSyncProvider::runApply(const std::shared_ptr<Run> &run) {
    while (run->next < run->active.size()) {
        const SyncSource &src = run->active[run->next++];
        const QList<SyncLocalRecord> &local = run->local[src.type];
        const auto remoteOfType = run->remote.constFind(src.type);
        if (remoteOfType == run->remote.cend() || remoteOfType->isEmpty()) {
            // Nothing pulled for the type: the merge is the local list itself.
            QSet<QString> &ids = run->mergedIds[src.type];
            for (const SyncLocalRecord &r : local) ids.insert(r.id);
            continue;
        }
        QStringList order;
        QHash<QString, Json> merged;
        QHash<QString, qint64> ts;
        const auto revived = run->revivedAt.value(src.type);
        for (const SyncLocalRecord &r : local) {
            order.append(r.id);
            merged.insert(r.id, r.json);
            ts.insert(r.id, std::max(r.updatedAt, revived.value(r.id, r.updatedAt)));
        }
        const auto removed = run->removedAt.value(src.type);
        for (auto it = removed.begin(); it != removed.end(); ++it) ts.insert(it.key(), it.value());
        for (const CsRemoteItem &item : run->remote.value(src.type)) {
            const qint64 t = ts.value(item.id, -1);
            if (item.deleted) {
                if (item.updatedAt >= t && merged.remove(item.id)) order.removeOne(item.id);
            } else if (item.updatedAt > t) {
                if (!merged.contains(item.id)) order.append(item.id);
                merged.insert(item.id, item.json);
            }
        }
        run->mergedIds.insert(src.type, QSet<QString>(order.begin(), order.end()));
        // An unchanged type is left alone: its store keeps what it holds beyond the list.
        bool same = order.size() == local.size();
        for (int i = 0; same && i < local.size(); ++i) same = order[i] == local[i].id && merged.value(order[i]) == local[i].json;
        if (same) continue;
        QList<Json> list;
        list.reserve(order.size());
        for (const QString &id : order) list.append(merged.value(id));
        QFuture<void> replaced;
        try {
            replaced = src.replaceAll(list);
        } catch (...) {
            return runFailed(run, std::current_exception());
        }
        csAfter(this, replaced, [this, run](QFuture<void> done) {
            if (auto e = csFailureOf(done)) return runFailed(run, e);
            runApply(run);
        });
        return;
    }
    runPush(run);
}

// 7 and 8: what goes to the server.
void CloudSyncProvider::runPush(const std::shared_ptr<Run> &run) {
    const bool firstSync = run->lastSyncAt == 0;
    for (const SyncSource &src : run->active) {
        // The latest time the pull brought per id, live or deleted.
        QHash<QString, qint64> pulledAt;
        for (const CsRemoteItem &item : run->remote.value(src.type)) pulledAt.insert(item.id, std::max(pulledAt.value(item.id, item.updatedAt), item.updatedAt));
        const auto revived = run->revivedAt.value(src.type);
        for (const SyncLocalRecord &r : run->local.value(src.type)) {
            const bool isRevived = revived.contains(r.id);
            const qint64 at = isRevived ? std::max(r.updatedAt, revived.value(r.id)) : r.updatedAt;
            const auto seen = pulledAt.constFind(r.id);
            // Never an older (or equal) local copy over what the server already holds.
            if (seen != pulledAt.cend() && *seen >= at) continue;
            const bool chosen = isRevived || at > run->lastSyncAt || (firstSync && seen == pulledAt.cend());
            if (!chosen) continue;
            run->push.append({r.id, src.type, QString::fromStdString(r.json.dump()), at, false});
        }
        const QSet<QString> live = run->mergedIds.value(src.type);
        for (const Deletion &d : journal()) {
            if (d.type != src.type || d.sent || live.contains(d.id)) continue;
            run->push.append({d.id, d.type, QStringLiteral("{}"), d.removedAt, true});
            run->tombstones.append({d.type, d.id});
        }
    }
    run->pushedCount = int(run->push.size());
    if (run->push.isEmpty()) return runDone(run);
    csAfter(this, QtConcurrent::run([crypto = run->crypto, items = run->push] { return csEncryptAll(crypto, items); }),
            [this, run](QFuture<QList<SyncRecord>> sealed) {
                if (auto e = csFailureOf(sealed)) return runFailed(run, e);
                csAfter(this, run->svc->push(run->token, sealed.result()), [this, run](QFuture<qint64> pushed) {
                    if (auto e = csFailureOf(pushed)) return runFailed(run, e);
                    run->rev = std::max(run->rev, pushed.result());
                    runDone(run);
                });
            });
}

// 9 and 10.
void CloudSyncProvider::runDone(const std::shared_ptr<Run> &run) {
    const qint64 at = now();
    writeJournal([&](QList<Deletion> &list) {
        QList<Deletion> kept;
        for (Deletion d : list) {
            const bool active = run->mergedIds.contains(d.type);
            if (active) {
                if (run->tombstones.contains(qMakePair(d.type, d.id))) d.sent = true;
                // Live again: a later edit elsewhere won, or the record came back and was pushed.
                if (run->mergedIds.value(d.type).contains(d.id)) continue;
            }
            if (d.sent && at - d.removedAt > kJournalKeepMs) continue;
            kept.append(d);
        }
        list = kept;
    });
    m_lastRev = run->rev;
    m_lastSyncAt = at;
    csAfter(this, _persist(), [this, run](QFuture<void>) {
        m_status = QStringLiteral("Tersinkron • %1 dikirim • %2 diterima").arg(run->pushedCount).arg(run->pulledCount);
        run->svc->dispose();
        _setBusy(false);
        run->promise->finish();
    });
}

void CloudSyncProvider::watchRemovals(StoreRegistry &registry) {
    auto watch = [this](auto &store, const char *type) {
        connect(&store, &std::remove_reference_t<decltype(store)>::removedByUser, this,
                [this, t = QString::fromLatin1(type)](const QStringList &ids) { recordRemovals(t, ids); });
    };
    watch(registry.get<SnippetProvider>(), "snippet");
    watch(registry.get<NotesProvider>(), "note");
    watch(registry.get<ConnectionProvider>(), "connection_profile");
    watch(registry.get<BookmarkProvider>(), "query_bookmark");
    watch(registry.get<QueryHistoryProvider>(), "query_history");
    watch(registry.get<ApiWorkspaceProvider>(), "rest_collection");
    watch(registry.get<QuickCommandProvider>(), "quick_command");
}
