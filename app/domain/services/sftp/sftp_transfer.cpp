#include "domain/services/sftp/sftp_transfer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <cstdio>
#include <cstring>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/log.h"
#include "core/utils/utf8.h"
#include "domain/services/ssh/sftp_session.h"

namespace SftpTransfer {

namespace {

constexpr quint32 kPiece = 64 * 1024;
constexpr qint64 kResumeFrom = 1024 * 1024; // a retry goes on from a part at least this long
constexpr int kWindow = 16; // reads in flight of a server-to-server copy

QString clean(const QString &path) { return QDir::cleanPath(path); }

} // namespace

std::optional<QString> unsafeName(const QString &name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return QStringLiteral("Nama dari server tidak aman: \"%1\"").arg(utf8::shownName(name).replace(QChar(0), QStringLiteral("\\0")));
    return std::nullopt;
}

QString remoteChild(const QString &folder, const QString &name) {
    if (auto why = unsafeName(name)) throw AppException(*why);
    return folder == QLatin1String("/") ? QLatin1Char('/') + name : folder + QLatin1Char('/') + name;
}

QString localChild(const QString &folder, const QString &name) {
    if (auto why = unsafeName(name)) throw AppException(*why);
    const QString base = clean(folder);
    // A name that keeps bytes which are not UTF-8 is written here in the form the user sees.
    const QString joined = clean(base + QLatin1Char('/') + utf8::shownName(name));
    if (!isSameOrInside(base, joined) || joined == base)
        throw AppException(QStringLiteral("Path di luar folder tujuan: %1").arg(joined));
    return joined;
}

QString ftpNotSupported() {
    return QStringLiteral("Transfer file lewat FTP tidak didukung: panel FTP tidak punya kanal SFTP.");
}

bool isSameOrInside(const QString &folder, const QString &child) {
    const QString f = clean(folder), c = clean(child);
    if (c == f) return true;
    const QString prefix = f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/');
    return c.startsWith(prefix);
}

QString partPath(const QString &target, quint32 tag) {
    const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : target.left(slash + 1);
    const QString name = slash < 0 ? target : target.mid(slash + 1);
    const QString suffix = QStringLiteral(".wfpart-") + QStringLiteral("%1").arg(tag, 8, 16, QLatin1Char('0'));
    QByteArray base = utf8::bytesOfName(name);
    if (base.size() + suffix.size() > kMaxNameBytes) {
        // Cut to fit on a character boundary, and keep long names that share a start apart.
        const QString hash = QString::fromLatin1(QCryptographicHash::hash(base, QCryptographicHash::Sha1).toHex().left(8));
        const qsizetype room = kMaxNameBytes - suffix.size() - hash.size() - 1;
        QString cut = name;
        while (utf8::bytesOfName(cut).size() > room) cut.chop(1);
        if (!cut.isEmpty() && cut.back().isHighSurrogate()) cut.chop(1);
        base = utf8::bytesOfName(cut + QLatin1Char('~') + hash);
    }
    return folder + utf8::nameOfBytes(base) + suffix;
}

namespace {

// A part's tag that follows from both ends of a transfer, so a retry finds what an
// interrupted attempt left.
quint32 tagOf(const QString &a, const QString &b) {
    const QByteArray h = QCryptographicHash::hash(utf8::bytesOfName(a + QChar(0) + b), QCryptographicHash::Sha1);
    return (quint32(uchar(h[0])) << 24) | (quint32(uchar(h[1])) << 16) | (quint32(uchar(h[2])) << 8) | uchar(h[3]);
}

// Whether the first and the last piece of the first `length` bytes are the same in the local
// file and in the server's open file (length is at least kResumeFrom).
QFuture<bool> sameEnds(const std::shared_ptr<SftpSession> &sftp, const SftpHandle &remote, const QString &localPath, qint64 length) {
    QFile local(localPath);
    if (local.size() < length || !local.open(QIODevice::ReadOnly)) return async::ready(false);
    const QByteArray head = local.read(kPiece);
    local.seek(length - kPiece);
    const QByteArray tail = local.read(kPiece);
    QList<QFuture<QByteArray>> ends{sftp->read(remote, 0, kPiece), sftp->read(remote, quint64(length - kPiece), kPiece)};
    return QtFuture::whenAll(ends.begin(), ends.end()).then([head, tail](QList<QFuture<QByteArray>> r) {
        try {
            return async::take(r[0]) == head && async::take(r[1]) == tail;
        } catch (...) {
            return false;
        }
    });
}

// Where an upload goes on from: the length of the part on the server an earlier attempt left,
// when it is at least kResumeFrom, no longer than the local file, and its first and last
// pieces are the local file's bytes there; else 0.
QFuture<qint64> uploadResumeOffset(const std::shared_ptr<SftpSession> &sftp, const QString &localPath, const QString &part) {
    const qint64 size = QFileInfo(localPath).size();
    if (size < kResumeFrom) return async::ready(qint64(0));
    auto stat = sftp->stat(part);
    return async::ended(stat)
        .then([sftp, localPath, part, size, stat]() -> QFuture<qint64> {
            qint64 have = 0;
            try {
                have = qint64(async::take(QFuture<SftpAttributes>(stat)).size.value_or(0));
            } catch (...) {
                return async::ready(qint64(0)); // no part there
            }
            if (have < kResumeFrom || have > size) return async::ready(qint64(0));
            auto opened = sftp->open(part, Sftp::OpenRead);
            return async::ended(opened)
                .then([sftp, localPath, have, opened]() -> QFuture<qint64> {
                    SftpHandle h;
                    try {
                        h = async::take(QFuture<SftpHandle>(opened));
                    } catch (...) {
                        return async::ready(qint64(0));
                    }
                    return sameEnds(sftp, h, localPath, have).then([sftp, h, have](bool same) {
                        (void)sftp->close(h);
                        return same ? have : qint64(0);
                    });
                })
                .unwrap();
        })
        .unwrap();
}

// The upload parts being written now: a second upload of the same file to the same place at
// the same time writes a part of its own instead of into the first one's.
std::mutex g_partsMutex;
QSet<QString> g_partsInUse;

// The part an upload writes, held until release (or the claim's end).
class PartClaim {
public:
    PartClaim(const QString &localPath, const QString &remotePath) {
        std::lock_guard lock(g_partsMutex);
        m_part = uploadPartPath(localPath, remotePath);
        if (g_partsInUse.contains(m_part)) m_part = partPath(remotePath, QRandomGenerator::global()->generate());
        g_partsInUse.insert(m_part);
    }
    ~PartClaim() { release(); }
    const QString &part() const { return m_part; }
    void release() {
        std::lock_guard lock(g_partsMutex);
        if (std::exchange(m_held, false)) g_partsInUse.remove(m_part);
    }

private:
    QString m_part;
    bool m_held = true;
};

} // namespace

QString downloadPartPath(const QString &remotePath, const QString &localPath) {
    return partPath(localPath, tagOf(remotePath, localPath));
}

QString uploadPartPath(const QString &localPath, const QString &remotePath) {
    return partPath(remotePath, tagOf(localPath, remotePath));
}

QFuture<void> upload(std::shared_ptr<SftpSession> sftp, const QString &localPath, const QString &remotePath) {
    if (!sftp) return async::failed(ftpNotSupported());
    if (!QFileInfo(localPath).isFile()) return async::failed(QStringLiteral("Bukan file: %1").arg(localPath));
    // Opened before the target, so a file we cannot read leaves the server's copy alone.
    auto file = std::make_shared<QFile>(localPath);
    if (!file->open(QIODevice::ReadOnly))
        return async::failed(QStringLiteral("Gagal membuka %1: %2").arg(localPath, file->errorString()));
    SftpTransferOptions options;
    options.source = [file, localPath](qint64 maxBytes) {
        QByteArray piece(maxBytes, Qt::Uninitialized);
        const qint64 n = file->read(piece.data(), maxBytes);
        if (n < 0) throw AppException(QStringLiteral("Gagal membaca %1: %2").arg(localPath, file->errorString()));
        piece.truncate(n);
        return piece;
    };
    // Written under a part name beside the target and renamed over it once whole, so an
    // interrupted upload or a full disk never leaves a cut file where a good one was.
    const auto claim = std::make_shared<PartClaim>(localPath, remotePath);
    const QString part = claim->part();
    auto done = async::startedPromise<void>();
    QFuture<void> result = done->future();
    auto failWith = [sftp, part, done, claim](std::exception_ptr e) {
        // A refusal of the server (a full disk) takes the part away, as does a part too short
        // to go on from; what a lost connection left stays on the server for the retry.
        bool refused = false;
        try {
            std::rethrow_exception(e);
        } catch (const SftpError &) {
            refused = true;
        } catch (...) {
        }
        QFuture<void> cleaned = refused ? sftp->remove(part)
                                        : sftp->stat(part)
                                              .then([sftp, part](const SftpAttributes &a) {
                                                  return a.size.value_or(0) < quint64(kResumeFrom) ? sftp->remove(part) : async::ready();
                                              })
                                              .unwrap();
        async::ended(cleaned).then([done, e, claim] {
            claim->release(); // a retry may go on from it at once
            done->setException(e);
            done->finish();
        });
    };
    auto rename = [sftp, part, remotePath, done, failWith, claim] {
        QFuture<void> moved;
        if (sftp->hasPosixRename()) {
            moved = sftp->posixRename(part, remotePath);
        } else {
            // Without the extension a rename refuses an existing target: remove it first.
            wfLog("SftpTransfer") << "no posix-rename: replacing" << remotePath << "by remove, then rename";
            moved = sftp->remove(remotePath).then([] {}).onFailed([] {}).then([sftp, part, remotePath] {
                return sftp->rename(part, remotePath);
            }).unwrap();
        }
        async::ended(moved).then([moved, done, failWith, claim] {
            try {
                async::take(QFuture<void>(moved));
            } catch (...) {
                return failWith(std::current_exception());
            }
            claim->release();
            done->finish();
        });
    };
    auto from = uploadResumeOffset(sftp, localPath, part);
    async::ended(from).then([sftp, file, part, options, from, failWith, rename] {
        qint64 offset = 0;
        try {
            offset = async::take(QFuture<qint64>(from));
        } catch (...) {
        }
        if (offset > 0) wfLog("SftpTransfer") << "upload of" << part << "goes on from" << offset;
        if (!file->seek(offset)) return failWith(std::make_exception_ptr(AppException(file->errorString())));
        const quint32 flags = offset > 0 ? quint32(Sftp::OpenWrite) : Sftp::OpenWrite | Sftp::OpenCreate | Sftp::OpenTruncate;
        auto opened = sftp->open(part, flags);
        async::ended(opened).then([sftp, file, options, offset, opened, failWith, rename] {
            SftpHandle out;
            try {
                out = async::take(QFuture<SftpHandle>(opened));
            } catch (...) {
                return failWith(std::current_exception());
            }
            auto written = sftp->write(out, quint64(offset), {}, options);
            async::ended(written).then([sftp, file, out, written, failWith, rename] {
                file->close();
                std::exception_ptr failure;
                try {
                    async::take(QFuture<void>(written));
                } catch (...) {
                    failure = std::current_exception();
                }
                auto closed = sftp->close(out);
                async::ended(closed).then([closed, failure, failWith, rename]() mutable {
                    if (!failure) {
                        try {
                            async::take(QFuture<void>(closed));
                        } catch (...) {
                            failure = std::current_exception();
                        }
                    }
                    if (failure) return failWith(failure);
                    rename();
                });
            });
        });
    });
    return result;
}

namespace {

// A file written beside its target and renamed over it once complete, so a failed download
// never leaves half a file or destroys the copy that was there. No fsync: it is the user's
// file, and a tree of small files would wait on the disk for each.
class PartFile {
public:
    // The part's name follows from the source and the target, so a retry finds what an
    // interrupted download left.
    PartFile(const QString &source, QString target) : m_target(std::move(target)) {
        m_file.setFileName(downloadPartPath(source, m_target));
    }
    ~PartFile() { cancel(); }
    QString path() const { return m_file.fileName(); }
    // From `offset` on (the bytes before it kept), else the part anew.
    bool open(qint64 offset) {
        if (offset > 0) return m_file.open(QIODevice::WriteOnly | QIODevice::Append);
        return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    // A failure keeps what was written past kResumeFrom for the retry to go on from.
    void keepForResume() {
        if (m_done) return;
        m_file.close();
        if (QFileInfo(m_file.fileName()).size() >= kResumeFrom) m_done = true;
        else cancel();
    }
    bool write(const QByteArray &piece) { return m_file.write(piece) == piece.size(); }
    QString errorString() const { return m_file.errorString(); }
    // Closes and renames over the target; false (and the part removed) when that fails.
    bool commit(QString &why) {
        m_file.close();
        if (m_file.error() != QFileDevice::NoError) {
            why = m_file.errorString();
            cancel();
            return false;
        }
        if (std::rename(QFile::encodeName(m_file.fileName()).constData(), QFile::encodeName(m_target).constData()) != 0) {
            why = QString::fromLocal8Bit(std::strerror(errno));
            cancel();
            return false;
        }
        m_done = true;
        return true;
    }
    void cancel() {
        if (m_done) return;
        m_done = true;
        m_file.close();
        QFile::remove(m_file.fileName());
    }

private:
    QString m_target;
    QFile m_file;
    bool m_done = false;
};

// Writes of a large download on a thread of their own, so the connection's worker goes on
// reading while the disk catches up. At most kQueued bytes wait, so memory stays flat; a small
// file is written inline and never starts the thread.
class DiskWriter {
public:
    static constexpr qint64 kInline = 1024 * 1024;
    static constexpr qint64 kQueued = 8 * 1024 * 1024;
    explicit DiskWriter(PartFile &file) : m_file(file) {}
    ~DiskWriter() { (void)finish(); }
    void push(const QByteArray &piece) {
        if (!m_thread.joinable() && m_inline + piece.size() <= kInline) {
            m_inline += piece.size();
            if (m_error.isEmpty() && !m_file.write(piece)) m_error = m_file.errorString();
            return;
        }
        if (!m_thread.joinable()) m_thread = std::thread([this] { loop(); });
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_queuedBytes < kQueued || !m_error.isEmpty(); });
        if (!m_error.isEmpty()) return; // the download fails at its end; nothing more is kept
        m_queue.push_back(piece);
        m_queuedBytes += piece.size();
        m_cv.notify_all();
    }
    // A write failed: the download stops reading.
    bool failed() {
        std::lock_guard lock(m_mutex);
        return !m_error.isEmpty();
    }
    // Waits for the queued writes; the first write failure, or empty.
    QString finish() {
        if (m_thread.joinable()) {
            {
                std::lock_guard lock(m_mutex);
                m_closing = true;
                m_cv.notify_all();
            }
            m_thread.join();
        }
        std::lock_guard lock(m_mutex);
        return m_error;
    }

private:
    void loop() {
        for (;;) {
            QByteArray piece;
            {
                std::unique_lock lock(m_mutex);
                m_cv.wait(lock, [this] { return !m_queue.empty() || m_closing; });
                if (m_queue.empty()) return;
                piece = std::move(m_queue.front());
                m_queue.pop_front();
                m_queuedBytes -= piece.size();
                m_cv.notify_all();
            }
            if (!m_file.write(piece)) {
                std::lock_guard lock(m_mutex);
                if (m_error.isEmpty()) m_error = m_file.errorString();
                m_cv.notify_all();
            }
        }
    }
    PartFile &m_file;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<QByteArray> m_queue;
    qint64 m_queuedBytes = 0, m_inline = 0;
    bool m_closing = false;
    QString m_error;
};

} // namespace

