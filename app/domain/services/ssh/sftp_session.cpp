#include "domain/services/ssh/sftp_session.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPromise>
#include <map>

#include "core/utils/utf8.h"
#include "domain/services/ssh/ssh_client_impl.h"

using namespace SshIo;

namespace {
constexpr quint32 kSftpPiece = 64 * 1024;
constexpr int kInFlight = 16;
class SftpTask;
} // namespace

struct SftpSession::Link {
    std::atomic<bool> open{false};
    std::atomic<bool> posixRename{false}; // the server offers posix-rename@openssh.com
    SftpTask *task = nullptr; // worker thread only
};

SftpError::SftpError(quint32 code, QString serverMessage, const QString &what)
    : SshException(Stage::Channel, QStringLiteral("SFTP %1 gagal: %2 (kode %3)")
                                       .arg(utf8::shownName(what), serverMessage.isEmpty() ? Sftp::statusName(code) : serverMessage)
                                       .arg(code)),
      m_code(code), m_serverMessage(std::move(serverMessage)) {}

namespace {

using Impl = SshClient::Impl;

// The failure as thrown, its own type and message kept: std::make_exception_ptr of a
// `const QException &` copies only the base, whose text is "std::exception".
std::exception_ptr exceptionPtrOf(const QException &e) {
    try {
        e.raise();
    } catch (...) {
        return std::current_exception();
    }
    return {};
}

using ReplyHandler = std::function<void(const SftpReply &)>;
using FailHandler = std::function<void(const QException &)>;

template <typename T> void settle(const std::shared_ptr<QPromise<T>> &promise, const QException &e) {
    promise->setException(e);
    promise->finish();
}

// The failure a reply stands for when it is not the expected one.
void failWith(const SftpReply &r, const QString &what, const FailHandler &fail) {
    if (r.type == Sftp::Status)
        fail(SftpError(r.statusCode, r.statusMessage, what));
    else
        fail(SftpProtocolError(QStringLiteral("Balasan SFTP tak terduga (tipe %1) untuk %2").arg(r.type).arg(what)));
}

bool expect(const SftpReply &r, quint8 type, const QString &what, const FailHandler &fail) {
    if (r.type == type) return true;
    failWith(r, what, fail);
    return false;
}

bool expectOk(const SftpReply &r, const QString &what, const FailHandler &fail) {
    if (r.type == Sftp::Status && r.statusCode == Sftp::Ok) return true;
    failWith(r, what, fail);
    return false;
}

class SftpTask : public SshLinkedChannelTask<SftpSession> {
public:
    SftpTask(Impl *impl, std::shared_ptr<SftpSession::Link> link, std::shared_ptr<SftpSession> session,
             std::shared_ptr<OpenPromise> promise)
        : SshLinkedChannelTask(impl, std::move(link), std::move(session), std::move(promise)) {
        m_link->task = this;
    }

    // One request; exactly one of the handlers runs, on the worker thread.
    void send(quint8 type, const std::function<void(SftpPacketWriter &)> &fields, ReplyHandler onReply, FailHandler onFail) {
        if (done) {
            onFail(SshException(SshException::Stage::Channel, closedMessage()));
            return;
        }
        const quint32 id = m_nextId++;
        SftpPacketWriter w(type, id);
        fields(w);
        m_out.append(w.finish());
        if (m_pending.isEmpty()) m_sinceAnswer.start();
        m_pending.insert(id, Pending{std::move(onReply), std::move(onFail)});
    }

    void closeByUser() { end(closedMessage()); }

