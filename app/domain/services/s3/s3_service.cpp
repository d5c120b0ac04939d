#include "domain/services/s3/s3_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QSaveFile>
#include <QTimer>
#include <memory>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "platform/preferences.h"

namespace {

constexpr qint64 kChunk = 256 * 1024;
constexpr qint64 kReadBuffer = 1024 * 1024;
constexpr int kErrorBodyLimit = 64 * 1024;
const char *kS3Namespace = "http://s3.amazonaws.com/doc/2006-03-01/";

// The file as a sequential stream for the request body: it asks the cancellation query before
// each chunk and reports the bytes handed over.
class S3UploadDevice : public QIODevice {
public:
    S3UploadDevice(const QString &path, S3Client::CancelQuery cancelled, S3Client::Progress progress, QObject *parent)
        : QIODevice(parent), m_file(path), m_cancelled(std::move(cancelled)), m_progress(std::move(progress)) {}
    bool start() {
        if (!m_file.open(QIODevice::ReadOnly)) return false;
        m_length = m_file.size();
        return open(QIODevice::ReadOnly);
    }
    qint64 length() const { return m_length; }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_length - m_sent + QIODevice::bytesAvailable(); }
    bool wasCancelled() const { return m_wasCancelled; }
    std::function<void()> onCancel;

protected:
    qint64 readData(char *data, qint64 max) override {
        if (m_wasCancelled) return -1;
        if (m_sent >= m_length) return -1;
        if (m_cancelled && m_cancelled()) {
            m_wasCancelled = true;
            if (onCancel) QTimer::singleShot(0, this, onCancel);
            return -1;
        }
        const qint64 n = m_file.read(data, qMin(max, kChunk));
        if (n <= 0) return -1;
        m_sent += n;
        if (m_progress) m_progress(m_sent, m_length);
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QFile m_file;
    S3Client::CancelQuery m_cancelled;
    S3Client::Progress m_progress;
    qint64 m_length = 0;
    qint64 m_sent = 0;
    bool m_wasCancelled = false;
};

const QHash<QString, QString> &contentTypes() {
    static const QHash<QString, QString> table = {
        {"txt", "text/plain"},
        {"md", "text/markdown"},
        {"csv", "text/csv"},
        {"html", "text/html"},
        {"htm", "text/html"},
        {"css", "text/css"},
        {"js", "application/javascript"},
        {"mjs", "application/javascript"},
        {"json", "application/json"},
        {"xml", "application/xml"},
        {"yml", "application/yaml"},
        {"yaml", "application/yaml"},
        {"pdf", "application/pdf"},
        {"zip", "application/zip"},
        {"gz", "application/gzip"},
        {"tar", "application/x-tar"},
        {"sql", "application/sql"},
        {"sh", "application/x-sh"},
        {"png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},
        {"webp", "image/webp"},
        {"svg", "image/svg+xml"},
        {"ico", "image/x-icon"},
        {"avif", "image/avif"},
        {"mp4", "video/mp4"},
        {"webm", "video/webm"},
        {"mov", "video/quicktime"},
        {"mp3", "audio/mpeg"},
        {"wav", "audio/wav"},
        {"ogg", "audio/ogg"},
        {"woff", "font/woff"},
        {"woff2", "font/woff2"},
        {"ttf", "font/ttf"},
    };
    return table;
}

template <typename T> T endedValue(const QFuture<T> &future) {
    QFuture<T>(future).waitForFinished(); // rethrows a failure
    if constexpr (!std::is_void_v<T>) {
        if (future.resultCount() > 0) return future.result();
        throw AppException(QStringLiteral("cancelled"));
    }
}

// A future that failed with `error` (the endpoint's format error, before any request).
template <typename T> QFuture<T> failedWith(std::exception_ptr error) {
    QPromise<T> promise;
    promise.start();
    promise.setException(error);
    promise.finish();
    return promise.future();
}

bool sameOrigin(const QUrl &a, const QUrl &b) {
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

} // namespace

struct S3DownloadJob {
    QString key;
    QString localPath;
    QString host;
    S3Client::CancelQuery cancelled;
    S3Client::Progress progress;
    std::shared_ptr<QPromise<void>> promise;
    std::unique_ptr<QSaveFile> file;
    QUrl origin;
    SigV4Headers signedHeaders;
    int hops = 0;
    qint64 received = 0;
    bool done = false;
};

S3Client::S3Client(S3Profile profile, QObject *parent)
    : QObject(parent), m_profile(std::move(profile)), m_nam(new QNetworkAccessManager(this)) {
    _now = [] { return QDateTime::currentDateTimeUtc(); };
}

S3Client::~S3Client() = default;

int S3Client::transferTimeoutMs() const {
    if (transferTimeoutMsForTesting > 0) return transferTimeoutMsForTesting;
    return Preferences::instance().getInt(QString::fromLatin1(kTransferTimeoutKey), kDefaultTransferTimeoutS) * 1000;
}

S3Client::Target S3Client::_target(const QString &bucket) const {
    const QUrl uri = m_profile.endpointUri();
    const int defaultPort = uri.scheme() == QLatin1String("http") ? 80 : uri.scheme() == QLatin1String("https") ? 443 : -1;
    QString host = uri.host();
    if (uri.port() != -1 && uri.port() != defaultPort) host += QLatin1Char(':') + QString::number(uri.port());
    QString base = uri.path();
    if (base.endsWith(QLatin1Char('/'))) base.chop(1);
    if (bucket.isEmpty()) return {base, host};
    if (m_profile.pathStyle) return {base + QLatin1Char('/') + bucket, host};
    return {base, bucket + QLatin1Char('.') + host};
}

std::optional<S3Client::Target> S3Client::targetOrError(const QString &bucket, std::exception_ptr &error) const {
    try {
        return _target(bucket);
    } catch (...) {
        error = std::current_exception();
        return std::nullopt;
    }
}

QString S3Client::_scheme() const { return m_profile.endpointUri().scheme(); }

QUrl S3Client::_uri(const QString &host, const QString &path, const SigV4Query &query) const {
    QString text = _scheme() + QStringLiteral("://") + host + SigV4::canonicalPath(path);
    const QString q = SigV4::canonicalQuery(query);
    if (!q.isEmpty()) text += QLatin1Char('?') + q;
    return QUrl(text, QUrl::StrictMode);
}

SigV4Headers S3Client::_signed(const QString &host, const QString &method, const QString &path,
                               const QString &payloadHash, const SigV4Query &query, const SigV4Headers &extra) const {
    SigV4Headers headers{{QStringLiteral("host"), host}};
    headers << extra;
    QString region = m_profile.region.trimmed();
    if (region.isEmpty()) region = QStringLiteral("us-east-1");
    return SigV4::sign(m_profile.accessKeyId, m_profile.secretAccessKey, region, method, path, query, headers,
                       payloadHash, _now())
        .headers;
}

QNetworkRequest S3Client::request(const QString &host, const QString &path, const SigV4Query &query,
                                  const SigV4Headers &signedHeaders) const {
    QUrl url = _uri(host, path, query);
    if (!connectToForTesting.isEmpty()) {
        const int colon = connectToForTesting.lastIndexOf(QLatin1Char(':'));
        url.setHost(connectToForTesting.left(colon));
        url.setPort(connectToForTesting.mid(colon + 1).toInt());
    }
    QNetworkRequest req(url);
    for (const auto &[name, value] : signedHeaders)
        if (name != QLatin1String("host")) req.setRawHeader(name.toUtf8(), value.toUtf8());
    // Qt keeps a Host header the request sets: the seam sends the addressed host.
    if (!connectToForTesting.isEmpty()) req.setRawHeader("Host", host.toUtf8());
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    req.setTransferTimeout(transferTimeoutMs());
    return req;
}

void S3Client::watchConnect(QNetworkReply *reply) {
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [reply] {
        reply->setProperty("wfConnectTimedOut", true);
        reply->abort();
    });
    connect(reply, &QNetworkReply::requestSent, timer, &QTimer::stop);
    connect(reply, &QNetworkReply::metaDataChanged, timer, &QTimer::stop);
    timer->start(connectTimeoutMs);
}

bool S3Client::isNetworkError(QNetworkReply *reply) const {
    if (reply->property("wfConnectTimedOut").toBool()) return true;
    // Our own aborts (close, cancel, a failed download step) are not the network's fault.
    if (reply->property("wfAborted").toBool() || reply->property("wfCancelled").toBool() ||
        reply->property("wfClosed").toBool())
        return false;
    // Qt numbers connection, TLS and proxy failures below 200, HTTP answers above; a transfer
    // time-out ends as OperationCanceledError, also after the headers came; a close after a
    // complete answer is no failure.
    const int e = reply->error();
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return e == QNetworkReply::OperationCanceledError || e == QNetworkReply::TimeoutError;
    return e > 0 && e < 200;
}

S3Exception S3Client::networkError(QNetworkReply *reply, const QString &host) const {
    if (reply->property("wfConnectTimedOut").toBool())
        return S3Exception(0, QStringLiteral("Network"), QStringLiteral("Tidak bisa menghubungi ") + host + QLatin1Char('.'),
                           AppStrings::of(QStringLiteral("os_connect_timed_out")));
    if (reply->error() == QNetworkReply::SslHandshakeFailedError)
        return S3Exception(0, QStringLiteral("TLS"), QStringLiteral("Sambungan TLS ditolak ") + host + QLatin1Char('.'),
                           reply->errorString());
    const QString hint = reply->error() == QNetworkReply::OperationCanceledError
                             ? AppStrings::of(QStringLiteral("os_transfer_stalled"))
                             : reply->errorString();
    return S3Exception(0, QStringLiteral("Network"), QStringLiteral("Tidak bisa menghubungi ") + host + QLatin1Char('.'), hint);
}

S3Client::Answer S3Client::answerOf(QNetworkReply *reply, QByteArray body) {
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    for (const auto &[name, value] : reply->rawHeaderPairs())
        a.headers.insert(QString::fromLatin1(name).toLower(), QString::fromUtf8(value));
    a.body = std::move(body);
    return a;
}

void S3Client::_throwIfError(const Answer &answer) const {
    if (auto e = S3Answers::errorOf(answer.status, answer.reason, answer.body, answer.headers, m_profile.pathStyle)) throw *e;
}

QFuture<S3Client::Answer> S3Client::_send(const QString &method, const QString &bucket, const QString &key,
                                          const SigV4Query &query, const SigV4Headers &headers,
                                          const std::optional<QByteArray> &body) {
    ++requestsStarted;
    std::exception_ptr error;
    const auto target = targetOrError(bucket, error);
    if (!target) return failedWith<Answer>(error);
    const Target &t = *target;
    QString path = key.isEmpty() ? t.basePath : t.basePath + QLatin1Char('/') + key;
    if (path.isEmpty()) path = QStringLiteral("/");
    const QString hash = body ? SigV4::bytesSha256Hex(*body) : QString::fromLatin1(SigV4::kEmptySha256);
    const SigV4Headers signedHeaders = _signed(t.host, method, path, hash, query, headers);
    const QNetworkRequest req = request(t.host, path, query, signedHeaders);
    QNetworkReply *reply = m_nam->sendCustomRequest(req, method.toLatin1(), body.value_or(QByteArray()));
    watchConnect(reply);
    auto promise = async::startedPromise<Answer>();
    connect(reply, &QNetworkReply::finished, this, [this, reply, promise, host = t.host] {
        reply->deleteLater();
        try {
            if (isNetworkError(reply)) throw networkError(reply, host);
            if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
                throw AppException(reply->errorString());
            Answer a = answerOf(reply, reply->readAll());
            _throwIfError(a);
            promise->addResult(std::move(a));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return promise->future();
}

QFuture<QList<S3Bucket>> S3Client::listBuckets() {
    return _send(QStringLiteral("GET")).then(this, [](const Answer &a) { return S3Answers::readBuckets(a.body); });
}

QFuture<void> S3Client::createBucket(const QString &bucket) {
    const QString region = m_profile.region.trimmed();
    std::optional<QByteArray> body;
    if (!region.isEmpty() && region != QLatin1String("us-east-1") && m_profile.provider != S3Provider::r2)
        body = (QStringLiteral("<CreateBucketConfiguration xmlns=\"") + QLatin1String(kS3Namespace) +
                QStringLiteral("\"><LocationConstraint>") + region.toHtmlEscaped() +
                QStringLiteral("</LocationConstraint></CreateBucketConfiguration>"))
                   .toUtf8();
    return _send(QStringLiteral("PUT"), bucket, {}, {}, {}, body).then(this, [](const Answer &) {});
}

QFuture<S3Listing> S3Client::list(const QString &bucket, const QString &prefix,
                                  const std::optional<QString> &continuationToken, int maxKeys, bool recursive,
                                  bool keepMarkers) {
    SigV4Query query;
    query.insert(QStringLiteral("list-type"), QStringLiteral("2"));
    query.insert(QStringLiteral("max-keys"), QString::number(maxKeys));
    if (!prefix.isEmpty()) query.insert(QStringLiteral("prefix"), prefix);
    if (!recursive) query.insert(QStringLiteral("delimiter"), QStringLiteral("/"));
    if (continuationToken) query.insert(QStringLiteral("continuation-token"), *continuationToken);
    return _send(QStringLiteral("GET"), bucket, {}, query).then(this, [prefix, keepMarkers](const Answer &a) {
        return S3Answers::readListing(a.body, prefix, keepMarkers);
    });
}

void S3Client::listPages(const QString &bucket, const QString &prefix, bool keepMarkers, std::optional<QString> token,
                         std::shared_ptr<QList<S3Entry>> entries, std::shared_ptr<QPromise<QList<S3Entry>>> promise) {
    const QFuture<S3Listing> page = list(bucket, prefix, token, 1000, true, keepMarkers);
    async::ended(page).then(this, [this, page, bucket, prefix, keepMarkers, entries, promise] {
        try {
            const S3Listing listing = endedValue(page);
            *entries << listing.entries;
            if (listing.nextToken) {
                listPages(bucket, prefix, keepMarkers, listing.nextToken, entries, promise);
                return;
            }
            promise->addResult(*entries);
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
}

QFuture<QList<S3Entry>> S3Client::listAll(const QString &bucket, const QString &prefix, bool keepMarkers) {
    auto promise = async::startedPromise<QList<S3Entry>>();
    listPages(bucket, prefix, keepMarkers, std::nullopt, std::make_shared<QList<S3Entry>>(), promise);
    return promise->future();
}

QFuture<S3Answers::Headers> S3Client::head(const QString &bucket, const QString &key) {
    return _send(QStringLiteral("HEAD"), bucket, key).then(this, [](const Answer &a) { return a.headers; });
}

QFuture<void> S3Client::putBytes(const QString &bucket, const QString &key) {
    return _send(QStringLiteral("PUT"), bucket, key, {}, {{QStringLiteral("content-type"), QStringLiteral("application/x-directory")}},
                 QByteArray())
        .then(this, [](const Answer &) {});
}

QFuture<void> S3Client::createFolder(const QString &bucket, const QString &folderKey) {
    return putBytes(bucket, folderKey.endsWith(QLatin1Char('/')) ? folderKey : folderKey + QLatin1Char('/'));
}

QFuture<void> S3Client::copy(const QString &bucket, const QString &sourceKey, const QString &targetKey) {
    const QString source = SigV4::uriEncode(QLatin1Char('/') + bucket + QLatin1Char('/') + sourceKey, false);
    return _send(QStringLiteral("PUT"), bucket, targetKey, {}, {{QStringLiteral("x-amz-copy-source"), source}})
        .then(this, [](const Answer &) {});
}

QFuture<void> S3Client::move(const QString &bucket, const QString &sourceKey, const QString &targetKey) {
    auto promise = async::startedPromise();
    const QFuture<void> copied = copy(bucket, sourceKey, targetKey);
    async::ended(copied).then(this, [this, copied, promise, bucket, sourceKey] {
        try {
            endedValue(copied);
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
            return;
        }
        const QFuture<void> deleted = deleteObject(bucket, sourceKey);
        async::ended(deleted).then(this, [deleted, promise] { async::settle(*promise, deleted); });
    });
    return promise->future();
}

QFuture<void> S3Client::deleteObject(const QString &bucket, const QString &key) {
    return _send(QStringLiteral("DELETE"), bucket, key).then(this, [](const Answer &) {});
}

QUrl S3Client::presignedUrl(const QString &bucket, const QString &key, qint64 durationSeconds) const {
    const Target t = _target(bucket);
    const qint64 expiry = qBound<qint64>(1, durationSeconds, kMaxPresignSeconds);
    QString region = m_profile.region.trimmed();
    if (region.isEmpty()) region = QStringLiteral("us-east-1");
    return SigV4::presign(m_profile.accessKeyId, m_profile.secretAccessKey, region, expiry, t.host,
                          t.basePath + QLatin1Char('/') + key, _scheme(), _now());
}

QFuture<QString> S3Client::testConnection() {
    auto promise = async::startedPromise<QString>();
    const QFuture<QList<S3Bucket>> buckets = listBuckets();
    async::ended(buckets).then(this, [this, buckets, promise] {
        try {
            const QList<S3Bucket> list = endedValue(buckets);
            promise->addResult(QString::number(list.size()) + QStringLiteral(" bucket terbaca."));
            promise->finish();
            return;
        } catch (const S3Exception &first) {
            const QString bucket = m_profile.defaultBucket.trimmed();
            if (!bucket.isEmpty()) {
                const QFuture<S3Listing> probe = this->list(bucket, {}, std::nullopt, 1);
                async::ended(probe).then(this, [probe, promise, bucket, code = first.code()] {
                    try {
                        endedValue(probe);
                        promise->addResult(QStringLiteral("Kredensial terkunci ke bucket \"") + bucket +
                                           QStringLiteral("\" (ListBuckets ditolak: ") + code + QStringLiteral(")."));
                    } catch (...) {
                        promise->setException(std::current_exception());
                    }
                    promise->finish();
                });
                return;
            }
            promise->setException(std::current_exception());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return promise->future();
}

QFuture<void> S3Client::upload(const QString &bucket, const QString &key, const QString &localFile,
                               CancelQuery cancelled, Progress progress) {
    ++requestsStarted;
    std::exception_ptr error;
    const auto target = targetOrError(bucket, error);
    if (!target) return failedWith<void>(error);
    const Target &t = *target;
    auto *device = new S3UploadDevice(localFile, std::move(cancelled), std::move(progress), this);
    if (!device->start()) {
        const QString reason = QFileInfo::exists(localFile) ? QStringLiteral("cannot be read") : QStringLiteral("does not exist");
        device->deleteLater();
        return async::failed(localFile + QStringLiteral(": ") + reason);
    }
    const QString path = t.basePath + QLatin1Char('/') + key;
    const SigV4Headers signedHeaders =
        _signed(t.host, QStringLiteral("PUT"), path, QString::fromLatin1(SigV4::kUnsignedPayload), {},
                {{QStringLiteral("content-type"), guessContentType(key)},
                 {QStringLiteral("content-length"), QString::number(device->length())}});
    QNetworkRequest req = request(t.host, path, {}, signedHeaders);
    req.setHeader(QNetworkRequest::ContentLengthHeader, device->length());
    req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    QNetworkReply *reply = m_nam->put(req, device);
    device->setParent(reply);
    device->onCancel = [reply] {
        reply->setProperty("wfCancelled", true);
        reply->abort();
    };
    watchConnect(reply);
    auto promise = async::startedPromise();
    connect(reply, &QNetworkReply::finished, this, [this, reply, promise] {
        reply->deleteLater();
        try {
            // Not mapped: the HTTP client's own failure reaches the caller.
            if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() || reply->property("wfCancelled").toBool()) {
                if (reply->property("wfConnectTimedOut").toBool()) throw networkError(reply, reply->request().url().host());
                throw AppException(reply->errorString());
            }
            _throwIfError(answerOf(reply, reply->readAll()));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return promise->future();
}

QFuture<void> S3Client::download(const QString &bucket, const QString &key, const QString &localPath,
                                 CancelQuery cancelled, Progress progress) {
    ++requestsStarted;
    std::exception_ptr error;
    const auto target = targetOrError(bucket, error);
    if (!target) return failedWith<void>(error);
    const Target &t = *target;
    const QString path = t.basePath + QLatin1Char('/') + key;
    const SigV4Headers signedHeaders =
        _signed(t.host, QStringLiteral("GET"), path, QString::fromLatin1(SigV4::kEmptySha256), {});
    auto *job = new S3DownloadJob{key, localPath, t.host, std::move(cancelled), std::move(progress),
                                  async::startedPromise(), nullptr, {}, signedHeaders, 0, 0, false};
    const QFuture<void> result = job->promise->future();
    job->origin = request(t.host, path, {}, signedHeaders).url();
    getHop(job, job->origin, signedHeaders);
    return result;
}

void S3Client::getHop(S3DownloadJob *job, const QUrl &url, const SigV4Headers &headers) {
    QNetworkRequest req = request(job->host, QString(), {}, {});
    req.setUrl(url);
    for (const auto &[name, value] : headers)
        if (name != QLatin1String("host")) req.setRawHeader(name.toUtf8(), value.toUtf8());
    if (!connectToForTesting.isEmpty() && job->hops == 0) req.setRawHeader("Host", job->host.toUtf8());
    req.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply *reply = m_nam->get(req);
    reply->setReadBufferSize(kReadBuffer);
    watchConnect(reply);
    auto errorBody = std::make_shared<QByteArray>();
    auto fail = [job, reply](std::exception_ptr e) {
        if (job->done) return;
        job->done = true;
        if (job->file) job->file->cancelWriting();
        job->file.reset();
        job->promise->setException(e);
        job->promise->finish();
        reply->setProperty("wfAborted", true);
        reply->abort();
    };
    auto status = [reply] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };
    connect(reply, &QNetworkReply::readyRead, this, [job, reply, errorBody, fail, status] {
        if (job->done) return;
        const int s = status();
        if (s < 200 || s > 299) {
            // An error or redirect body: kept small, never written to the file.
            const QByteArray chunk = reply->readAll();
            if (errorBody->size() < kErrorBodyLimit) errorBody->append(chunk.left(kErrorBodyLimit - errorBody->size()));
            return;
        }
        if (!job->file) {
            QDir().mkpath(QFileInfo(job->localPath).absolutePath());
            job->file = std::make_unique<QSaveFile>(job->localPath);
            if (!job->file->open(QIODevice::WriteOnly)) {
                fail(std::make_exception_ptr(AppException(job->localPath + QStringLiteral(": ") + job->file->errorString())));
                return;
            }
        }
        const qint64 total = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        while (reply->bytesAvailable() > 0) {
            if (job->cancelled && job->cancelled()) {
                fail(std::make_exception_ptr(S3Exception(0, QStringLiteral("Cancelled"), QStringLiteral("Unduhan dibatalkan."), {})));
                return;
            }
            const QByteArray chunk = reply->read(kChunk);
            if (job->file->write(chunk) != chunk.size()) {
                fail(std::make_exception_ptr(AppException(job->localPath + QStringLiteral(": ") + job->file->errorString())));
                return;
            }
            job->received += chunk.size();
            if (job->progress) job->progress(job->received, total);
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, job, reply, errorBody, fail, status] {
        reply->deleteLater();
        if (job->done) {
            delete job;
            return;
        }
        const int s = status();
        if (isNetworkError(reply)) {
            fail(std::make_exception_ptr(networkError(reply, job->host)));
            delete job;
            return;
        }
        if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            fail(std::make_exception_ptr(AppException(reply->errorString())));
            delete job;
            return;
        }
        if (s >= 300 && s <= 399 && reply->hasRawHeader("Location")) {
            if (++job->hops > kMaxRedirects) {
                fail(std::make_exception_ptr(AppException(AppStrings::of(QStringLiteral("os_too_many_redirects")))));
                delete job;
                return;
            }
            const QUrl next = reply->url().resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
            // Credentials never travel to another origin.
            const SigV4Headers headers = sameOrigin(next, job->origin) ? job->signedHeaders : SigV4Headers{};
            getHop(job, next, headers);
            return;
        }
        try {
            if (s < 200 || s > 299) {
                errorBody->append(reply->readAll());
                _throwIfError(answerOf(reply, *errorBody));
            }
        } catch (...) {
            fail(std::current_exception());
            delete job;
            return;
        }
        if (!job->file) {
            QDir().mkpath(QFileInfo(job->localPath).absolutePath());
            job->file = std::make_unique<QSaveFile>(job->localPath);
            if (!job->file->open(QIODevice::WriteOnly)) {
                fail(std::make_exception_ptr(AppException(job->localPath + QStringLiteral(": ") + job->file->errorString())));
                delete job;
                return;
            }
        }
        if (!job->file->commit()) {
            const QString why = job->file->errorString();
            job->file.reset();
            fail(std::make_exception_ptr(AppException(job->localPath + QStringLiteral(": ") + why)));
            delete job;
            return;
        }
        job->file.reset();
        job->done = true;
        job->promise->finish();
        delete job;
    });
}

void S3Client::close() {
    for (QNetworkReply *reply : findChildren<QNetworkReply *>()) {
        reply->setProperty("wfClosed", true);
        reply->abort();
    }
    m_nam->clearAccessCache();
    m_nam->clearConnectionCache();
}

QString S3Client::guessContentType(const QString &name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == name.size() - 1) return QStringLiteral("application/octet-stream");
    return contentTypes().value(name.mid(dot + 1).toLower(), QStringLiteral("application/octet-stream"));
}
