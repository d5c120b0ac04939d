#include "domain/services/ssh/ssh_client_impl.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QPromise>
#include <QThread>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "core/utils/log.h"
#include "domain/services/ssh/host_key_prompt.h"
#include "domain/services/ssh/known_hosts_store.h"

using namespace SshIo;

namespace {

constexpr int kIdleWaitMs = 500;
const char *const kDefaultHostKeys =
    "ssh-ed25519,ecdsa-sha2-nistp521,ecdsa-sha2-nistp384,ecdsa-sha2-nistp256,rsa-sha2-512,rsa-sha2-256";

void ensureLibsshInit() {
    static std::once_flag once;
    std::call_once(once, [] { ssh_init(); });
}

QString fingerprintOf(ssh_key key) {
    unsigned char *hash = nullptr;
    size_t len = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &len) != 0 || !hash) return {};
    const QByteArray digest(reinterpret_cast<const char *>(hash), qsizetype(len));
    ssh_clean_pubkey_hash(&hash);
    return QStringLiteral("SHA256:") +
           QString::fromLatin1(digest.toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals));
}

// The host-key algorithms to negotiate: those of keys we already trust for this host first,
// so a server with several host keys shows the one we know.
QByteArray hostKeyPreference(const QList<KnownHostEntry> &known) {
    QStringList order;
    auto add = [&order](const QString &alg) {
        if (!order.contains(alg)) order << alg;
    };
    for (const auto &e : known) {
        if (e.keyType == QLatin1String("ssh-rsa")) {
            add(QStringLiteral("rsa-sha2-512"));
            add(QStringLiteral("rsa-sha2-256"));
        } else if (!e.keyType.isEmpty()) {
            add(e.keyType);
        }
    }
    for (const QString &alg : QString::fromLatin1(kDefaultHostKeys).split(',')) add(alg);
    return order.join(',').toLatin1();
}

// One answer to a host-key question, shared by every connection that asks about the same
// key while the user has not answered yet.
struct PendingAnswer {
    QMutex mutex;
    QWaitCondition answered;
    std::optional<bool> answer;
};
QMutex g_pendingMutex;
QHash<QString, std::shared_ptr<PendingAnswer>> g_pending;

void deliver(const QString &key, const std::shared_ptr<PendingAnswer> &pending, bool ok) {
    {
        QMutexLocker lock(&g_pendingMutex);
        if (g_pending.value(key) == pending) g_pending.remove(key);
    }
    QMutexLocker lock(&pending->mutex);
    if (!pending->answer) pending->answer = ok;
    pending->answered.wakeAll();
}

} // namespace

// ---------------------------------------------------------------------------------------------

SshClientImpl::SshClientImpl() : m_ended(async::startedPromise<void>()) {
    ensureLibsshInit();
    // The texts are read now, while the program runs: a client that closes while it exits
    // reads them after the resources are gone.
    (void)AppStrings::keyCount();
    if (::pipe(m_wake) == 0) {
        for (int fd : m_wake) {
            setNonBlocking(fd);
            setCloseOnExec(fd);
        }
    } else {
        m_wake[0] = m_wake[1] = -1;
    }
}

SshClientImpl::~SshClientImpl() {
    m_worker.waitForDone();
    settleEnded(QString());
    closeFd(m_wake[0]);
    closeFd(m_wake[1]);
}

void SshClientImpl::wake() {
    if (m_wake[1] >= 0) {
        const char b = 1;
        [[maybe_unused]] auto n = ::write(m_wake[1], &b, 1);
    }
}

void SshClientImpl::requireUsable() const {
    if (m_closing.load()) throw SshException(SshException::Stage::Session, closedMessage());
    if (!usable())
        throw SshException(SshException::Stage::Session, m_lostReason.isEmpty() ? notConnectedMessage() : m_lostReason);
}

QString SshClientImpl::noAnswerMessage(const QString &what) const {
    return QStringLiteral("Server SSH tidak menjawab %1 dalam batas waktu (%2 ms)").arg(what).arg(m_requestTimeoutMs);
}