namespace {

// Where a download goes on from: the length of the part an earlier attempt left, when it is at
// least kResumeFrom, no longer than the server's file, and its first and last pieces are the
// server's bytes there; else 0.
QFuture<qint64> resumeOffset(const std::shared_ptr<SftpSession> &sftp, const SftpHandle &in, const QString &remotePath,
                             const QString &part) {
    const qint64 have = QFileInfo(part).size();
    if (have < kResumeFrom) return async::ready(qint64(0));
    auto size = sftp->stat(remotePath);
    return async::ended(size)
        .then([sftp, in, have, part, size]() -> QFuture<qint64> {
            try {
                const SftpAttributes a = async::take(QFuture<SftpAttributes>(size));
                if (!a.size || qint64(*a.size) < have) return async::ready(qint64(0));
            } catch (...) {
                return async::ready(qint64(0));
            }
            return sameEnds(sftp, in, part, have).then([have](bool same) { return same ? have : qint64(0); });
        })
        .unwrap();
}

void fetch(const std::shared_ptr<SftpSession> &sftp, const SftpHandle &in, quint64 from, const std::shared_ptr<PartFile> &out,
           const QString &localPath, const std::shared_ptr<QPromise<void>> &done);

} // namespace

QFuture<void> download(std::shared_ptr<SftpSession> sftp, const QString &remotePath, const QString &localPath) {
    if (!sftp) return async::failed(ftpNotSupported());
    auto out = std::make_shared<PartFile>(remotePath, localPath);
    // The source first: a file that cannot be read leaves nothing behind.
    auto opened = sftp->open(remotePath, Sftp::OpenRead);
    auto done = async::startedPromise<void>();
    QFuture<void> result = done->future();
    async::ended(opened).then([sftp, opened, out, remotePath, localPath, done] {
        SftpHandle in;
        try {
            in = async::take(QFuture<SftpHandle>(opened));
        } catch (...) {
            out->cancel();
            done->setException(std::current_exception());
            done->finish();
            return;
        }
        auto offset = resumeOffset(sftp, in, remotePath, out->path());
        async::ended(offset).then([sftp, in, offset, out, localPath, done] {
            qint64 from = 0;
            try {
                from = async::take(QFuture<qint64>(offset));
            } catch (...) {
            }
            fetch(sftp, in, quint64(from), out, localPath, done);
        });
    });
    return result;
}

