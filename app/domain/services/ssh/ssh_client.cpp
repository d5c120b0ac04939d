#include "domain/services/ssh/ssh_client.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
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
#include "core/utils/shell_quote.h"
#include "domain/services/ssh/host_key_prompt.h"
#include "domain/services/ssh/known_hosts_store.h"
#include "domain/services/ssh/ssh_client_impl.h"

using namespace SshIo;

namespace {

// Bytes held per direction before a side stops reading (back-pressure).
constexpr qsizetype kPendingCap = 512 * 1024;

} // namespace

namespace {

// Local stream socket <-> direct-tcpip channel, both directions, with end-of-stream passed on.
using Impl = SshClient::Impl;

class ForwardTask : public Impl::Task {
public:
    ForwardTask(Impl *impl, int fd, QString host, int port, QString originHost, int originPort, quint64 groupId,
                std::shared_ptr<QPromise<qintptr>> promise = {}, int peerFd = -1)
        : m_impl(impl), m_fd(fd), m_peerFd(peerFd), m_host(std::move(host)), m_port(port), m_originHost(originHost.toUtf8()),
          m_originPort(originPort), m_promise(std::move(promise)), m_answerDeadline(impl->answerDeadline()) {
        group = groupId;
        m_channel = ssh_channel_new(impl->m_session);
        m_impl->countForward(group, 1);
    }
    // A forwarded channel the server opened (remote forwarding): the local side is a new TCP
    // connection to the options' address, opened here without blocking.
    ForwardTask(Impl *impl, ssh_channel accepted, quint64 groupId, quint64 conn, const SshRemoteForwardOptions &options)
        : m_impl(impl), m_fd(-1), m_peerFd(-1), m_host(options.localHost), m_port(options.localPort), m_originPort(0),
          m_channel(accepted), m_open(true), m_events(options.events), m_conn(conn), m_noLocalReply(options.noLocalReply),
          m_firstVisitorCopy(options.firstVisitorCopy), m_firstLocalCopy(options.firstLocalCopy),
          m_pendingCap(kRemotePendingCap) {
        group = groupId;
        m_impl->countForward(group, 1);
        if (m_events) m_events->accepted(m_conn);
        startLocalConnect(options.localConnectTimeoutMs);
    }
    ~ForwardTask() override { release(); }

    void pollFds(std::vector<pollfd> &fds) const override {
        if (m_localConnecting && m_fd >= 0) {
            fds.push_back({m_fd, POLLOUT, 0});
            return;
        }
        if (!m_open || m_fd < 0) return;
        short events = 0;
        if (!m_localEof && m_toChannel.size() < m_pendingCap) events |= POLLIN;
        if (!m_toLocal.isEmpty()) events |= POLLOUT;
        if (events) fds.push_back({m_fd, events, 0});
    }

