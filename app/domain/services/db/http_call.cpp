#include "domain/services/db/http_call.h"

#include <QCoreApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "core/utils/app_exception.h"

QString HttpCall::limitText(int ms) {
    if (ms % 1000 == 0) return QStringLiteral("%1 detik").arg(ms / 1000);
    return QStringLiteral("%1 ms").arg(ms);
}

QString HttpCall::sizeText(qint64 bytes) {
    constexpr qint64 mb = 1024 * 1024;
    if (bytes >= mb && bytes % mb == 0) return QStringLiteral("%1 MB").arg(bytes / mb);
    return QStringLiteral("%1 byte").arg(bytes);
}

QString HttpCall::timeoutText(int ms, const QString &host) {
    return QStringLiteral("Batas waktu %1 habis: tidak ada jawaban dari %2").arg(limitText(ms), host);
}

bool HttpCall::sameOrigin(const QUrl &url, const QUrl &base) {
    if (!url.isValid() || !base.isValid() || base.host().isEmpty()) return false;
    auto defaultPort = [](const QUrl &u) {
        return u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    };
    return url.scheme().compare(base.scheme(), Qt::CaseInsensitive) == 0 &&
           url.host().compare(base.host(), Qt::CaseInsensitive) == 0 &&
           url.port(defaultPort(url)) == base.port(defaultPort(base));
}

namespace {

// The body of one reply as it arrives: in memory up to the spill size, then in a temporary file.
struct Spill {
    QByteArray head;
    std::shared_ptr<QTemporaryFile> file;
    qint64 size = 0;
    QString failure;

    void take(QNetworkReply *reply, qint64 spillPastBytes) {
        if (!failure.isEmpty()) return;
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty()) return;
        size += chunk.size();
        if (!file && head.size() + chunk.size() <= spillPastBytes) {
            head += chunk;
            return;
        }
        if (!file) {
            file = std::make_shared<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/wrenfold-response-XXXXXX"));
            if (!file->open() || file->write(head) != head.size()) return stop(reply);
            head = QByteArray();
        }
        if (file->write(chunk) != chunk.size()) stop(reply);
    }
    void stop(QNetworkReply *reply) {
        failure = QStringLiteral("Jawaban tidak dapat disimpan di file sementara: ") + (file ? file->errorString() : QString());
        file.reset();
        reply->abort();
    }
};

} // namespace

void HttpCall::keepForThread(QObject *object) {
    QThread *thread = QThread::currentThread();
    QCoreApplication *app = QCoreApplication::instance();
    if (app && thread == app->thread()) {
        object->setParent(app);
    } else {
        QObject::connect(thread, &QThread::finished, object, [object] { delete object; }, Qt::DirectConnection);
    }
}