void SshClientImpl::countForward(quint64 group, int delta) {
    QMutexLocker lock(&m_countMutex);
    m_forwardCounts[group] += delta;
    m_forwardTotal += delta;
    if (m_forwardCounts[group] <= 0) m_forwardCounts.remove(group);
}

int SshClientImpl::forwardCount(quint64 group) const {
    QMutexLocker lock(&m_countMutex);
    return group == 0 ? m_forwardTotal : m_forwardCounts.value(group);
}

// ---- session channels ----

SshSessionChannelTask::SshSessionChannelTask(SshClientImpl *impl)
    : m_impl(impl), m_channel(ssh_channel_new(impl->m_session)), m_answerDeadline(impl->answerDeadline()) {}

SshSessionChannelTask::Outcome SshSessionChannelTask::openChannel() {
    if (!m_channel) {
        abort(tr_("sshmsg_channel_create_failed"));
        return Outcome::Failed;
    }
    const int rc = ssh_channel_open_session(m_channel);
    if (rc == SSH_AGAIN) return answerOverdue(QStringLiteral("pembukaan channel")) ? Outcome::Failed : Outcome::Waiting;
    if (rc != SSH_OK) {
        abort(tr_("sshmsg_channel_open_failed").arg(sessionError(m_impl->m_session)));
        return Outcome::Failed;
    }
    restartAnswerClock();
    return Outcome::Done;
}

SshSessionChannelTask::Outcome SshSessionChannelTask::request(int rc, const QString &what) {
    if (rc == SSH_AGAIN) return answerOverdue(what) ? Outcome::Failed : Outcome::Waiting;
    if (rc != SSH_OK) {
        abort(QStringLiteral("Server SSH menolak %1: %2").arg(what, sessionError(m_impl->m_session)));
        return Outcome::Failed;
    }
    restartAnswerClock();
    return Outcome::Done;
}

bool SshSessionChannelTask::answerOverdue(const QString &what) {
    if (!m_answerDeadline.hasExpired()) return false;
    abort(m_impl->noAnswerMessage(what));
    return true;
}

bool SshSessionChannelTask::writeToChannel(const QByteArray &data, qsizetype &offset, qsizetype budget) {
    qsizetype moved = 0;
    while (offset < data.size() && moved < budget) {
        const uint32_t window = ssh_channel_window_size(m_channel);
        if (window == 0) break;
        const int len = int(std::min<qsizetype>({data.size() - offset, qsizetype(window), qsizetype(kChunk)}));
        const int written = ssh_channel_write(m_channel, data.constData() + offset, uint32_t(len));
        if (written == SSH_ERROR) return false;
        if (written <= 0) break;
        offset += written;
        moved += written;
    }
    return true;
}

bool SshSessionChannelTask::drain(int isStderr, bool &ok, const std::function<void(const QByteArray &)> &sink, qsizetype budget) {
    bool progress = false;
    char buf[kChunk];
    qsizetype moved = 0;
    while (moved < budget) {
        const int avail = ssh_channel_poll(m_channel, isStderr);
        if (avail == SSH_ERROR) {
            ok = ssh_channel_is_closed(m_channel); // a closed channel just has nothing more
            return progress;
        }
        if (avail <= 0) return progress;
        const int n = ssh_channel_read_nonblocking(m_channel, buf, uint32_t(std::min(avail, kChunk)), isStderr);
        if (n == SSH_ERROR) {
            ok = false;
            return progress;
        }
        if (n <= 0) return progress;
        sink(QByteArray(buf, n));
        moved += n;
        progress = true;
    }
    return progress;
}

bool SshSessionChannelTask::streamEmpty(int isStderr) {
    const int avail = ssh_channel_poll(m_channel, isStderr);
    return avail == SSH_EOF || avail == 0 || avail == SSH_ERROR;
}

bool SshSessionChannelTask::remoteFinished() {
    const bool remoteDone = ssh_channel_is_eof(m_channel) || ssh_channel_is_closed(m_channel);
    return remoteDone && streamEmpty(0) && streamEmpty(1);
}