    bool step() override {
        if (done) return false;
        if (!m_channel) {
            fail(tr_("sshmsg_channel_create_failed"));
            return true;
        }
        if (!m_open) {
            const int rc =
                ssh_channel_open_forward(m_channel, m_host.toUtf8().constData(), m_port, m_originHost.constData(), m_originPort);
            if (rc == SSH_AGAIN) {
                if (m_answerDeadline.hasExpired()) {
                    fail(m_impl->noAnswerMessage(QStringLiteral("pembukaan channel ke ") +
                                                 KnownHostsStore::hostLabel(m_host, m_port)));
                    return true;
                }
                return false;
            }
            if (rc != SSH_OK) {
                fail(tr_("sshmsg_channel_open_to_failed")
                         .arg(KnownHostsStore::hostLabel(m_host, m_port), sessionError(m_impl->m_session)));
                return true;
            }
            m_open = true;
            if (m_promise) {
                m_promise->addResult(qintptr(m_peerFd));
                m_peerFd = -1; // the caller's now
                m_promise->finish();
                m_promise.reset();
            }
            return true;
        }

        if (m_localConnecting) {
            if (!stepLocalConnect()) return false;
            if (done) return true;
        }
        if (m_replying) return stepReply();

        bool progress = false;
        char buf[kChunk];

        // Local -> channel. What the window takes at once goes straight from the read; only
        // the rest is kept, so a bulk stream is not copied twice more.
        if (!m_localEof && m_toChannel.size() < m_pendingCap) {
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n > 0) {
                if (m_events) {
                    const bool first = !m_seenLocal;
                    m_seenLocal = true;
                    m_events->fromLocal(m_conn, n, first ? QByteArray(buf, std::min<qsizetype>(n, m_firstLocalCopy)) : QByteArray(),
                                        m_clock.nsecsElapsed() / 1000);
                }
                qsizetype sent = 0;
                if (m_toChannel.isEmpty() && !writeDirect(buf, n, sent)) {
                    finish();
                    return true;
                }
                if (sent < n) m_toChannel.append(buf + sent, n - sent);
                progress = true;
            } else if (n == 0) {
                m_localEof = true;
                progress = true;
            } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                finish();
                return true;
            }
        }
        if (!m_toChannel.isEmpty()) {
            qsizetype sent = 0;
            if (!writeDirect(m_toChannel.constData(), m_toChannel.size(), sent)) {
                finish();
                return true;
            }
            if (sent > 0) {
                m_toChannel.remove(0, sent);
                progress = true;
            }
        }
        if (m_localEof && m_toChannel.isEmpty() && !m_eofSent) {
            ssh_channel_send_eof(m_channel);
            m_eofSent = true;
            progress = true;
        }

        // Channel -> local.
        while (!m_channelEof && m_toLocal.size() < m_pendingCap) {
            const int avail = ssh_channel_poll(m_channel, 0);
            if (avail == SSH_EOF || (avail == 0 && ssh_channel_is_closed(m_channel))) {
                m_channelEof = true;
                progress = true;
                break;
            }
            if (avail == SSH_ERROR) {
                finish();
                return true;
            }
            if (avail <= 0) break;
            const int n = ssh_channel_read_nonblocking(m_channel, buf, uint32_t(std::min(avail, kChunk)), 0);
            if (n == SSH_ERROR) {
                finish();
                return true;
            }
            if (n <= 0) break;
            progress = true;
            if (m_events) {
                const bool first = !m_seenVisitor;
                m_seenVisitor = true;
                m_events->fromVisitor(m_conn, n, first ? QByteArray(buf, std::min(n, m_firstVisitorCopy)) : QByteArray());
            }
            qsizetype sent = 0;
            if (m_toLocal.isEmpty()) {
                const ssize_t w = ::send(m_fd, buf, size_t(n), MSG_NOSIGNAL);
                if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                    finish(); // the local side is gone
                    return true;
                }
                sent = std::max<ssize_t>(w, 0);
            }
            if (sent < n) m_toLocal.append(buf + sent, n - sent);
        }
        while (!m_toLocal.isEmpty()) {
            const ssize_t n = ::send(m_fd, m_toLocal.constData(), size_t(m_toLocal.size()), MSG_NOSIGNAL);
            if (n > 0) {
                m_toLocal.remove(0, n);
                progress = true;
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
            finish(); // the local side is gone
            return true;
        }
        if (m_channelEof && m_toLocal.isEmpty() && !m_localShut) {
            ::shutdown(m_fd, SHUT_WR);
            m_localShut = true;
            progress = true;
        }
        if (m_localShut && (m_eofSent || ssh_channel_is_closed(m_channel))) {
            finish();
            return true;
        }
        return progress;
    }

    void abort(const QString &reason) override {
        if (m_promise) {
            m_promise->setException(SshException(SshException::Stage::Channel, reason));
            m_promise->finish();
            m_promise.reset();
        }
        release();
        done = true;
    }