    bool step() override {
        if (done) return false;
        bool progress = false;
        if (m_state == State::OpenSession) {
            const Outcome o = openChannel();
            if (o != Outcome::Done) return o == Outcome::Failed;
            m_state = State::RequestSubsystem;
            progress = true;
        }
        if (m_state == State::RequestSubsystem) {
            const Outcome o = request(ssh_channel_request_subsystem(m_channel, "sftp"), QStringLiteral("subsistem SFTP"));
            if (o != Outcome::Done) return progress || o == Outcome::Failed;
            m_out.append(SftpPacketWriter::init(3).finish());
            m_state = State::WaitVersion;
            progress = true;
        }
        if (!flushOut()) return true;
        if (!readIn(progress)) return true;
        if (m_state == State::WaitVersion && answerOverdue(QStringLiteral("pembukaan sesi SFTP"))) return true;
        if (!m_pending.isEmpty() && m_sinceAnswer.elapsed() > m_impl->requestTimeoutMs()) {
            // The server took the request and went quiet: nothing of this connection can be
            // trusted to answer any more.
            m_impl->declareLost(m_impl->noAnswerMessage(QStringLiteral("permintaan SFTP")));
            return true;
        }
        if (m_state == State::Ready && remoteFinished()) {
            end(QStringLiteral("Server menutup sesi SFTP"));
            return true;
        }
        return progress;
    }

    void abort(const QString &reason) override { end(reason); }

private:
    enum class State { OpenSession, RequestSubsystem, WaitVersion, Ready };
    struct Pending {
        ReplyHandler onReply;
        FailHandler onFail;
    };

    bool flushOut() {
        if (m_outOffset >= m_out.size()) return true;
        if (!writeToChannel(m_out, m_outOffset)) {
            end(QStringLiteral("Koneksi SSH terputus: ") + sessionError(m_impl->m_session));
            return false;
        }
        if (m_outOffset >= m_out.size()) {
            m_out.clear();
            m_outOffset = 0;
        } else if (m_outOffset > 1024 * 1024) {
            m_out.remove(0, m_outOffset);
            m_outOffset = 0;
        }
        return true;
    }

    // False when the task ended.
    bool readIn(bool &progress) {
        bool ok = true;
        progress |= drain(0, ok, [this](const QByteArray &chunk) { m_framer.append(chunk); });
        if (ok) progress |= drain(1, ok, [](const QByteArray &) {}); // the server's diagnostics
        if (!ok) {
            end(QStringLiteral("Koneksi SSH terputus: ") + sessionError(m_impl->m_session));
            return false;
        }
        try {
            while (auto body = m_framer.next()) {
                m_sinceAnswer.start();
                if (m_state == State::WaitVersion) {
                    QList<QByteArray> extensions;
                    const quint32 version = Sftp::parseVersion(*body, &extensions);
                    if (version < 3) throw SftpProtocolError(QStringLiteral("Server SFTP versi %1 tidak didukung").arg(version));
                    m_link->posixRename = extensions.contains(QByteArray(Sftp::kPosixRename));
                    m_state = State::Ready;
                    answerOpen();
                    continue;
                }
                const SftpReply reply = Sftp::parseReply(*body);
                auto it = m_pending.find(reply.id);
                if (it == m_pending.end()) continue; // not ours to answer
                const Pending pending = std::move(it.value());
                m_pending.erase(it);
                pending.onReply(reply); // may send the next request
                if (done) return false;
            }
        } catch (const SftpProtocolError &e) {
            end(e.message());
            return false;
        }
        return true;
    }

    void end(const QString &reason) {
        if (done) return;
        done = true;
        const SshException error(SshException::Stage::Channel, reason);
        endLink(error);
        // Handlers may send follow-up requests; those fail at once now that the task is done.
        const auto pending = std::exchange(m_pending, {});
        for (const Pending &p : pending) p.onFail(error);
        releaseChannel();
    }

    State m_state = State::OpenSession;
    quint32 m_nextId = 1;
    QHash<quint32, Pending> m_pending;
    QElapsedTimer m_sinceAnswer;
    QByteArray m_out;
    qsizetype m_outOffset = 0;
    SftpPacketFramer m_framer;
};

// ---- transfers ----

// How a transfer reports: progress, whether it was cancelled, and its one ending.
template <typename T> struct TransferEnd {
    std::function<void(qint64)> progress;
    std::function<bool()> cancelled;
    std::function<void(std::exception_ptr, T)> done; // a null exception: success
};

// Reads from offset to the end of the file with several requests in flight; pieces are put
// back in file order (a short answer is followed by a read of what it left out).
struct ReadJob : std::enable_shared_from_this<ReadJob> {
    SftpTask *task = nullptr;
    SftpHandle handle;
    std::function<void(const QByteArray &)> sink;
    TransferEnd<QByteArray> end;
    quint64 start = 0;
    quint64 next = 0;
    quint64 eofAt = std::numeric_limits<quint64>::max();
    quint64 delivered = 0;
    int inFlight = 0;
    bool stopped = false;
    std::map<quint64, QByteArray> ready;
    QByteArray result;