namespace {

void fetch(const std::shared_ptr<SftpSession> &sftp, const SftpHandle &in, quint64 from, const std::shared_ptr<PartFile> &out,
           const QString &localPath, const std::shared_ptr<QPromise<void>> &done) {
    auto finishWith = [sftp, in, done](std::exception_ptr e) {
        sftp->close(in).then([] {}).onFailed([] {}).then([done, e] {
            if (e) done->setException(e);
            done->finish();
        });
    };
    if (!out->open(qint64(from))) {
        finishWith(std::make_exception_ptr(AppException(QStringLiteral("Gagal menulis %1: %2").arg(localPath, out->errorString()))));
        return;
    }
    auto writer = std::make_shared<DiskWriter>(*out);
    // The first failed write (a full disk) stops the read instead of fetching the rest for nothing.
    auto reading = std::make_shared<std::optional<QFuture<QByteArray>>>();
    auto readingMutex = std::make_shared<std::mutex>();
    SftpTransferOptions options;
    options.sink = [writer, reading, readingMutex](const QByteArray &piece) {
        writer->push(piece);
        if (!writer->failed()) return;
        std::lock_guard lock(*readingMutex);
        if (*reading) (*reading)->cancel();
    };
    auto read = sftp->readAll(in, from, options);
    {
        std::lock_guard lock(*readingMutex);
        *reading = read;
    }
    async::ended(read).then([read, out, writer, localPath, finishWith] {
        QString why = writer->finish();
        try {
            // The write's failure first: it is why the read stopped; a full disk keeps no part.
            if (!why.isEmpty()) {
                out->cancel();
                throw AppException(QStringLiteral("Gagal menulis %1: %2").arg(localPath, why));
            }
            async::take(QFuture<QByteArray>(read));
            (void)out->commit(why);
            if (!why.isEmpty()) throw AppException(QStringLiteral("Gagal menulis %1: %2").arg(localPath, why));
        } catch (...) {
            out->keepForResume(); // a lost connection: the retry goes on from here
            finishWith(std::current_exception());
            return;
        }
        finishWith(nullptr);
    });
}

} // namespace