private:
    // Bytes held per direction of a remote-forward connection before its source is not read.
    static constexpr qsizetype kRemotePendingCap = 1024 * 1024;

    void startLocalConnect(int timeoutMs) {
        m_localConnecting = true;
        m_localDeadline = QDeadlineTimer(timeoutMs);
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        const QByteArray service = QByteArray::number(m_port);
        if (::getaddrinfo(m_host.toUtf8().constData(), service.constData(), &hints, &found) != 0 || !found) {
            localFailed();
            return;
        }
        m_fd = ::socket(found->ai_family, SOCK_STREAM, 0);
        if (m_fd >= 0) {
            setNonBlocking(m_fd);
            setCloseOnExec(m_fd);
            const int one = 1;
            ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            if (::connect(m_fd, found->ai_addr, found->ai_addrlen) == 0) {
                localConnected();
            } else if (errno != EINPROGRESS) {
                closeFd(m_fd);
            }
        }
        ::freeaddrinfo(found);
        if (m_fd < 0) localFailed();
    }

    // True when the local connect settled this round (either way).
    bool stepLocalConnect() {
        pollfd p{m_fd, POLLOUT, 0};
        if (::poll(&p, 1, 0) > 0) {
            int err = 0;
            socklen_t len = sizeof err;
            if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) {
                localConnected();
            } else {
                closeFd(m_fd);
                localFailed();
            }
            return true;
        }
        if (m_localDeadline.hasExpired()) {
            closeFd(m_fd);
            localFailed();
            return true;
        }
        return false;
    }

    void localConnected() {
        m_localConnecting = false;
        m_clock.start();
        if (m_events) m_events->localOpened(m_conn);
    }

    // No local service: the visitor gets the fixed reply; what it sent is not read.
    void localFailed() {
        m_localConnecting = false;
        m_replying = true;
        m_toChannel = m_noLocalReply;
    }

    bool stepReply() {
        if (!m_toChannel.isEmpty()) {
            qsizetype sent = 0;
            if (!writeDirect(m_toChannel.constData(), m_toChannel.size(), sent)) {
                endReply();
                return true;
            }
            m_toChannel.remove(0, sent);
            if (!m_toChannel.isEmpty()) return sent > 0;
        }
        ssh_channel_send_eof(m_channel);
        endReply();
        return true;
    }

    void endReply() {
        if (m_events && !m_endTold) {
            m_endTold = true;
            m_events->localFailed(m_conn);
        }
        abort(closedMessage());
    }

    // Writes as much of data as the channel's window takes now; false on a channel error.
    bool writeDirect(const char *data, qsizetype size, qsizetype &sent) {
        while (sent < size) {
            const uint32_t window = ssh_channel_window_size(m_channel);
            if (window == 0) break;
            const int len = int(std::min<qsizetype>({size - sent, qsizetype(window), kChunk}));
            const int written = ssh_channel_write(m_channel, data + sent, uint32_t(len));
            if (written == SSH_ERROR) return false;
            if (written <= 0) break;
            sent += written;
        }
        return true;
    }

    void fail(const QString &reason) {
        wfLog("SshClient") << reason;
        abort(reason);
    }
    void finish() { abort(closedMessage()); }

    void release() {
        closeFd(m_fd);
        closeFd(m_peerFd);
        if (m_channel) {
            if (m_open && ssh_channel_is_open(m_channel)) ssh_channel_close(m_channel);
            ssh_channel_free(m_channel);
            m_channel = nullptr;
        }
        if (!m_counted) {
            m_counted = true;
            m_impl->countForward(group, -1);
        }
        if (m_events && !m_endTold) {
            m_endTold = true;
            m_events->closed(m_conn);
        }
    }

    Impl *m_impl;
    int m_fd;
    int m_peerFd;
    QString m_host;
    int m_port;
    QByteArray m_originHost;
    int m_originPort;
    std::shared_ptr<QPromise<qintptr>> m_promise;
    ssh_channel m_channel = nullptr;
    bool m_open = false;
    bool m_localEof = false;
    bool m_eofSent = false;
    bool m_channelEof = false;
    bool m_localShut = false;
    bool m_counted = false;
    QByteArray m_toChannel;
    QByteArray m_toLocal;
    QDeadlineTimer m_answerDeadline;

    // Remote forwarding.
    std::shared_ptr<SshRemoteForwardEvents> m_events;
    quint64 m_conn = 0;
    QByteArray m_noLocalReply;
    int m_firstVisitorCopy = 0;
    int m_firstLocalCopy = 0;
    qsizetype m_pendingCap = kPendingCap;
    bool m_localConnecting = false;
    bool m_replying = false;
    bool m_seenVisitor = false;
    bool m_seenLocal = false;
    bool m_endTold = false;
    QDeadlineTimer m_localDeadline;
    QElapsedTimer m_clock;
};