    void pump() {
        if (stopped) return;
        if (end.cancelled()) {
            finish(std::make_exception_ptr(SshException(SshException::Stage::Channel, QStringLiteral("Dibatalkan"))));
            return;
        }
        while (inFlight < kInFlight && next < eofAt) {
            issue(next, kSftpPiece);
            next += kSftpPiece;
        }
        if (inFlight == 0) {
            if (delivered < eofAt)
                finish(std::make_exception_ptr(
                    SftpProtocolError(QStringLiteral("Server SFTP melewatkan sebagian isi ") + handle.path)));
            else
                finish(nullptr);
        }
    }

    void issue(quint64 offset, quint32 length) {
        ++inFlight;
        auto self = shared_from_this();
        task->send(
            Sftp::Read, [&](SftpPacketWriter &w) { w.string(handle.id).u64(offset).u32(length); },
            [self, offset, length](const SftpReply &r) { self->answered(r, offset, length); },
            [self](const QException &e) { self->fail(e); });
    }

    void answered(const SftpReply &r, quint64 offset, quint32 length) {
        --inFlight;
        if (stopped) return;
        if (r.type == Sftp::Status && r.statusCode == Sftp::Eof) {
            eofAt = std::min(eofAt, offset);
        } else if (r.type == Sftp::Data) {
            const QByteArray data = r.bytes.left(length);
            if (data.isEmpty()) {
                eofAt = std::min(eofAt, offset);
            } else {
                ready.emplace(offset, data);
                if (quint32(data.size()) < length && offset + quint64(data.size()) < eofAt)
                    issue(offset + quint64(data.size()), length - quint32(data.size()));
            }
        } else {
            failWith(r, QStringLiteral("read ") + handle.path, [this](const QException &e) { fail(e); });
            return;
        }
        deliver();
        pump();
    }

    void deliver() {
        bool moved = false;
        for (auto it = ready.find(delivered); it != ready.end() && delivered < eofAt; it = ready.find(delivered)) {
            const QByteArray piece = it->second;
            ready.erase(it);
            if (sink)
                sink(piece);
            else
                result.append(piece);
            delivered += quint64(piece.size());
            moved = true;
        }
        if (moved) end.progress(qint64(delivered - start));
    }

    void fail(const QException &e) {
        if (!stopped) finish(exceptionPtrOf(e));
    }
    void finish(std::exception_ptr failure) {
        stopped = true;
        ready.clear();
        end.done(failure, std::move(result)); // answers still in flight are dropped
    }
};

struct WriteJob : std::enable_shared_from_this<WriteJob> {
    SftpTask *task = nullptr;
    SftpHandle handle;
    TransferEnd<bool> end;
    quint64 offset = 0;
    QByteArray data;
    std::function<QByteArray(qint64)> source;
    bool sourceEnded = false;
    qsizetype next = 0;
    qsizetype acknowledged = 0;
    int inFlight = 0;
    bool stopped = false;

    void pump() {
        if (stopped) return;
        if (end.cancelled()) {
            finish(std::make_exception_ptr(SshException(SshException::Stage::Channel, QStringLiteral("Dibatalkan"))));
            return;
        }
        if (source) {
            pumpSource();
            return;
        }
        while (inFlight < kInFlight && next < data.size()) {
            const qsizetype from = next;
            const qsizetype n = std::min<qsizetype>(kSftpPiece, data.size() - from);
            next += n;
            ++inFlight;
            auto self = shared_from_this();
            task->send(
                Sftp::Write,
                [&](SftpPacketWriter &w) {
                    w.string(handle.id).u64(offset + quint64(from)).string(QByteArray::fromRawData(data.constData() + from, n));
                },
                [self, n](const SftpReply &r) { self->answered(r, n); }, [self](const QException &e) { self->fail(e); });
        }
        if (inFlight == 0 && acknowledged >= data.size()) finish(nullptr);
    }

