#pragma once
// One HTTP request over a QNetworkAccessManager, as a future. The request is started on the
// manager's own thread whatever thread asks; an HTTP error status is an answer, not a
// failure. Failures: the network error text, or a time-out after timeoutMs without data.
#include <QByteArray>
#include <QFuture>
#include <QNetworkRequest>
#include <QString>
#include <optional>

class QNetworkAccessManager;

struct HttpResponse {
    int status = 0;
    QByteArray body;
    QByteArray contentType; // empty when the answer has none
};

namespace HttpCall {
// body: nothing sends no body; a value (also empty) is sent with its length. maxBodyBytes
// above 0: an answer announcing or bringing more fails ("Jawaban terlalu besar …") and is not
// read further.
QFuture<HttpResponse> send(QNetworkAccessManager *manager, QNetworkRequest request, const QByteArray &verb,
                           const std::optional<QByteArray> &body, int timeoutMs, qint64 maxBodyBytes = 0);
// "10 detik" or "1500 ms".
QString limitText(int ms);
// "50 MB" or "1000 byte".
QString sizeText(qint64 bytes);
} // namespace HttpCall