class ExecTask : public SshSessionChannelTask {
public:
    ExecTask(Impl *impl, QByteArray command, SshExecOptions options, std::shared_ptr<QPromise<SshExecResult>> promise)
        : SshSessionChannelTask(impl), m_command(std::move(command)), m_options(std::move(options)),
          m_promise(std::move(promise)) {
        if (m_options.timeoutMs > 0) m_deadline = QDeadlineTimer(m_options.timeoutMs);
    }

    bool step() override {
        if (done) return false;
        if (m_deadline.hasExpired()) {
            abort(QStringLiteral("Perintah SSH melewati batas waktu (%1 ms)").arg(m_options.timeoutMs));
            return true;
        }
        bool progress = false;
        if (m_state == State::OpenSession) {
            const Outcome o = openChannel();
            if (o != Outcome::Done) return o == Outcome::Failed;
            m_state = State::RequestExec;
            progress = true;
        }
        if (m_state == State::RequestExec) {
            const QByteArray subsystem = m_options.subsystem.toUtf8();
            const int rc = subsystem.isEmpty() ? ssh_channel_request_exec(m_channel, m_command.constData())
                                               : ssh_channel_request_subsystem(m_channel, subsystem.constData());
            const Outcome o = request(rc, QStringLiteral("menjalankan perintah"));
            if (o != Outcome::Done) return progress || o == Outcome::Failed;
            m_state = State::Running;
            progress = true;
        }
        if (m_state == State::Running) {
            const QByteArray &in = m_options.stdinData;
            const qsizetype before = m_stdinOffset;
            if (!writeToChannel(in, m_stdinOffset)) {
                abort(QStringLiteral("Koneksi SSH terputus: ") + sessionError(m_impl->m_session));
                return true;
            }
            progress |= m_stdinOffset != before;
            if (!m_eofSent && m_stdinOffset >= in.size()) {
                ssh_channel_send_eof(m_channel);
                m_eofSent = true;
            }
            bool ok = true;
            auto sink = [this](int isStderr) {
                return [this, isStderr](const QByteArray &chunk) {
                    const auto &user = isStderr ? m_options.onStdErr : m_options.onStdOut;
                    if (user)
                        user(chunk);
                    else
                        (isStderr ? m_result.stdErr : m_result.stdOut).append(chunk);
                };
            };
            progress |= drain(0, ok, sink(0));
            if (ok) progress |= drain(1, ok, sink(1));
            if (!ok) {
                abort(QStringLiteral("Koneksi SSH terputus: ") + sessionError(m_impl->m_session));
                return true;
            }
            if (remoteFinished()) {
                m_state = State::WaitExit;
                progress = true;
            }
        }
        if (m_state == State::WaitExit) {
            // The exit status arrives as a channel request around the end of the stream.
            const int status = ssh_channel_get_exit_status(m_channel);
            if (status != -1 || ssh_channel_is_closed(m_channel)) {
                m_result.exitCode = status;
                auto promise = std::move(m_promise);
                releaseChannel();
                done = true;
                promise->addResult(std::move(m_result));
                promise->finish();
                return true;
            }
        }
        return progress;
    }