    // Pieces pulled from the source go out as they come; each is sent before the next is read.
    void pumpSource() {
        while (inFlight < kInFlight && !sourceEnded) {
            QByteArray piece;
            try {
                piece = source(kSftpPiece);
            } catch (const QException &e) {
                fail(e);
                return;
            } catch (const std::exception &e) {
                fail(AppException(QString::fromUtf8(e.what())));
                return;
            }
            if (piece.isEmpty()) {
                sourceEnded = true;
                break;
            }
            const quint64 at = offset + quint64(next);
            const qsizetype n = piece.size();
            next += n;
            ++inFlight;
            auto self = shared_from_this();
            task->send(
                Sftp::Write, [&](SftpPacketWriter &w) { w.string(handle.id).u64(at).string(piece); },
                [self, n](const SftpReply &r) { self->answered(r, n); }, [self](const QException &e) { self->fail(e); });
        }
        if (inFlight == 0 && sourceEnded) finish(nullptr);
    }

    void answered(const SftpReply &r, qsizetype n) {
        --inFlight;
        if (stopped) return;
        if (!expectOk(r, QStringLiteral("write ") + handle.path, [this](const QException &e) { fail(e); })) return;
        acknowledged += n;
        end.progress(acknowledged);
        pump();
    }

    void fail(const QException &e) {
        if (!stopped) finish(exceptionPtrOf(e));
    }
    void finish(std::exception_ptr failure) {
        stopped = true;
        end.done(failure, true);
    }
};

// What a transfer with its own future reports to it.
template <typename R, typename T>
TransferEnd<T> endFor(const std::shared_ptr<QPromise<R>> &promise, const SftpTransferOptions &options,
                      std::function<void(std::exception_ptr, T)> done) {
    TransferEnd<T> end;
    end.progress = [promise, cb = options.onProgress](qint64 moved) {
        if (cb) cb(moved);
        promise->setProgressValue(int(std::min<qint64>(moved, std::numeric_limits<int>::max())));
    };
    end.cancelled = [promise] { return promise->isCanceled(); };
    end.done = std::move(done);
    return end;
}

} // namespace

// ---- the session ----

SftpSession::SftpSession(std::shared_ptr<SshClient::Impl> impl, std::shared_ptr<Link> link)
    : m_impl(std::move(impl)), m_link(std::move(link)) {}

SftpSession::~SftpSession() { SshClient::Impl::closeLinked(m_impl, m_link); }

