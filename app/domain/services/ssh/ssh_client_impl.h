#pragma once
// The inside of SshClient (SshClient::Impl), shared by the files that add channel kinds to it
// (ssh_client.cpp, ssh_shell.cpp, sftp_session.cpp). Not for use outside this folder.
//
// Everything below runs on the connection's worker thread unless it says otherwise. After
// login the worker turns one poll loop (pumpOnce): every task takes one non-blocking step per
// round, so a shell, a listing and a transfer of one connection go forward side by side.
#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <libssh/libssh.h>
#include <memory>
#include <unistd.h>
#include <vector>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "domain/services/ssh/ssh_connect_params.h"
#include "domain/services/ssh/ssh_exception.h"

struct pollfd;
class HostKeyPrompt;
struct HostKeyQuestion;

namespace SshIo {

// Largest piece moved per read or write call.
constexpr int kChunk = 64 * 1024;

inline void setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

inline void setCloseOnExec(int fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

inline void closeFd(int &fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

inline QString sessionError(ssh_session s) { return QString::fromUtf8(ssh_get_error(s)); }
inline QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }
inline QString closedMessage() { return tr_("sshmsg_closed"); }
inline QString notConnectedMessage() { return tr_("sshmsg_not_connected"); }

} // namespace SshIo

class SshClientImpl {
public:
    struct Task {
        virtual ~Task() = default;
        virtual void pollFds(std::vector<pollfd> &) const {}
        // One round of non-blocking work; true when something moved.
        virtual bool step() = 0;
        // Ends the task at once, failing what waits for it.
        virtual void abort(const QString &reason) = 0;
        bool done = false;
        quint64 group = 0; // the loopback forward it belongs to
    };

    SshClientImpl();
    ~SshClientImpl();

    // Runs job on the worker, waking its poll loop. The wake comes after the job is queued:
    // a loop woken earlier could go back to sleep before the job is there.
    template <typename F> auto submit(F &&job) {
        auto future = m_worker.run([this, job = std::forward<F>(job)]() mutable {
            m_workerThread.store(QThread::currentThread());
            return job();
        });
        wake();
        return future;
    }
    void wake();

    bool usable() const { return m_session && m_connected.load() && !m_closing.load(); }
    void requireUsable() const;

    void addTask(std::unique_ptr<Task> task) { m_incoming.push_back(std::move(task)); }
    void schedulePump();

    // A task made on the worker and added to the loop; the promise fails at once instead
    // when the connection is not usable or make throws. The task settles the promise.
    template <typename T, typename Make> QFuture<T> startTask(Make make) {
        auto promise = async::startedPromise<T>();
        QFuture<T> future = promise->future();
        submit([this, promise, make = std::move(make)]() mutable {
            try {
                requireUsable();
                addTask(make(promise));
            } catch (const SshException &e) {
                promise->setException(e);
                promise->finish();
                return;
            }
            schedulePump();
        });
        return future;
    }

    // Ends the channel task behind a handle's link (shells, SFTP sessions), if it still runs.
    template <typename Link>
    static QFuture<void> closeLinked(const std::shared_ptr<SshClientImpl> &impl, std::shared_ptr<Link> link) {
        return impl->submit([impl, link] {
            if (link->task) link->task->closeByUser();
            impl->schedulePump();
        });
    }

    // The limit for an answer to a channel open, a channel request or an SFTP request.
    QDeadlineTimer answerDeadline() const { return QDeadlineTimer(m_requestTimeoutMs); }
    int requestTimeoutMs() const { return m_requestTimeoutMs; }
    QString noAnswerMessage(const QString &what) const;
    // Called by a task that found the connection unusable (a server that stopped answering):
    // after this round every task fails with the reason and the connection is closed.
    void declareLost(const QString &reason) {
        if (m_fatal.isEmpty()) m_fatal = reason;
    }

    void countForward(quint64 group, int delta);
    int forwardCount(quint64 group) const;

    // The end of the connection (SshClient::ended), settled once: normally by a close, with
    // the error that ended it otherwise.
    void settleEnded(const QString &error);

    // ssh_client_impl.cpp
    void doConnect(const SshConnectParams &params);
    void authenticate(const SshConnectParams &params, const QList<SshKeyPair> &keys);
    bool askHostKey(const std::shared_ptr<HostKeyPrompt> &prompt, const HostKeyQuestion &q);
    void dropSession();
    void pumpOnce();
    void waitForActivity(int timeoutMs);
    void failAll(const QString &reason);
    void stopGroup(quint64 group);
    void shutdown();