    void abort(const QString &reason) override {
        if (m_promise) {
            m_promise->setException(SshException(SshException::Stage::Channel, reason));
            m_promise->finish();
            m_promise.reset();
        }
        releaseChannel();
        done = true;
    }

private:
    enum class State { OpenSession, RequestExec, Running, WaitExit };

    QByteArray m_command;
    SshExecOptions m_options;
    std::shared_ptr<QPromise<SshExecResult>> m_promise;
    State m_state = State::OpenSession;
    qsizetype m_stdinOffset = 0;
    bool m_eofSent = false;
    QDeadlineTimer m_deadline{QDeadlineTimer::Forever};
    SshExecResult m_result;
};

class ListenerTask : public Impl::Task {
public:
    ListenerTask(Impl *impl, int fd, quint64 id, QString targetHost, int targetPort)
        : m_impl(impl), m_fd(fd), m_targetHost(std::move(targetHost)), m_targetPort(targetPort) {
        group = id;
    }
    ~ListenerTask() override { closeFd(m_fd); }

    void pollFds(std::vector<pollfd> &fds) const override {
        if (m_fd >= 0) fds.push_back({m_fd, POLLIN, 0});
    }

    bool step() override {
        bool progress = false;
        for (int i = 0; i < 64 && m_fd >= 0; ++i) {
            sockaddr_in peer{};
            socklen_t len = sizeof peer;
            const int fd = ::accept(m_fd, reinterpret_cast<sockaddr *>(&peer), &len);
            if (fd < 0) {
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
                    wfLog("SshClient") << "accept failed:" << errnoText(errno);
                break;
            }
            setNonBlocking(fd);
            setCloseOnExec(fd);
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            m_impl->addTask(std::make_unique<ForwardTask>(m_impl, fd, m_targetHost, m_targetPort, QStringLiteral("127.0.0.1"),
                                                          int(ntohs(peer.sin_port)), group));
            progress = true;
        }
        return progress;
    }

    void abort(const QString &) override {
        closeFd(m_fd);
        done = true;
    }

private:
    Impl *m_impl;
    int m_fd;
    QString m_targetHost;
    int m_targetPort;
};


// One "tcpip-forward" of the server: asks for it, then hands every forwarded channel to a
// ForwardTask of its own, and at cancel sends "cancel-tcpip-forward" for the same address.
class RemoteForwardTask : public Impl::Task {
public:
    using Granted = QPromise<SshClient::RemoteForward>;
    RemoteForwardTask(Impl *impl, quint64 id, QString bindAddress, int port, SshRemoteForwardOptions options,
                      std::shared_ptr<Granted> granted)
        : m_impl(impl), m_bind(bindAddress.toUtf8()), m_port(port), m_options(std::move(options)),
          m_granted(std::move(granted)), m_deadline(impl->answerDeadline()) {
        group = id;
    }
    ~RemoteForwardTask() override { unregister(); }

    bool step() override {
        if (done) return false;
        switch (m_state) {
        case State::Requesting: return stepRequest();
        case State::Listening: return stepAccept();
        case State::Cancelling: return stepCancel();
        }
        return false;
    }

    // The forward's own connections are ended by the caller (stopGroup).
    void cancel(std::shared_ptr<QPromise<void>> done) {
        m_cancelled.push_back(std::move(done));
        if (m_state == State::Listening) {
            unregister();
            m_state = State::Cancelling;
            m_deadline = m_impl->answerDeadline();
        } else if (m_state == State::Requesting) {
            // Asked before the answer: the grant, when it comes, is cancelled at once.
            m_cancelAfterGrant = true;
        }
    }