namespace {

// Runs start(task) on the worker with the session's task, or fails the promise when the
// session has ended.
template <typename T, typename Start>
QFuture<T> onSftpTask(const std::shared_ptr<SshClient::Impl> &impl, const std::shared_ptr<SftpSession::Link> &link, Start start) {
    auto promise = async::startedPromise<T>();
    QFuture<T> future = promise->future();
    Impl *i = impl.get();
    i->submit([i, link, promise, start = std::move(start)]() mutable {
        if (!link->task || link->task->done) {
            settle(promise, SshException(SshException::Stage::Channel, closedMessage()));
            return;
        }
        start(*link->task, promise);
        i->schedulePump();
    });
    return future;
}

// A request whose answer is a plain OK.
void sendForOk(SftpTask &task, const std::shared_ptr<QPromise<void>> &promise, quint8 type, const QString &what,
               const std::function<void(SftpPacketWriter &)> &fields) {
    FailHandler fail = [promise](const QException &e) { settle(promise, e); };
    task.send(
        type, fields,
        [promise, what, fail](const SftpReply &r) {
            if (expectOk(r, what, fail)) promise->finish();
        },
        fail);
}

void sendOpen(SftpTask &task, const QString &path, quint32 flags, quint32 mode, std::function<void(SftpHandle)> opened,
              FailHandler fail) {
    const QString what = QStringLiteral("open ") + path;
    task.send(
        Sftp::Open,
        [&](SftpPacketWriter &w) {
            SftpAttributes a;
            if (flags & Sftp::OpenCreate) a.permissions = mode;
            w.string(path).u32(flags).attrs(a);
        },
        [path, what, opened, fail](const SftpReply &r) {
            if (expect(r, Sftp::Handle, what, fail)) opened(SftpHandle{r.bytes, path});
        },
        fail);
}

// Closes a handle; then() runs whatever the answer (a failed transfer reports its own error).
void sendClose(SftpTask &task, const SftpHandle &h, std::function<void(const std::optional<SftpError> &)> then) {
    task.send(
        Sftp::Close, [&](SftpPacketWriter &w) { w.string(h.id); },
        [then, h](const SftpReply &r) {
            if (r.type == Sftp::Status && r.statusCode != Sftp::Ok)
                then(SftpError(r.statusCode, r.statusMessage, QStringLiteral("close ") + h.path));
            else
                then(std::nullopt);
        },
        [then](const QException &) { then(std::nullopt); });
}

void startRead(SftpTask &task, const SftpHandle &h, quint64 offset, std::function<void(const QByteArray &)> sink,
               TransferEnd<QByteArray> end) {
    auto job = std::make_shared<ReadJob>();
    job->task = &task;
    job->handle = h;
    job->sink = std::move(sink);
    job->end = std::move(end);
    job->start = job->next = job->delivered = offset;
    job->pump();
}

void startWrite(SftpTask &task, const SftpHandle &h, quint64 offset, const QByteArray &data, TransferEnd<bool> end,
                std::function<QByteArray(qint64)> source = {}) {
    auto job = std::make_shared<WriteJob>();
    job->task = &task;
    job->handle = h;
    job->end = std::move(end);
    job->offset = offset;
    job->data = data;
    job->source = std::move(source);
    job->pump();
}

// The outcome of a transfer on an opened file, after closing it: the transfer's failure
// first, else the close's.
template <typename R, typename T>
void closeThenSettle(SftpTask &task, const SftpHandle &h, const std::shared_ptr<QPromise<R>> &promise, std::exception_ptr failure,
                     T value) {
    auto settleWith = [promise, failure, value = std::move(value)](const std::optional<SftpError> &closeError) mutable {
        if (failure)
            promise->setException(failure);
        else if (closeError)
            promise->setException(*closeError);
        else if constexpr (!std::is_void_v<R>)
            promise->addResult(std::move(value));
        promise->finish();
    };
    if (task.done)
        settleWith(std::nullopt);
    else
        sendClose(task, h, std::move(settleWith));
}

// Reads the folder listing page by page until the server says EOF, then closes the folder.
struct ListJob : std::enable_shared_from_this<ListJob> {
    SftpTask *task = nullptr;
    QString path;
    SftpHandle handle;
    QList<SftpEntry> entries;
    std::shared_ptr<QPromise<QList<SftpEntry>>> promise;

    void readPage() {
        auto self = shared_from_this();
        task->send(
            Sftp::Readdir, [&](SftpPacketWriter &w) { w.string(handle.id); },
            [self](const SftpReply &r) {
                if (r.type == Sftp::Name) {
                    self->entries += r.entries;
                    self->readPage();
                    return;
                }
                std::exception_ptr failure;
                if (r.type != Sftp::Status || r.statusCode != Sftp::Eof)
                    failWith(r, QStringLiteral("list ") + self->path,
                             [&failure](const QException &e) { failure = exceptionPtrOf(e); });
                closeThenSettle(*self->task, self->handle, self->promise, failure, std::move(self->entries));
            },
            [self](const QException &e) { settle(self->promise, e); });
    }
};

} // namespace

QFuture<QList<SftpEntry>> SftpSession::list(const QString &path) {
    return onSftpTask<QList<SftpEntry>>(m_impl, m_link, [path](SftpTask &task, auto promise) {
        const QString what = QStringLiteral("list ") + path;
        FailHandler fail = [promise](const QException &e) { settle(promise, e); };
        SftpTask *t = &task;
        task.send(
            Sftp::Opendir, [&](SftpPacketWriter &w) { w.string(path); },
            [t, path, what, promise, fail](const SftpReply &r) {
                if (!expect(r, Sftp::Handle, what, fail)) return;
                auto job = std::make_shared<ListJob>();
                job->task = t;
                job->path = path;
                job->handle = SftpHandle{r.bytes, path};
                job->promise = promise;
                job->readPage();
            },
            fail);
    });
}