QFuture<HttpResponse> HttpCall::send(QNetworkAccessManager *manager, QNetworkRequest request, const QByteArray &verb,
                                     const std::optional<QByteArray> &body, int timeoutMs, qint64 maxBodyBytes,
                                     int wholeCallMs, QObject *abortWith, qint64 spillPastBytes, int connectMs) {
    auto promise = std::make_shared<QPromise<HttpResponse>>();
    promise->start();
    QFuture<HttpResponse> future = promise->future();
    auto fail = [promise](const QString &message) {
        promise->setException(AppException(message));
        promise->finish();
    };
    if (!manager) {
        fail(QStringLiteral("Klien HTTP tidak tersedia (belum terhubung atau sudah ditutup)"));
        return future;
    }
    QPointer<QNetworkAccessManager> guard(manager);
    const QPointer<QObject> owner(abortWith);
    const bool owned = abortWith != nullptr;
    request.setTransferTimeout(timeoutMs);
    QMetaObject::invokeMethod(manager, [guard, owner, owned, request, verb, body, timeoutMs, maxBodyBytes, wholeCallMs, spillPastBytes,
                                        connectMs, promise, fail] {
        if (!guard) return fail(QStringLiteral("Klien HTTP sudah ditutup"));
        if (owned && !owner) return fail(QStringLiteral("Klien HTTP sudah ditutup"));
        QNetworkReply *reply = body             ? guard->sendCustomRequest(request, verb, *body)
                               : verb == "HEAD" ? guard->head(request)
                                                : guard->sendCustomRequest(request, verb);
        if (owner) QObject::connect(owner, &QObject::destroyed, reply, &QNetworkReply::abort);
        // Read as it arrives: the reply's own buffer stays small, and a large body goes to a file.
        auto spill = std::make_shared<Spill>();
        // The network thread waits while this much is unread, so a fast server never piles up
        // the whole body in the reply's buffer.
        if (spillPastBytes > 0) reply->setReadBufferSize(std::min<qint64>(spillPastBytes, 1 << 20));
        if (spillPastBytes > 0)
            QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, spill, spillPastBytes] { spill->take(reply, spillPastBytes); });
        auto tooBig = std::make_shared<bool>(false);
        if (maxBodyBytes > 0)
            QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooBig, maxBodyBytes](qint64 got, qint64 total) {
                if (*tooBig || (got <= maxBodyBytes && total <= maxBodyBytes)) return;
                *tooBig = true;
                reply->abort();
            });
        // The inactivity limit alone lets an answer that trickles in run for ever.
        auto timedOut = std::make_shared<bool>(false);
        if (wholeCallMs > 0) {
            auto *deadline = new QTimer(reply);
            deadline->setSingleShot(true);
            deadline->setTimerType(Qt::PreciseTimer);
            QObject::connect(deadline, &QTimer::timeout, reply, [reply, timedOut] {
                *timedOut = true;
                reply->abort();
            });
            deadline->start(wholeCallMs);
        }
        // The inactivity limit also covers the connect; a shorter one ends a peer that never accepts.
        auto connectTimedOut = std::make_shared<bool>(false);
        if (connectMs > 0) {
            auto *connectDeadline = new QTimer(reply);
            connectDeadline->setSingleShot(true);
            QObject::connect(connectDeadline, &QTimer::timeout, reply, [reply, connectTimedOut] {
                *connectTimedOut = true;
                reply->abort();
            });
            QObject::connect(reply, &QNetworkReply::requestSent, connectDeadline, &QTimer::stop);
            QObject::connect(reply, &QNetworkReply::encrypted, connectDeadline, &QTimer::stop);
            QObject::connect(reply, &QNetworkReply::uploadProgress, connectDeadline, [connectDeadline](qint64 sent, qint64) {
                if (sent > 0) connectDeadline->stop();
            });
            connectDeadline->start(connectMs);
        }
        QObject::connect(reply, &QNetworkReply::finished, reply,
                         [reply, promise, fail, timeoutMs, wholeCallMs, request, tooBig, timedOut, maxBodyBytes, spill, spillPastBytes,
                          connectMs, connectTimedOut] {
            reply->deleteLater();
            if (spillPastBytes > 0) spill->take(reply, spillPastBytes);
            if (!spill->failure.isEmpty()) return fail(spill->failure);
            if (*tooBig)
                return fail(QStringLiteral("Jawaban terlalu besar: lebih dari %1").arg(sizeText(maxBodyBytes)));
            if (*timedOut) return fail(timeoutText(wholeCallMs, request.url().host()));
            if (*connectTimedOut) return fail(timeoutText(connectMs, request.url().host()));
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // A connection closed, timed out or aborted after the status line cut the body off;
            // a refused redirect, by contrast, leaves the redirect itself as the answer.
            const auto error = reply->error();
            const bool cut = error == QNetworkReply::RemoteHostClosedError || error == QNetworkReply::TimeoutError ||
                             error == QNetworkReply::OperationCanceledError;
            if (!status.isValid() || cut) {
                if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
                    return fail(timeoutText(timeoutMs, request.url().host()));
                return fail(reply->errorString());
            }
            HttpResponse answer;
            answer.status = status.toInt();
            if (spillPastBytes > 0) {
                answer.body = std::move(spill->head);
                answer.bodyFile = spill->file;
                answer.bodySize = spill->size;
                if (answer.bodyFile) {
                    answer.bodyFile->flush();
                    answer.bodyFile->seek(0);
                }
            } else {
                answer.body = reply->readAll();
                answer.bodySize = answer.body.size();
            }
            answer.contentType = reply->rawHeader("Content-Type");
            answer.headers = reply->rawHeaderPairs();
            promise->addResult(std::move(answer));
            promise->finish();
        });
    });
    return future;
}
