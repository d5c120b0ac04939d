#include "domain/services/db/http_call.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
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

QFuture<HttpResponse> HttpCall::send(QNetworkAccessManager *manager, QNetworkRequest request, const QByteArray &verb,
                                     const std::optional<QByteArray> &body, int timeoutMs, qint64 maxBodyBytes) {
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
    request.setTransferTimeout(timeoutMs);
    QMetaObject::invokeMethod(manager, [guard, request, verb, body, timeoutMs, maxBodyBytes, promise, fail] {
        if (!guard) return fail(QStringLiteral("Klien HTTP sudah ditutup"));
        QNetworkReply *reply = body ? guard->sendCustomRequest(request, verb, *body) : guard->sendCustomRequest(request, verb);
        auto tooBig = std::make_shared<bool>(false);
        if (maxBodyBytes > 0)
            QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooBig, maxBodyBytes](qint64 got, qint64 total) {
                if (*tooBig || (got <= maxBodyBytes && total <= maxBodyBytes)) return;
                *tooBig = true;
                reply->abort();
            });
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, promise, fail, timeoutMs, request, tooBig, maxBodyBytes] {
            reply->deleteLater();
            if (*tooBig)
                return fail(QStringLiteral("Jawaban terlalu besar: lebih dari %1").arg(sizeText(maxBodyBytes)));
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (!status.isValid()) {
                if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
                    return fail(QStringLiteral("Batas waktu %1 habis: tidak ada jawaban dari %2")
                                    .arg(limitText(timeoutMs), request.url().host()));
                return fail(reply->errorString());
            }
            HttpResponse answer;
            answer.status = status.toInt();
            answer.body = reply->readAll();
            answer.contentType = reply->rawHeader("Content-Type");
            promise->addResult(std::move(answer));
            promise->finish();
        });
    });
    return future;
}