    void abort(const QString &reason) override {
        if (m_granted) {
            m_granted->setException(SshException(SshException::Stage::Channel, reason));
            m_granted->finish();
            m_granted.reset();
        }
        releaseGlobal();
        unregister();
        settleCancel();
        done = true;
    }

    // A channel that arrived for this forward's port.
    void adopt(ssh_channel channel) {
        m_impl->addTask(std::make_unique<ForwardTask>(m_impl, channel, group, ++m_nextConn, m_options));
    }

private:
    enum class State { Requesting, Listening, Cancelling };

    bool takeGlobal() {
        if (m_impl->m_globalRequestOwner && m_impl->m_globalRequestOwner != this) return false;
        m_impl->m_globalRequestOwner = this;
        return true;
    }
    void releaseGlobal() {
        if (m_impl->m_globalRequestOwner == this) m_impl->m_globalRequestOwner = nullptr;
    }
    void unregister() {
        auto it = m_impl->m_remoteForwards.find(m_port);
        if (it != m_impl->m_remoteForwards.end() && it.value() == this) m_impl->m_remoteForwards.erase(it);
    }
    void settleCancel() {
        for (auto &p : m_cancelled) p->finish();
        m_cancelled.clear();
    }

    bool stepRequest() {
        if (!takeGlobal()) return overdue();
        int bound = 0;
        const int rc = ssh_channel_listen_forward(m_impl->m_session, m_bind.constData(), m_port, &bound);
        if (rc == SSH_AGAIN) return overdue();
        releaseGlobal();
        if (rc != SSH_OK) {
            const bool connected = ssh_is_connected(m_impl->m_session);
            const QString why = sessionError(m_impl->m_session);
            auto granted = std::move(m_granted);
            if (connected)
                granted->setException(SshForwardRefused(why));
            else
                granted->setException(SshException(SshException::Stage::Channel, why));
            granted->finish();
            abort(why);
            return true;
        }
        m_impl->m_remoteForwards.insert(m_port, this);
        m_state = State::Listening;
        auto granted = std::move(m_granted);
        granted->addResult(SshClient::RemoteForward{group, m_port});
        granted->finish();
        if (m_cancelAfterGrant) {
            unregister();
            m_state = State::Cancelling;
            m_deadline = m_impl->answerDeadline();
        }
        return true;
    }

    bool overdue() {
        if (!m_deadline.hasExpired()) return false;
        const QString why = m_impl->noAnswerMessage(QStringLiteral("permintaan tcpip-forward"));
        wfLog("SshClient") << why;
        abort(why);
        return true;
    }

    bool stepAccept() {
        bool progress = false;
        for (int i = 0; i < 64; ++i) {
            int destination = 0;
            char *originator = nullptr;
            int originatorPort = 0;
            ssh_channel channel =
                ssh_channel_open_forward_port(m_impl->m_session, 0, &destination, &originator, &originatorPort);
            ssh_string_free_char(originator);
            if (!channel) break;
            progress = true;
            Task *owner = m_impl->m_remoteForwards.value(destination, nullptr);
            if (!owner) {
                ssh_channel_close(channel);
                ssh_channel_free(channel);
                continue;
            }
            static_cast<RemoteForwardTask *>(owner)->adopt(channel);
        }
        return progress;
    }

    bool stepCancel() {
        if (!takeGlobal()) {
            if (!m_deadline.hasExpired()) return false;
        } else {
            const int rc = ssh_channel_cancel_forward(m_impl->m_session, m_bind.constData(), m_port);
            if (rc == SSH_AGAIN && !m_deadline.hasExpired()) return false;
            releaseGlobal();
        }
        settleCancel();
        done = true;
        return true;
    }

    Impl *m_impl;
    QByteArray m_bind;
    int m_port;
    SshRemoteForwardOptions m_options;
    std::shared_ptr<Granted> m_granted;
    QDeadlineTimer m_deadline;
    State m_state = State::Requesting;
    bool m_cancelAfterGrant = false;
    std::vector<std::shared_ptr<QPromise<void>>> m_cancelled;
    quint64 m_nextConn = 0;
};

} // namespace

