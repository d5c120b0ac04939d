#pragma once
// One HTTP request over a QNetworkAccessManager, as a future. The request is started on the
// manager's own thread whatever thread asks; an HTTP error status is an answer, not a
// failure. Failures: the network error text, or a time-out after timeoutMs without data (or
// after wholeCallMs in all, when given). An answer cut off after its status line (a time-out,
// a closed connection) is a failure too, never a short body.
#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QPair>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QTemporaryFile;

struct HttpResponse {
    int status = 0;
    QByteArray body; // empty when the body went to bodyFile
    // A body past the caller's spill size, in a temporary file removed with the last copy.
    std::shared_ptr<QTemporaryFile> bodyFile;
    qint64 bodySize = 0; // the body's bytes, in memory or in the file
    QByteArray contentType; // empty when the answer has none
    QList<QPair<QByteArray, QByteArray>> headers; // as received (repeated names joined)
};

namespace HttpCall {
// body: nothing sends no body ("HEAD" then goes as a real HEAD, whose answer has no body); a value (also empty) is sent with its length. maxBodyBytes
// above 0: an answer announcing or bringing more fails ("Jawaban terlalu besar …") and is not
// read further. wholeCallMs above 0: the call is aborted that long after it starts, however
// the answer trickles in. abortWith: the call is aborted when that object goes (a caller that
// shares its manager stops its own call so). spillPastBytes above 0: the body is read as it
// arrives, and once it passes that size it goes on into a temporary file (bodyFile) instead of
// memory; a file that cannot be written fails the call with its reason. connectMs above 0:
// the call fails with the time-out text of that limit unless the request has gone out (connect
// and TLS handshake done) within it.
QFuture<HttpResponse> send(QNetworkAccessManager *manager, QNetworkRequest request, const QByteArray &verb,
                           const std::optional<QByteArray> &body, int timeoutMs, qint64 maxBodyBytes = 0,
                           int wholeCallMs = 0, QObject *abortWith = nullptr, qint64 spillPastBytes = 0,
                           int connectMs = 0);
// Gives an object made on this thread the thread's lifetime: parented to the application on
// its thread, else deleted when the thread finishes (per-thread managers that keep connections).
void keepForThread(QObject *object);
// "Batas waktu 10 detik habis: tidak ada jawaban dari <host>".
QString timeoutText(int ms, const QString &host);
// Same scheme, host and port (the scheme's default port when none is given). Credentials
// meant for one origin go to no other.
bool sameOrigin(const QUrl &url, const QUrl &base);
// "10 detik" or "1500 ms".
QString limitText(int ms);
// "50 MB" or "1000 byte".
QString sizeText(qint64 bytes);
} // namespace HttpCall
