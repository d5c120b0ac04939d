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

QFuture<HttpResponse> HttpCall::send(QNetworkAccessManager *manager, QNetworkRequest request, const QByteArray &verb,
                                     const std::optional<QByteArray> &body, int timeoutMs) {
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
    QMetaObject::invokeMethod(manager, [guard, request, verb, body, timeoutMs, promise, fail] {
        if (!guard) return fail(QStringLiteral("Klien HTTP sudah ditutup"));
        QNetworkReply *reply = body ? guard->sendCustomRequest(request, verb, *body) : guard->sendCustomRequest(request, verb);
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, promise, fail, timeoutMs, request] {
            reply->deleteLater();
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