QFuture<SftpAttributes> SftpSession::stat(const QString &path) {
    return onSftpTask<SftpAttributes>(m_impl, m_link, [path](SftpTask &task, auto promise) {
        FailHandler fail = [promise](const QException &e) { settle(promise, e); };
        task.send(
            Sftp::Stat, [&](SftpPacketWriter &w) { w.string(path); },
            [path, promise, fail](const SftpReply &r) {
                if (!expect(r, Sftp::Attrs, QStringLiteral("stat ") + path, fail)) return;
                promise->addResult(r.attrs);
                promise->finish();
            },
            fail);
    });
}

QFuture<QString> SftpSession::realpath(const QString &path) {
    return onSftpTask<QString>(m_impl, m_link, [path](SftpTask &task, auto promise) {
        FailHandler fail = [promise](const QException &e) { settle(promise, e); };
        task.send(
            Sftp::Realpath, [&](SftpPacketWriter &w) { w.string(path); },
            [path, promise, fail](const SftpReply &r) {
                const QString what = QStringLiteral("realpath ") + path;
                if (!expect(r, Sftp::Name, what, fail)) return;
                if (r.entries.size() != 1) {
                    fail(SftpProtocolError(
                        QStringLiteral("Server SFTP menjawab %1 nama untuk %2").arg(r.entries.size()).arg(what)));
                    return;
                }
                promise->addResult(r.entries.first().name);
                promise->finish();
            },
            fail);
    });
}

QFuture<SftpHandle> SftpSession::open(const QString &path, quint32 flags, quint32 mode) {
    return onSftpTask<SftpHandle>(m_impl, m_link, [path, flags, mode](SftpTask &task, auto promise) {
        sendOpen(
            task, path, flags, mode,
            [promise](SftpHandle h) {
                promise->addResult(std::move(h));
                promise->finish();
            },
            [promise](const QException &e) { settle(promise, e); });
    });
}

QFuture<QByteArray> SftpSession::read(const SftpHandle &handle, quint64 offset, quint32 length) {
    return onSftpTask<QByteArray>(m_impl, m_link, [handle, offset, length](SftpTask &task, auto promise) {
        FailHandler fail = [promise](const QException &e) { settle(promise, e); };
        const quint32 asked = std::min(length, kSftpPiece);
        task.send(
            Sftp::Read, [&](SftpPacketWriter &w) { w.string(handle.id).u64(offset).u32(asked); },
            [handle, asked, promise, fail](const SftpReply &r) {
                if (r.type == Sftp::Status && r.statusCode == Sftp::Eof) {
                    promise->addResult(QByteArray());
                    promise->finish();
                    return;
                }
                if (!expect(r, Sftp::Data, QStringLiteral("read ") + handle.path, fail)) return;
                promise->addResult(r.bytes.left(asked));
                promise->finish();
            },
            fail);
    });
}

QFuture<QByteArray> SftpSession::readAll(const SftpHandle &handle, quint64 offset, SftpTransferOptions options) {
    return onSftpTask<QByteArray>(m_impl, m_link, [handle, offset, options](SftpTask &task, auto promise) {
        startRead(task, handle, offset, options.sink,
                  endFor<QByteArray, QByteArray>(promise, options, [promise](std::exception_ptr failure, QByteArray bytes) {
                      if (failure)
                          promise->setException(failure);
                      else
                          promise->addResult(std::move(bytes));
                      promise->finish();
                  }));
    });
}

QFuture<void> SftpSession::write(const SftpHandle &handle, quint64 offset, const QByteArray &data, SftpTransferOptions options) {
    return onSftpTask<void>(m_impl, m_link, [handle, offset, data, options](SftpTask &task, auto promise) {
        startWrite(
            task, handle, offset, data,
            endFor<void, bool>(promise, options,
                               [promise](std::exception_ptr failure, bool) {
                                   if (failure) promise->setException(failure);
                                   promise->finish();
                               }),
            options.source);
    });
}

QFuture<void> SftpSession::close(const SftpHandle &handle) {
    return onSftpTask<void>(m_impl, m_link, [handle](SftpTask &task, auto promise) {
        sendForOk(task, promise, Sftp::Close, QStringLiteral("close ") + handle.path,
                  [&](SftpPacketWriter &w) { w.string(handle.id); });
    });
}