void SshSessionChannelTask::releaseChannel() {
    if (!m_channel) return;
    if (ssh_channel_is_open(m_channel)) ssh_channel_close(m_channel);
    ssh_channel_free(m_channel);
    m_channel = nullptr;
}

// ---------------------------------------------------------------------------------------------

void SshClientImpl::dropSession() {
    if (!m_session) return;
    if (ssh_is_connected(m_session)) ssh_disconnect(m_session);
    ssh_free(m_session);
    m_session = nullptr;
    m_connected = false;
}

void SshClientImpl::doConnect(const SshConnectParams &params) {
    using Stage = SshException::Stage;
    if (m_closing.load()) throw SshException(Stage::Session, closedMessage());

    const QString host = params.host.trimmed();
    const int port = params.port > 0 ? params.port : 22;
    const QString label = KnownHostsStore::hostLabel(host, port);
    {
        QMutexLocker lock(&m_infoMutex);
        m_host = host;
        m_port = port;
    }
    auto store = params.knownHosts ? params.knownHosts : KnownHostsStore::instance();
    m_requestTimeoutMs = params.requestTimeoutMs > 0 ? params.requestTimeoutMs : 30000;

    QList<SshKeyPair> keys = params.keyPairs;
    auto loadKeys = [&] {
        try {
            keys += params.keyDecoding == SshKeyDecoding::pemTextOnly
                        ? SshKeyResolver::decodePemText(params.privateKey, params.keyPassphrase)
                        : SshKeyResolver::resolveForSsh(params.privateKey, params.keyPassphrase);
        } catch (const AppException &e) {
            throw SshException(Stage::KeyResolution, e.message());
        }
    };
    if (params.keyLoading == SshKeyLoading::beforeConnect) loadKeys();

    m_session = ssh_new();
    if (!m_session) throw SshException(Stage::Connect, tr_("sshmsg_session_create_failed"));
    try {
        // Our own known-hosts store decides; the user's OpenSSH files and config stay out.
        const bool no = false;
        ssh_options_set(m_session, SSH_OPTIONS_PROCESS_CONFIG, &no);
        ssh_options_set(m_session, SSH_OPTIONS_KNOWNHOSTS, "/dev/null");
        ssh_options_set(m_session, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null");
        const QByteArray hostBytes = KnownHostsStore::normalizeHost(host).toUtf8(); // "[::1]" -> "::1"
        ssh_options_set(m_session, SSH_OPTIONS_HOST, hostBytes.constData());
        const unsigned int uport = unsigned(port);
        ssh_options_set(m_session, SSH_OPTIONS_PORT, &uport);
        // After the host, so a "user@" inside the host text cannot replace the user name.
        if (!params.username.isEmpty()) {
            const QByteArray user = params.username.toUtf8();
            ssh_options_set(m_session, SSH_OPTIONS_USER, user.constData());
        }
        const long timeout = params.connectTimeoutSeconds > 0 ? params.connectTimeoutSeconds : 15;
        ssh_options_set(m_session, SSH_OPTIONS_TIMEOUT, &timeout);
        const int nodelay = 1;
        ssh_options_set(m_session, SSH_OPTIONS_NODELAY, &nodelay);
        const QByteArray hostKeys = hostKeyPreference(store->lookup(host, port));
        if (ssh_options_set(m_session, SSH_OPTIONS_HOSTKEYS, hostKeys.constData()) != SSH_OK)
            ssh_options_set(m_session, SSH_OPTIONS_HOSTKEYS, kDefaultHostKeys);
        ssh_set_counters(m_session, &m_socketCounter, &m_packetCounter);

        if (ssh_connect(m_session) != SSH_OK)
            throw SshException(Stage::Connect,
                               tr_("sshmsg_connect_failed").arg(label, sessionError(m_session)));

        if (params.keyLoading == SshKeyLoading::afterConnect) loadKeys();

        // Host key, before anything of the user is sent.
        ssh_key serverKey = nullptr;
        if (ssh_get_server_publickey(m_session, &serverKey) != SSH_OK || !serverKey)
            throw SshException(Stage::HostKey, QStringLiteral("Server SSH %1 tidak mengirim host key").arg(label));
        const char *typeName = ssh_key_type_to_char(ssh_key_type(serverKey));
        const QString keyType = typeName ? QString::fromLatin1(typeName) : QStringLiteral("unknown");
        const QString fingerprint = fingerprintOf(serverKey);
        ssh_key_free(serverKey);
        if (fingerprint.isEmpty())
            throw SshException(Stage::HostKey, QStringLiteral("Fingerprint host key SSH %1 tidak dapat dihitung").arg(label));
        {
            QMutexLocker lock(&m_infoMutex);
            m_keyType = keyType;
            m_fingerprint = fingerprint;
        }

        auto changed = [&](const KnownHostEntry &stored) {
            return SshHostKeyChanged(QStringLiteral("Host key SSH untuk %1 berubah — koneksi dihentikan sebelum autentikasi. "
                                                    "Key tersimpan: %2 %3; key server: %4 %5. Jika server memang berganti key, "
                                                    "hapus host ini dari daftar known hosts lalu sambungkan lagi.")
                                         .arg(label, stored.keyType, stored.fingerprint, keyType, fingerprint),
                                     SshHostKeyChange{host, port, stored.keyType, stored.fingerprint, keyType, fingerprint, store});
        };
        const auto verdict = store->check(host, port, keyType, fingerprint);
        if (verdict.verdict == KnownHostsStore::Verdict::Changed) {
            wfLog("SshClient") << "host key changed for" << label;
            throw changed(*verdict.stored);
        }
        if (verdict.verdict == KnownHostsStore::Verdict::Unknown) {
            auto prompt = params.hostKeyPrompt ? params.hostKeyPrompt : HostKeyPrompt::defaultInstance();
            const bool accepted = askHostKey(prompt, HostKeyQuestion{host, port, keyType, fingerprint});
            if (m_closing.load()) throw SshException(Stage::Session, closedMessage());
            if (!accepted)
                throw SshException(Stage::HostKey,
                                   QStringLiteral("Host key SSH untuk %1 ditolak — koneksi dihentikan.").arg(label));
            // Another connection may have stored a key while the user was deciding.
            const auto again = store->check(host, port, keyType, fingerprint);
            if (again.verdict == KnownHostsStore::Verdict::Changed) throw changed(*again.stored);
            QString error;
            if (again.verdict == KnownHostsStore::Verdict::Unknown && !store->remember(host, port, keyType, fingerprint, &error))
                wfLog("SshClient") << "could not store host key for" << label << ":" << error;
        }

        authenticate(params, keys);
        ssh_set_blocking(m_session, 0);
        m_connected = true;
        wfLog("SshClient") << "connected to" << label;
    } catch (...) {
        dropSession();
        throw;
    }
}

bool SshClientImpl::askHostKey(const std::shared_ptr<HostKeyPrompt> &prompt, const HostKeyQuestion &q) {
    QCoreApplication *app = QCoreApplication::instance();
    if (!prompt || !app) return false;
    const QString key = KnownHostsStore::hostLabel(q.host, q.port) + ' ' + q.keyType + ' ' + q.fingerprint;

    std::shared_ptr<PendingAnswer> pending;
    bool first = false;
    {
        QMutexLocker lock(&g_pendingMutex);
        pending = g_pending.value(key);
        if (!pending) {
            pending = std::make_shared<PendingAnswer>();
            g_pending.insert(key, pending);
            first = true;
        }
    }
    if (first) {
        QMetaObject::invokeMethod(
            app,
            [prompt, q, key, pending, app] {
                QFuture<bool> answer;
                try {
                    answer = prompt->ask(q);
                } catch (...) {
                    deliver(key, pending, false);
                    return;
                }
                // onCanceled before onFailed: Qt 6.4's onFailed ends a cancelled chain as finished.
                answer.then(app, [key, pending](bool ok) { deliver(key, pending, ok); })
                    .onCanceled(app, [key, pending] { deliver(key, pending, false); })
                    .onFailed(app, [key, pending] { deliver(key, pending, false); });
            },
            Qt::QueuedConnection);
    }
    QMutexLocker lock(&pending->mutex);
    while (!pending->answer) {
        if (m_closing.load()) return false;
        pending->answered.wait(&pending->mutex, 100);
    }
    return *pending->answer;
}

void SshClientImpl::authenticate(const SshConnectParams &params, const QList<SshKeyPair> &keys) {
    const QString who = QStringLiteral("%1@%2").arg(params.username, KnownHostsStore::hostLabel(m_host, m_port));
    auto fail = [&](const QString &detail) {
        return SshException(SshException::Stage::Authentication,
                            tr_("sshmsg_auth_failed").arg(who, detail));
    };
    auto check = [&](int rc) {
        if (rc == SSH_AUTH_ERROR) throw fail(sessionError(m_session));
        return rc == SSH_AUTH_SUCCESS;
    };

    if (check(ssh_userauth_none(m_session, nullptr))) return;
    int methods = ssh_userauth_list(m_session, nullptr);
    QStringList tried;

    for (const SshKeyPair &pair : keys) {
        if (!(methods & SSH_AUTH_METHOD_PUBLICKEY)) break;
        tried << QStringLiteral("publickey (%1)").arg(pair.type());
        const int rc = ssh_userauth_publickey(m_session, nullptr, pair.key());
        if (check(rc)) return;
        if (rc == SSH_AUTH_PARTIAL) methods = ssh_userauth_list(m_session, nullptr);
    }
    const bool offerPassword = params.passwordUse == SshPasswordUse::always ||
                               (params.passwordUse == SshPasswordUse::whenNotEmpty && !params.password.isEmpty());
    if (offerPassword) {
        const QByteArray password = params.password.toUtf8();
        if (methods & SSH_AUTH_METHOD_PASSWORD) {
            tried << QStringLiteral("password");
            const int rc = ssh_userauth_password(m_session, nullptr, password.constData());
            if (check(rc)) return;
            if (rc == SSH_AUTH_PARTIAL) methods = ssh_userauth_list(m_session, nullptr);
        }
        if (methods & SSH_AUTH_METHOD_INTERACTIVE) {
            // Servers that take passwords only this way ask for them as a hidden prompt.
            tried << QStringLiteral("keyboard-interactive");
            int rc = ssh_userauth_kbdint(m_session, nullptr, nullptr);
            for (int round = 0; rc == SSH_AUTH_INFO && round < 5; ++round) {
                const int prompts = ssh_userauth_kbdint_getnprompts(m_session);
                for (int i = 0; i < prompts; ++i) {
                    char echo = 0;
                    ssh_userauth_kbdint_getprompt(m_session, unsigned(i), &echo);
                    ssh_userauth_kbdint_setanswer(m_session, unsigned(i), echo ? "" : password.constData());
                }
                rc = ssh_userauth_kbdint(m_session, nullptr, nullptr);
            }
            if (check(rc)) return;
        }
    }

    QStringList offered;
    if (methods & SSH_AUTH_METHOD_PUBLICKEY) offered << QStringLiteral("publickey");
    if (methods & SSH_AUTH_METHOD_PASSWORD) offered << QStringLiteral("password");
    if (methods & SSH_AUTH_METHOD_INTERACTIVE) offered << QStringLiteral("keyboard-interactive");
    throw fail(tr_("sshmsg_auth_refused")
                   .arg(tried.isEmpty() ? tr_("sshmsg_auth_tried_none") : tried.join(QStringLiteral(", ")),
                        offered.isEmpty() ? QStringLiteral("-") : offered.join(QStringLiteral(", "))));
}

void SshClientImpl::schedulePump() {
    if (m_pumpQueued || m_closing.load() || !m_session) return;
    m_pumpQueued = true;
    m_worker.run([this] {
        m_pumpQueued = false;
        pumpOnce();
    });
}

void SshClientImpl::pumpOnce() {
    if (m_closing.load() || !m_session) return;
    for (auto &t : m_incoming) m_tasks.push_back(std::move(t));
    m_incoming.clear();
    if (m_tasks.empty()) return;

    const auto socketIn = m_socketCounter.in_bytes;
    const auto packetsIn = m_packetCounter.in_packets;
    bool progress = false;
    for (auto &t : m_tasks)
        if (!t->done) progress |= t->step();
    if (!m_fatal.isEmpty()) {
        const QString reason = std::exchange(m_fatal, QString());
        failAll(reason);
        dropSession();
        return;
    }
    if (ssh_get_poll_flags(m_session) & SSH_WRITE_PENDING) ssh_blocking_flush(m_session, 0);

    if (!ssh_is_connected(m_session) || (ssh_get_status(m_session) & (SSH_CLOSED | SSH_CLOSED_ERROR))) {
        // A poll for forwarded channels that finds none overwrites the library's error text
        // with a note of its own (no error code): the server simply went away.
        m_endError = ssh_get_error_code(m_session) == SSH_NO_ERROR ? QStringLiteral("server menutup koneksi")
                                                                   : sessionError(m_session);
        failAll(QStringLiteral("Koneksi SSH terputus: ") + m_endError);
        return;
    }
    std::erase_if(m_tasks, [](const std::unique_ptr<Task> &t) { return t->done; });
    if (!m_incoming.empty()) progress = true;
    // Packets read during this round may have filled the buffers of channels that stepped
    // before the read; go round again before sleeping.
    if (m_socketCounter.in_bytes != socketIn || m_packetCounter.in_packets != packetsIn) progress = true;
    if (m_tasks.empty() && m_incoming.empty()) return;
    if (!progress) waitForActivity(kIdleWaitMs);
    schedulePump();
}

void SshClientImpl::waitForActivity(int timeoutMs) {
    std::vector<pollfd> fds;
    if (m_wake[0] >= 0) fds.push_back({m_wake[0], POLLIN, 0});
    short sessionEvents = POLLIN;
    if (ssh_get_poll_flags(m_session) & SSH_WRITE_PENDING) sessionEvents |= POLLOUT;
    fds.push_back({ssh_get_fd(m_session), sessionEvents, 0});
    for (const auto &t : m_tasks) t->pollFds(fds);
    int rc;
    do {
        rc = ::poll(fds.data(), nfds_t(fds.size()), timeoutMs);
    } while (rc < 0 && errno == EINTR);
    if (m_wake[0] >= 0) {
        char buf[64];
        while (::read(m_wake[0], buf, sizeof buf) > 0) {}
    }
}

void SshClientImpl::failAll(const QString &reason) {
    wfLog("SshClient") << reason;
    m_lostReason = reason;
    m_connected = false;
    for (auto &t : m_incoming) m_tasks.push_back(std::move(t));
    m_incoming.clear();
    for (auto &t : m_tasks) t->abort(reason);
    m_tasks.clear();
    settleEnded(m_endError.isEmpty() ? reason : m_endError);
}

void SshClientImpl::settleEnded(const QString &error) {
    if (m_endSettled) return;
    m_endSettled = true;
    if (!error.isEmpty()) m_ended->setException(SshException(SshException::Stage::Session, error));
    m_ended->finish();
}

void SshClientImpl::stopGroup(quint64 group) {
    for (auto &t : m_incoming) m_tasks.push_back(std::move(t));
    m_incoming.clear();
    for (auto &t : m_tasks)
        if (t->group == group) t->abort(closedMessage());
    std::erase_if(m_tasks, [](const std::unique_ptr<Task> &t) { return t->done; });
}

void SshClientImpl::shutdown() {
    for (auto &t : m_incoming) m_tasks.push_back(std::move(t));
    m_incoming.clear();
    for (auto &t : m_tasks) t->abort(closedMessage());
    m_tasks.clear();
    if (m_session) wfLog("SshClient") << "closed" << KnownHostsStore::hostLabel(m_host, m_port);
    dropSession();
    settleEnded(QString());
}