// ---------------------------------------------------------------------------------------------

namespace {

// Never block the thread that lets go of the last reference (often the UI thread, or this
// client's own worker in a continuation): a pool thread waits for the worker and frees it.
// Once the application is ending its pool is gone; then the thread frees it itself, unless it
// is the client's own worker, which cannot wait for itself: the process's end frees that one.
void releaseImpl(SshClientImpl *impl) {
    if (QThreadPool *pool = QCoreApplication::closingDown() ? nullptr : QThreadPool::globalInstance()) {
        pool->start([impl] { delete impl; });
    } else if (impl->m_workerThread.load() != QThread::currentThread()) {
        delete impl;
    }
}

// Closings still running on their workers. A process that ends right after a close (a panel's
// dispose, then the window) must not take libssh and the application's objects away from a
// worker inside ssh_disconnect: the application's end waits for them (finishClosing).
QMutex g_closingMutex;
QWaitCondition g_closingDone;
int g_closing = 0;

void submitShutdown() {
    {
        QMutexLocker lock(&g_closingMutex);
        ++g_closing;
    }
    static const bool waitsAtExit = [] {
        qAddPostRoutine([] { SshClient::finishClosing(5000); });
        return true;
    }();
    (void)waitsAtExit;
}

void shutdownEnded() {
    QMutexLocker lock(&g_closingMutex);
    if (--g_closing == 0) g_closingDone.wakeAll();
}

} // namespace

bool SshClient::finishClosing(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&g_closingMutex);
    while (g_closing > 0)
        if (!g_closingDone.wait(&g_closingMutex, deadline)) return g_closing == 0;
    return true;
}

SshClient::SshClient() : d(new Impl, releaseImpl) {}

SshClient::~SshClient() {
    Impl *impl = d.get();
    impl->m_closing = true;
    submitShutdown();
    impl->submit([impl] {
        impl->shutdown();
        shutdownEnded();
    });
}

QFuture<std::shared_ptr<SshClient>> SshClient::connectTo(const SshConnectParams &params) {
    auto client = std::make_shared<SshClient>();
    return client->connect(params).then([client] { return client; });
}

QFuture<void> SshClient::connect(const SshConnectParams &params) {
    if (d->m_connectStarted.exchange(true))
        return async::failed(
            SshException(SshException::Stage::Session, tr_("sshmsg_client_in_use")));
    Impl *impl = d.get();
    return impl->submit([impl, params] { impl->doConnect(params); });
}

bool SshClient::isConnected() const { return d->m_connected.load() && !d->m_closing.load(); }

QString SshClient::host() const {
    QMutexLocker lock(&d->m_infoMutex);
    return d->m_host;
}

int SshClient::port() const {
    QMutexLocker lock(&d->m_infoMutex);
    return d->m_port;
}

QString SshClient::hostKeyType() const {
    QMutexLocker lock(&d->m_infoMutex);
    return d->m_keyType;
}

QString SshClient::hostKeyFingerprint() const {
    QMutexLocker lock(&d->m_infoMutex);
    return d->m_fingerprint;
}

QFuture<SshExecResult> SshClient::exec(const QString &command, SshExecOptions options) {
    Impl *impl = d.get();
    return impl->startTask<SshExecResult>([impl, command, options = std::move(options)](auto promise) mutable {
        return std::make_unique<ExecTask>(impl, command.toUtf8(), std::move(options), std::move(promise));
    });
}

QFuture<SshExecResult> SshClient::execArgs(const QStringList &argv, SshExecOptions options) {
    return exec(shellCommand(argv), std::move(options));
}

