#pragma once
// S3Client: the S3 REST API for one storage account (S3Profile), signed with SigV4.
//
// - Its own QNetworkAccessManager, TLS verification on, no cookies, HTTP only through it. The
//   profile's endpoint, region, keys and path style are read afresh for every request.
// - Addressing (_target): the endpoint's host, with ":port" only for a port other than the
//   scheme's default; the endpoint's path (one trailing "/" removed) is the base path. Path
//   style puts the bucket as the first path segment, virtual-hosted style in front of the host.
// - Every request but the download runs with redirects off; every signed header but "host" is
//   set on the request. Time-outs: 15 s from the start to the request being sent (connect and
//   TLS handshake), and an inactivity limit on every request (setting kTransferTimeoutKey,
//   120 s by default). Both fail as "Network" with the host in the message.
// - Failures: S3Exception from the answer (see s3_answers.h); a socket failure is
//   S3Exception(0, "Network", "Tidak bisa menghubungi " + host + ".", the error's text), a TLS
//   handshake failure S3Exception(0, "TLS", "Sambungan TLS ditolak " + host + ".", the error's
//   text). No request is retried. No secret, Authorization value or signature reaches a text
//   this client makes.
// - upload streams the file through a sequential device (UNSIGNED-PAYLOAD, declared length,
//   not buffered by Qt); the cancellation query is asked before each chunk and a cancel aborts
//   the request, which fails with the HTTP client's error (no S3Exception).
// - download streams into a QSaveFile beside the target, which replaces the target only after
//   the last chunk; a cancel (S3Exception(0, "Cancelled", "Unduhan dibatalkan.", "")) or a
//   failure discards it and leaves an earlier file as it was. It asks for the bytes as stored
//   (Accept-Encoding: identity) and follows at most 5 redirects itself; a hop to another
//   origin goes without Authorization and the x-amz-* headers.
// - close() aborts every request under way; they fail in the HTTP layer.
#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/s3_profile.h"
#include "domain/services/s3/s3_answers.h"
#include "domain/services/s3/sig_v4.h"

class QNetworkReply;
struct S3DownloadJob;
class QNetworkRequest;

class S3Client : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kTransferTimeoutKey = "s3_transfer_timeout_seconds";
    static constexpr int kConnectTimeoutMs = 15000;
    static constexpr int kDefaultTransferTimeoutS = 120;
    static constexpr int kMaxRedirects = 5;
    static constexpr qint64 kMaxPresignSeconds = 604800;

    using CancelQuery = std::function<bool()>;
    using Progress = std::function<void(qint64 done, qint64 total)>;

    struct Answer {
        int status = 0;
        QString reason;
        S3Answers::Headers headers; // lower-case names
        QByteArray body;
    };
    struct Target {
        QString basePath;
        QString host;
    };

    explicit S3Client(S3Profile profile, QObject *parent = nullptr);
    ~S3Client() override;

    const S3Profile &profile() const { return m_profile; }

    QFuture<QList<S3Bucket>> listBuckets();
    QFuture<void> createBucket(const QString &bucket);
    QFuture<S3Listing> list(const QString &bucket, const QString &prefix = {},
                            const std::optional<QString> &continuationToken = std::nullopt, int maxKeys = 1000,
                            bool recursive = false, bool keepMarkers = false);
    // Every object under `prefix`, page after page; keepMarkers keeps folder markers too.
    QFuture<QList<S3Entry>> listAll(const QString &bucket, const QString &prefix, bool keepMarkers = false);
    QFuture<S3Answers::Headers> head(const QString &bucket, const QString &key);
    QFuture<void> upload(const QString &bucket, const QString &key, const QString &localFile, CancelQuery cancelled,
                         Progress progress);
    QFuture<void> putBytes(const QString &bucket, const QString &key);
    QFuture<void> createFolder(const QString &bucket, const QString &folderKey);
    QFuture<void> download(const QString &bucket, const QString &key, const QString &localPath, CancelQuery cancelled,
                           Progress progress);
    QFuture<void> copy(const QString &bucket, const QString &sourceKey, const QString &targetKey);
    QFuture<void> move(const QString &bucket, const QString &sourceKey, const QString &targetKey);
    // DELETE of one object ("delete" is a C++ keyword).
    QFuture<void> deleteObject(const QString &bucket, const QString &key);
    QUrl presignedUrl(const QString &bucket, const QString &key, qint64 durationSeconds) const;
    QFuture<QString> testConnection();
    void close();

    static QString guessContentType(const QString &name);

    // Members the tests reach.
    Target _target(const QString &bucket) const;
    QString _scheme() const;
    QUrl _uri(const QString &host, const QString &path, const SigV4Query &query) const;
    SigV4Headers _signed(const QString &host, const QString &method, const QString &path, const QString &payloadHash,
                         const SigV4Query &query, const SigV4Headers &extra = {}) const;
    QFuture<Answer> _send(const QString &method, const QString &bucket = {}, const QString &key = {},
                          const SigV4Query &query = {}, const SigV4Headers &headers = {},
                          const std::optional<QByteArray> &body = std::nullopt);
    // Raises the answer's S3Exception, if any.
    void _throwIfError(const Answer &answer) const;

    // The clock (UTC); tests set a fixed one.
    std::function<QDateTime()> _now;
    // Test seam: connect to this "host:port" while the request carries the addressed Host.
    QString connectToForTesting;
    int connectTimeoutMs = kConnectTimeoutMs;
    // Requests started through this client (every kind), for tests that check nothing was sent.
    int requestsStarted = 0;
    // <= 0: the setting's value.
    int transferTimeoutMsForTesting = 0;

private:
    QNetworkRequest request(const QString &host, const QString &path, const SigV4Query &query,
                            const SigV4Headers &signedHeaders) const;
    // _target, or nullopt with the endpoint's format error.
    std::optional<Target> targetOrError(const QString &bucket, std::exception_ptr &error) const;
    // Starts the 15 s limit until the request is sent; marks the reply when it fires.
    void watchConnect(QNetworkReply *reply);
    S3Exception networkError(QNetworkReply *reply, const QString &host) const;
    bool isNetworkError(QNetworkReply *reply) const;
    static Answer answerOf(QNetworkReply *reply, QByteArray body);
    int transferTimeoutMs() const;
    void listPages(const QString &bucket, const QString &prefix, bool keepMarkers, std::optional<QString> token,
                   std::shared_ptr<QList<S3Entry>> entries, std::shared_ptr<QPromise<QList<S3Entry>>> promise);
    void getHop(S3DownloadJob *job, const QUrl &url, const SigV4Headers &headers);

    S3Profile m_profile;
    QNetworkAccessManager *m_nam;
};