QFuture<QByteArray> SftpSession::readFile(const QString &path, SftpTransferOptions options) {
    return onSftpTask<QByteArray>(m_impl, m_link, [path, options](SftpTask &task, auto promise) {
        SftpTask *t = &task;
        sendOpen(
            task, path, Sftp::OpenRead, 0,
            [t, options, promise](const SftpHandle &h) {
                startRead(
                    *t, h, 0, options.sink,
                    endFor<QByteArray, QByteArray>(promise, options, [t, h, promise](std::exception_ptr f, QByteArray bytes) {
                        closeThenSettle(*t, h, promise, f, std::move(bytes));
                    }));
            },
            [promise](const QException &e) { settle(promise, e); });
    });
}

QFuture<void> SftpSession::writeFile(const QString &path, const QByteArray &data, quint32 flags, SftpTransferOptions options) {
    return onSftpTask<void>(m_impl, m_link, [path, data, flags, options](SftpTask &task, auto promise) {
        SftpTask *t = &task;
        sendOpen(
            task, path, flags, 0644,
            [t, data, options, promise](const SftpHandle &h) {
                startWrite(
                    *t, h, 0, data,
                    endFor<void, bool>(promise, options,
                                       [t, h, promise](std::exception_ptr f, bool) { closeThenSettle(*t, h, promise, f, true); }),
                    options.source);
            },
            [promise](const QException &e) { settle(promise, e); });
    });
}

QFuture<void> SftpSession::rename(const QString &oldPath, const QString &newPath) {
    return onSftpTask<void>(m_impl, m_link, [oldPath, newPath](SftpTask &task, auto promise) {
        sendForOk(task, promise, Sftp::Rename, QStringLiteral("rename ") + oldPath,
                  [&](SftpPacketWriter &w) { w.string(oldPath).string(newPath); });
    });
}

bool SftpSession::hasPosixRename() const { return m_link->posixRename.load(); }

QFuture<void> SftpSession::posixRename(const QString &oldPath, const QString &newPath) {
    return onSftpTask<void>(m_impl, m_link, [oldPath, newPath](SftpTask &task, auto promise) {
        sendForOk(task, promise, Sftp::Extended, QStringLiteral("posix-rename ") + oldPath, [&](SftpPacketWriter &w) {
            w.string(QByteArray(Sftp::kPosixRename)).string(oldPath).string(newPath);
        });
    });
}

QFuture<void> SftpSession::remove(const QString &path) {
    return onSftpTask<void>(m_impl, m_link, [path](SftpTask &task, auto promise) {
        sendForOk(task, promise, Sftp::Remove, QStringLiteral("remove ") + path, [&](SftpPacketWriter &w) { w.string(path); });
    });
}

QFuture<void> SftpSession::mkdir(const QString &path, quint32 mode) {
    return onSftpTask<void>(m_impl, m_link, [path, mode](SftpTask &task, auto promise) {
        sendForOk(task, promise, Sftp::Mkdir, QStringLiteral("mkdir ") + path, [&](SftpPacketWriter &w) {
            SftpAttributes a;
            a.permissions = mode;
            w.string(path).attrs(a);
        });
    });
}

QFuture<void> SftpSession::rmdir(const QString &path) {
    return onSftpTask<void>(m_impl, m_link, [path](SftpTask &task, auto promise) {
        sendForOk(task, promise, Sftp::Rmdir, QStringLiteral("rmdir ") + path, [&](SftpPacketWriter &w) { w.string(path); });
    });
}

QFuture<void> SftpSession::close() { return SshClient::Impl::closeLinked(m_impl, m_link); }

bool SftpSession::isOpen() const { return m_link->open.load(); }

QFuture<std::shared_ptr<SftpSession>> SshClient::openSftp() {
    auto link = std::make_shared<SftpSession::Link>();
    std::shared_ptr<SftpSession> session(new SftpSession(d, link));
    Impl *impl = d.get();
    return impl->startTask<std::shared_ptr<SftpSession>>([impl, link, session = std::move(session)](auto promise) mutable {
        return std::make_unique<SftpTask>(impl, link, std::move(session), std::move(promise));
    });
}