namespace {

// One server-to-server copy: a window of reads, then their bytes written, until the end.
struct CopyJob : std::enable_shared_from_this<CopyJob> {
    std::shared_ptr<SftpSession> from, to;
    SftpHandle in, out;
    bool inOpen = false, outOpen = false;
    quint64 offset = 0;
    std::shared_ptr<QPromise<void>> done;

    void fail(std::exception_ptr e) {
        auto self = shared_from_this();
        closeAll().then([self, e] {
            self->done->setException(e);
            self->done->finish();
        });
    }
    QFuture<void> closeAll() {
        QList<QFuture<void>> closes;
        if (inOpen) closes << async::ended(from->close(in));
        if (outOpen) closes << async::ended(to->close(out));
        inOpen = outOpen = false;
        if (closes.isEmpty()) return async::ready();
        return QtFuture::whenAll(closes.begin(), closes.end()).then([](const QList<QFuture<void>> &) {});
    }
    void step() {
        QList<QFuture<QByteArray>> reads;
        for (int i = 0; i < kWindow; ++i) reads << from->read(in, offset + quint64(i) * kPiece, kPiece);
        auto self = shared_from_this();
        QtFuture::whenAll(reads.begin(), reads.end()).then([self](QList<QFuture<QByteArray>> answers) {
            QByteArray chunk;
            try {
                for (QFuture<QByteArray> &a : answers) {
                    const QByteArray piece = async::take(a);
                    chunk.append(piece);
                    if (quint32(piece.size()) < kPiece) break; // the end, or a short answer read again next
                }
            } catch (...) {
                self->fail(std::current_exception());
                return;
            }
            if (chunk.isEmpty()) {
                self->finish();
                return;
            }
            auto w = self->to->write(self->out, self->offset, chunk);
            async::ended(w).then([self, w, n = chunk.size()] {
                try {
                    async::take(QFuture<void>(w));
                } catch (...) {
                    self->fail(std::current_exception());
                    return;
                }
                self->offset += quint64(n);
                self->step();
            });
        });
    }
    void finish() {
        auto self = shared_from_this();
        auto closeOut = to->close(out);
        outOpen = false;
        async::ended(closeOut).then([self, closeOut] {
            (void)async::ended(self->from->close(self->in));
            self->inOpen = false;
            try {
                async::take(QFuture<void>(closeOut));
            } catch (...) {
                self->done->setException(std::current_exception());
            }
            self->done->finish();
        });
    }
};

} // namespace

QFuture<void> copy(std::shared_ptr<SftpSession> from, const QString &fromPath, std::shared_ptr<SftpSession> to,
                   const QString &toPath) {
    if (!from || !to) return async::failed(ftpNotSupported());
    auto job = std::make_shared<CopyJob>();
    job->from = std::move(from);
    job->to = std::move(to);
    job->done = async::startedPromise<void>();
    QFuture<void> result = job->done->future();
    // The source first: a source that cannot be opened leaves the target as it was.
    auto openIn = job->from->open(fromPath, Sftp::OpenRead);
    async::ended(openIn).then([job, openIn, toPath] {
        try {
            job->in = async::take(QFuture<SftpHandle>(openIn));
            job->inOpen = true;
        } catch (...) {
            job->fail(std::current_exception());
            return;
        }
        auto openOut = job->to->open(toPath, Sftp::OpenWrite | Sftp::OpenCreate | Sftp::OpenTruncate);
        async::ended(openOut).then([job, openOut] {
            try {
                job->out = async::take(QFuture<SftpHandle>(openOut));
                job->outOpen = true;
            } catch (...) {
                job->fail(std::current_exception());
                return;
            }
            job->step();
        });
    });
    return result;
}

} // namespace SftpTransfer