QFuture<qintptr> SshClient::openDirectTcpip(const QString &host, int port) {
    Impl *impl = d.get();
    return impl->startTask<qintptr>([impl, host, port](auto promise) {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
            throw SshException(SshException::Stage::Channel, tr_("sshmsg_local_socket_failed").arg(errnoText(errno)));
        setNonBlocking(pair[0]);
        setCloseOnExec(pair[0]);
        setCloseOnExec(pair[1]);
        return std::make_unique<ForwardTask>(impl, pair[0], host, port, QStringLiteral("127.0.0.1"), 0, 0, std::move(promise),
                                             pair[1]);
    });
}

QFuture<SshClient::LoopbackForward> SshClient::startLoopbackForward(const QString &targetHost, int targetPort, int localPort) {
    Impl *impl = d.get();
    return impl->submit([impl, targetHost, targetPort, localPort] {
        impl->requireUsable();
        if (localPort < 0 || localPort > 65535)
            throw SshException(SshException::Stage::Channel, tr_("sshmsg_local_port_invalid").arg(localPort));
        auto failure = [localPort](const QString &what) {
            return SshException(
                SshException::Stage::Channel,
                QStringLiteral("Gagal membuka listener 127.0.0.1:%1: %2 (%3)").arg(localPort).arg(what, errnoText(errno)));
        };
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) throw failure(QStringLiteral("socket"));
        setCloseOnExec(fd);
        // As every listener does: a port whose earlier connections linger in TIME_WAIT can be
        // bound again; a port another listener holds still fails.
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(quint16(localPort));
        socklen_t len = sizeof addr;
        if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 128) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
            const auto e = failure(QStringLiteral("bind"));
            ::close(fd);
            throw e;
        }
        setNonBlocking(fd);
        LoopbackForward forward;
        forward.id = impl->m_nextForwardId++;
        forward.port = int(ntohs(addr.sin_port));
        impl->addTask(std::make_unique<ListenerTask>(impl, fd, forward.id, targetHost, targetPort));
        impl->schedulePump();
        return forward;
    });
}

QFuture<SshClient::RemoteForward> SshClient::requestRemoteForward(const QString &bindAddress, int port,
                                                                  SshRemoteForwardOptions options) {
    Impl *impl = d.get();
    return impl->startTask<RemoteForward>([impl, bindAddress, port, options = std::move(options)](auto promise) mutable {
        if (port < 1 || port > 65535)
            throw SshException(SshException::Stage::Channel, tr_("sshmsg_local_port_invalid").arg(port));
        return std::make_unique<RemoteForwardTask>(impl, impl->m_nextForwardId++, bindAddress, port, std::move(options),
                                                   std::move(promise));
    });
}

QFuture<void> SshClient::cancelRemoteForward(quint64 id) {
    Impl *impl = d.get();
    auto promise = async::startedPromise();
    QFuture<void> future = promise->future();
    impl->submit([impl, id, promise] {
        for (auto &t : impl->m_incoming) impl->m_tasks.push_back(std::move(t));
        impl->m_incoming.clear();
        RemoteForwardTask *forward = nullptr;
        for (auto &t : impl->m_tasks)
            if (t->group == id && !t->done) {
                if (auto *f = dynamic_cast<RemoteForwardTask *>(t.get()))
                    forward = f;
                else
                    t->abort(closedMessage());
            }
        if (!forward) {
            promise->finish();
            return;
        }
        forward->cancel(promise);
        impl->schedulePump();
    });
    return future;
}

QFuture<void> SshClient::ended() const { return d->m_ended->future(); }

QFuture<void> SshClient::stopLoopbackForward(quint64 id) {
    Impl *impl = d.get();
    return impl->submit([impl, id] { impl->stopGroup(id); });
}

int SshClient::forwardedConnectionCount(quint64 forwardId) const { return d->forwardCount(forwardId); }

QFuture<void> SshClient::close() {
    Impl *impl = d.get();
    impl->m_closing = true;
    submitShutdown();
    return impl->submit([impl] {
        impl->shutdown();
        shutdownEnded();
    });
}
