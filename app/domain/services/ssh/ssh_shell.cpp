#include "domain/services/ssh/ssh_shell.h"

#include <QMetaObject>
#include <QObject>
#include <QPromise>
#include <optional>

#include "domain/services/ssh/ssh_client_impl.h"

using namespace SshIo;

namespace {
// Output bytes handed to the receiver's thread but not delivered yet, above which the
// channel stops reading.
constexpr qint64 kUndeliveredCap = 4 * 1024 * 1024;
class ShellTask;
} // namespace

struct SshShell::Link : std::enable_shared_from_this<SshShell::Link> {
    SshShellOptions options;
    std::weak_ptr<SshClient::Impl> impl;
    std::atomic<bool> open{false};
    std::atomic<qint64> undelivered{0};
    ShellTask *task = nullptr; // worker thread only

    QMutex mutex;
    QObject *receiver = nullptr; // reset when it is destroyed
    QMetaObject::Connection watch;

    ~Link() { QObject::disconnect(watch); }

    // Runs call where the callbacks belong; bytes count towards the undelivered output.
    void deliver(std::function<void()> call, qint64 bytes) {
        if (!options.receiver) {
            call();
            return;
        }
        QMutexLocker lock(&mutex);
        if (!receiver) return;
        undelivered += bytes;
        QMetaObject::invokeMethod(
            receiver,
            [self = shared_from_this(), call = std::move(call), bytes] {
                const qint64 left = self->undelivered -= bytes;
                if (left < kUndeliveredCap && left + bytes >= kUndeliveredCap)
                    if (auto i = self->impl.lock()) i->wake();
                call();
            },
            Qt::QueuedConnection);
    }
    bool throttled() const { return options.receiver && undelivered.load() >= kUndeliveredCap; }
};

namespace {

using Impl = SshClient::Impl;

class ShellTask : public SshLinkedChannelTask<SshShell> {
public:
    ShellTask(Impl *impl, std::shared_ptr<SshShell::Link> link, std::shared_ptr<SshShell> shell,
              std::shared_ptr<OpenPromise> promise)
        : SshLinkedChannelTask(impl, std::move(link), std::move(shell), std::move(promise)) {
        m_link->task = this;
    }

    void queueWrite(const QByteArray &data, std::shared_ptr<QPromise<void>> written) {
        m_input.push_back(Input{data, 0, std::move(written)});
    }
    void queueResize(int columns, int rows) { m_resize = std::make_pair(columns, rows); }
    void queueEof() { m_eofWanted = true; }
    void closeByUser() { end(-1, closedMessage()); }

    bool step() override {
        if (done) return false;
        bool progress = false;
        if (m_state == State::OpenSession) {
            const Outcome o = openChannel();
            if (o != Outcome::Done) return o == Outcome::Failed;
            m_state = m_link->options.termType.isEmpty() ? State::RequestShell : State::RequestPty;
            progress = true;
        }
        if (m_state == State::RequestPty) {
            const SshShellOptions &o = m_link->options;
            const QByteArray term = o.termType.toUtf8();
            const Outcome out = request(ssh_channel_request_pty_size(m_channel, term.constData(), o.columns, o.rows),
                                        QStringLiteral("permintaan pseudo-terminal"));
            if (out != Outcome::Done) return progress || out == Outcome::Failed;
            m_state = State::RequestShell;
            progress = true;
        }
        if (m_state == State::RequestShell) {
            const Outcome out = request(ssh_channel_request_shell(m_channel), QStringLiteral("permintaan shell"));
            if (out != Outcome::Done) return progress || out == Outcome::Failed;
            m_state = State::Running;
            answerOpen();
            progress = true;
        }
        if (m_state == State::Running) progress |= run();
        if (m_state == State::WaitExit) {
            const int status = ssh_channel_get_exit_status(m_channel);
            if (status != -1 || ssh_channel_is_closed(m_channel)) {
                end(status, closedMessage());
                return true;
            }
        }
        return progress;
    }

    void abort(const QString &reason) override { end(-1, reason); }

private:
    enum class State { OpenSession, RequestPty, RequestShell, Running, WaitExit };
    struct Input {
        QByteArray data;
        qsizetype offset = 0;
        std::shared_ptr<QPromise<void>> written;
    };