    SerialWorker m_worker;
    std::atomic<QThread *> m_workerThread{nullptr};
    int m_wake[2] = {-1, -1};

    // Worker thread only.
    ssh_session m_session = nullptr;
    std::vector<std::unique_ptr<Task>> m_tasks;
    std::vector<std::unique_ptr<Task>> m_incoming;
    bool m_pumpQueued = false;
    quint64 m_nextForwardId = 1;
    QString m_lostReason;
    QString m_fatal;
    int m_requestTimeoutMs = 30000;
    ssh_counter_struct m_socketCounter{};
    ssh_counter_struct m_packetCounter{};
    // One global request ("tcpip-forward", "cancel-tcpip-forward") at a time: libssh keeps a
    // single pending state per session.
    const Task *m_globalRequestOwner = nullptr;
    // Listening remote forwards by the port the server bound; accepted channels go by it.
    QHash<int, Task *> m_remoteForwards;
    std::shared_ptr<QPromise<void>> m_ended;
    bool m_endSettled = false;
    QString m_endError; // the library's own text of a lost connection

    std::atomic<bool> m_connectStarted{false};
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_closing{false};

    mutable QMutex m_infoMutex;
    QString m_host;
    int m_port = 0;
    QString m_keyType;
    QString m_fingerprint;

    mutable QMutex m_countMutex;
    QHash<quint64, int> m_forwardCounts;
    int m_forwardTotal = 0;
};

// A task on a "session" channel (exec, shell, subsystem): opens it and makes its requests
// within the answer limit.
class SshSessionChannelTask : public SshClientImpl::Task {
protected:
    explicit SshSessionChannelTask(SshClientImpl *impl);
    ~SshSessionChannelTask() override { releaseChannel(); }

    enum class Outcome { Waiting, Done, Failed };
    // Opens the channel; on failure the task is aborted with the reason.
    Outcome openChannel();
    // One request with an answer (pty, shell, exec, subsystem): call returns libssh's code.
    Outcome request(int rc, const QString &what);
    // True (and the task aborted) when the server left the open or a request unanswered.
    bool answerOverdue(const QString &what);
    void restartAnswerClock() { m_answerDeadline = m_impl->answerDeadline(); }
    // Writes data from offset on as far as the channel's window allows, at most budget bytes;
    // false on a channel error.
    bool writeToChannel(const QByteArray &data, qsizetype &offset, qsizetype budget = kStepBudget);
    // Reads what has arrived on stdout (0) or stderr (1), at most budget bytes, into sink;
    // ok turns false on a channel error. True when something was read.
    bool drain(int isStderr, bool &ok, const std::function<void(const QByteArray &)> &sink, qsizetype budget = kStepBudget);
    bool streamEmpty(int isStderr);
    // The server ended its side and nothing is left to read.
    bool remoteFinished();
    void releaseChannel();

    // Bytes a task moves per direction in one step, so no channel holds up the others.
    static constexpr qsizetype kStepBudget = 1024 * 1024;

    SshClientImpl *m_impl;
    ssh_channel m_channel = nullptr;
    QDeadlineTimer m_answerDeadline;
};

// A session-channel task that hands its opener an object (shell, SFTP session) sharing a Link
// with it; the derived task points m_link->task at itself.
template <typename Object> class SshLinkedChannelTask : public SshSessionChannelTask {
protected:
    using OpenPromise = QPromise<std::shared_ptr<Object>>;
    SshLinkedChannelTask(SshClientImpl *impl, std::shared_ptr<typename Object::Link> link, std::shared_ptr<Object> object,
                         std::shared_ptr<OpenPromise> promise)
        : SshSessionChannelTask(impl), m_link(std::move(link)), m_object(std::move(object)), m_promise(std::move(promise)) {}
    ~SshLinkedChannelTask() override { m_link->task = nullptr; }

    // The channel is ready: the object is the opener's from now on.
    void answerOpen() {
        m_link->open = true;
        auto promise = std::move(m_promise);
        promise->addResult(std::move(m_object));
        promise->finish();
    }
    // The task ends: an opener still waiting hears why, and the task lets the object go.
    void endLink(const QException &error) {
        m_link->open = false;
        if (m_promise) {
            m_promise->setException(error);
            m_promise->finish();
            m_promise.reset();
        }
        m_object.reset();
    }

    std::shared_ptr<typename Object::Link> m_link;
    std::shared_ptr<Object> m_object; // until the open is answered
    std::shared_ptr<OpenPromise> m_promise;
};