    bool run() {
        bool progress = false;
        if (m_resize && !m_link->options.termType.isEmpty()) {
            if (ssh_channel_change_pty_size(m_channel, m_resize->first, m_resize->second) == SSH_ERROR) {
                end(-1, QStringLiteral("Koneksi SSH terputus: ") + sessionError(m_impl->m_session));
                return true;
            }
            progress = true;
        }
        m_resize.reset();
        while (!m_input.empty()) {
            Input &in = m_input.front();
            const qsizetype before = in.offset;
            if (!writeToChannel(in.data, in.offset)) {
                end(-1, QStringLiteral("Koneksi SSH terputus: ") + sessionError(m_impl->m_session));
                return true;
            }
            progress |= in.offset != before;
            if (in.offset < in.data.size()) break; // the window is full
            in.written->finish();
            m_input.erase(m_input.begin());
        }
        if (m_eofWanted && m_input.empty() && !m_eofSent) {
            ssh_channel_send_eof(m_channel);
            m_eofSent = true;
            progress = true;
        }
        if (m_link->throttled()) {
            // Pulls what the socket holds into libssh's buffer without taking it from the
            // channel, so the loop sleeps instead of waking on a readable socket; the
            // channel's window holds the server back meanwhile.
            ssh_channel_poll(m_channel, 0);
        } else {
            bool ok = true;
            auto sink = [this](bool isStderr) {
                return [this, isStderr](const QByteArray &chunk) {
                    const auto &cb = isStderr ? m_link->options.onStdErr : m_link->options.onStdOut;
                    if (!cb) return;
                    m_link->deliver([cb, chunk] { cb(chunk); }, chunk.size());
                };
            };
            progress |= drain(0, ok, sink(false));
            if (ok) progress |= drain(1, ok, sink(true));
            if (!ok) {
                end(-1, QStringLiteral("Koneksi SSH terputus: ") + sessionError(m_impl->m_session));
                return true;
            }
            if (remoteFinished()) {
                m_state = State::WaitExit;
                progress = true;
            }
        }
        return progress;
    }

    // The one ending: fails what waits, tells the receiver once, frees the channel.
    void end(int exitStatus, const QString &reason) {
        if (done) return;
        done = true;
        const SshException error(SshException::Stage::Channel, reason);
        const bool wasRunning = m_state != State::OpenSession && m_state != State::RequestPty && m_state != State::RequestShell;
        endLink(error);
        for (Input &in : m_input) {
            in.written->setException(error);
            in.written->finish();
        }
        m_input.clear();
        releaseChannel();
        if (wasRunning) {
            if (auto cb = m_link->options.onClosed) m_link->deliver([cb, exitStatus] { cb(exitStatus); }, 0);
            if (auto cb = m_link->options.onEnded) m_link->deliver([cb, exitStatus, reason] { cb(exitStatus, reason); }, 0);
        }
    }

    State m_state = State::OpenSession;
    std::vector<Input> m_input;
    std::optional<std::pair<int, int>> m_resize;
    bool m_eofWanted = false;
    bool m_eofSent = false;
};

} // namespace

SshShell::SshShell(std::shared_ptr<SshClient::Impl> impl, std::shared_ptr<Link> link)
    : m_impl(std::move(impl)), m_link(std::move(link)) {}

// The task may be the one letting go (an open that failed); it ends itself then.
SshShell::~SshShell() { SshClient::Impl::closeLinked(m_impl, m_link); }

template <typename F> QFuture<void> SshShell::onTask(F &&job) {
    return m_impl->submit([link = m_link, impl = m_impl.get(), job = std::forward<F>(job)] {
        if (!link->task || link->task->done) throw SshException(SshException::Stage::Channel, closedMessage());
        job(*link->task);
        impl->schedulePump();
    });
}

QFuture<void> SshShell::write(const QByteArray &data) {
    auto written = async::startedPromise<void>();
    QFuture<void> future = written->future();
    onTask([data, written](ShellTask &task) { task.queueWrite(data, written); }).onFailed([written](const QException &e) {
        written->setException(e);
        written->finish();
    });
    return future;
}

QFuture<void> SshShell::resize(int columns, int rows) {
    return onTask([columns, rows](ShellTask &task) { task.queueResize(columns, rows); });
}

QFuture<void> SshShell::sendEof() {
    return onTask([](ShellTask &task) { task.queueEof(); });
}

QFuture<void> SshShell::close() { return SshClient::Impl::closeLinked(m_impl, m_link); }

bool SshShell::isOpen() const { return m_link->open.load(); }

QFuture<std::shared_ptr<SshShell>> SshClient::openShell(const SshShellOptions &options) {
    auto link = std::make_shared<SshShell::Link>();
    link->options = options;
    link->impl = d;
    if (options.receiver) {
        link->receiver = options.receiver;
        std::weak_ptr<SshShell::Link> weak = link;
        // Without a context object the lambda runs in the destroyed object's thread, inside
        // its destructor, before its queued calls are discarded.
        link->watch = QObject::connect(options.receiver, &QObject::destroyed, [weak] {
            if (auto l = weak.lock()) {
                QMutexLocker lock(&l->mutex);
                l->receiver = nullptr;
            }
        });
    }
    std::shared_ptr<SshShell> shell(new SshShell(d, link));
    Impl *impl = d.get();
    return impl->startTask<std::shared_ptr<SshShell>>([impl, link, shell = std::move(shell)](auto promise) mutable {
        return std::make_unique<ShellTask>(impl, link, std::move(shell), std::move(promise));
    });
}
