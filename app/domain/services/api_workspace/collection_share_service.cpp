#include "domain/services/api_workspace/collection_share_service.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QUrl>
#include <memory>
#include <zlib.h>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/models/api_time.h"
#include "domain/services/db/http_call.h"
#include "platform/preferences.h"

namespace {
const QString kAllFailed = QStringLiteral("Semua layanan upload tidak tersedia. Coba lagi nanti.");
const QString kNotShare = QStringLiteral("Bukan format Wrenfold Share yang valid");

QNetworkAccessManager *shareHttp() {
    static auto *manager = new QNetworkAccessManager; // made on the UI thread at first use, kept for the run
    return manager;
}

QString trimmedBase(const QString &base) {
    QString b = base.trimmed();
    while (b.endsWith(QLatin1Char('/'))) b.chop(1);
    return b;
}

bool isCredentialHeader(const QString &name) {
    const QString n = name.trimmed().toLower();
    return n == QLatin1String("authorization") || n == QLatin1String("proxy-authorization") || n == QLatin1String("cookie") ||
           n.contains(QLatin1String("key")) || n.contains(QLatin1String("token")) || n.contains(QLatin1String("secret"));
}

// Blanks a value; counts it when it held something.
int blank(Json &value) {
    const bool had = !(value.is_string() && value.get<std::string>().empty()) && !value.is_null();
    value = "";
    return had ? 1 : 0;
}

int stripHeaderText(Json &request) {
    auto it = request.find("headers");
    if (it == request.end() || !it->is_string()) return 0;
    auto headers = json::parse(QString::fromStdString(it->get<std::string>()));
    if (!headers) return 0;
    int removed = 0;
    if (headers->is_array()) {
        for (Json &row : *headers) {
            if (!row.is_object() || !row.contains("key") || !row["key"].is_string() || !row.contains("value")) continue;
            if (isCredentialHeader(QString::fromStdString(row["key"].get<std::string>()))) removed += blank(row["value"]);
        }
    } else if (headers->is_object()) {
        for (auto &[name, value] : headers->items())
            if (isCredentialHeader(QString::fromStdString(name))) removed += blank(value);
    }
    if (removed > 0) *it = json::dump(*headers);
    return removed;
}

int stripPostmanAuth(Json &request) {
    auto it = request.find("body");
    if (it == request.end() || !it->is_string()) return 0;
    auto body = json::parse(QString::fromStdString(it->get<std::string>()));
    if (!body || !body->is_object()) return 0;
    auto auth = body->find("_postman_auth");
    if (auth == body->end() || !auth->is_object()) return 0;
    int removed = 0;
    for (auto &[name, params] : auth->items()) {
        if (name == "type") continue;
        if (params.is_array()) {
            // Postman v2.1: [{"key": "token", "value": "…", "type": "string"}, …]
            for (Json &p : params)
                if (p.is_object() && p.contains("value")) removed += blank(p["value"]);
        } else if (params.is_object()) {
            // v2.0: {"token": "…"}
            for (auto &member : params.items()) removed += blank(member.value());
        } else if (!params.is_null()) {
            removed += blank(params);
        }
    }
    if (removed > 0) *it = json::dump(*body);
    return removed;
}

[[noreturn]] void damaged(const QString &step) { throw AppException(QStringLiteral("Data share rusak: ") + step); }

// One upload attempt: the share URL, or a failure of any kind.
using Attempt = std::function<QFuture<QString>()>;

QFuture<QString> attemptFileDrop(const QString &base, const QByteArray &text, int timeoutMs) {
    QNetworkRequest request(QUrl(trimmedBase(base) + QStringLiteral("/wrenfold_collection.txt")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain; charset=utf-8"));
    return HttpCall::send(shareHttp(), request, "PUT", text, timeoutMs, CollectionShareService::kMaxBytes)
        .then([](const HttpResponse &r) {
            const QString url = QString::fromUtf8(r.body).trimmed();
            if (r.status != 200 || url.isEmpty()) throw AppException(QStringLiteral("file drop %1").arg(r.status));
            return url;
        });
}

QFuture<QString> attemptPasteJson(const QString &base, const QByteArray &text, int timeoutMs) {
    const QString root = trimmedBase(base);
    QNetworkRequest request(QUrl(root + QStringLiteral("/documents")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain"));
    return HttpCall::send(shareHttp(), request, "POST", text, timeoutMs, CollectionShareService::kMaxBytes)
        .then([root](const HttpResponse &r) {
            const auto answer = json::parse(QString::fromUtf8(r.body));
            if (r.status != 200 || !answer || !answer->is_object() || !answer->contains("key") || !(*answer)["key"].is_string())
                throw AppException(QStringLiteral("paste %1").arg(r.status));
            return root + QStringLiteral("/raw/") + QString::fromStdString((*answer)["key"].get<std::string>());
        });
}

QFuture<QString> attemptPasteForm(const QString &base, const QByteArray &text, int timeoutMs) {
    QNetworkRequest request(QUrl(trimmedBase(base) + QStringLiteral("/api/v2/")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    const QByteArray form = "content=" + QUrl::toPercentEncoding(QString::fromUtf8(text)) + "&syntax=text&expiry_days=365";
    return HttpCall::send(shareHttp(), request, "POST", form, timeoutMs, CollectionShareService::kMaxBytes)
        .then([](const HttpResponse &r) {
            const QString url = QString::fromUtf8(r.body).trimmed();
            if (r.status != 201 || url.isEmpty()) throw AppException(QStringLiteral("form paste %1").arg(r.status));
            return url + QStringLiteral(".txt");
        });
}

// Runs attempt `index`; the first one that gives a URL settles the promise, the others move on.
void tryFrom(std::shared_ptr<QList<Attempt>> attempts, int index, std::shared_ptr<QPromise<QString>> promise) {
    if (index >= attempts->size()) {
        promise->setException(AppException(kAllFailed));
        promise->finish();
        return;
    }
    QFuture<QString> attempt;
    try {
        attempt = (*attempts)[index]();
    } catch (...) {
        tryFrom(attempts, index + 1, promise);
        return;
    }
    async::ended(attempt).then([attempts, index, promise, attempt] {
        if (attempt.resultCount() == 0) return tryFrom(attempts, index + 1, promise);
        promise->addResult(QFuture<QString>(attempt).result());
        promise->finish();
    });
}
} // namespace

const QString CollectionShareService::kHeader = QStringLiteral("WRENFOLD_SHARE_V1");

CollectionShareService::Endpoints CollectionShareService::Endpoints::fromSettings() {
    auto &prefs = Preferences::instance();
    Endpoints e;
    e.fileDrop = prefs.getString(QStringLiteral("api_share_filedrop_url"), QStringLiteral("https://transfer.sh"));
    e.pasteJson = prefs.getString(QStringLiteral("api_share_paste_url"), QStringLiteral("https://hastebin.com"));
    e.pasteForm = prefs.getString(QStringLiteral("api_share_form_paste_url"), QStringLiteral("https://dpaste.com"));
    return e;
}

int CollectionShareService::stripCredentials(Json &request) {
    if (!request.is_object()) return 0;
    return stripHeaderText(request) + stripPostmanAuth(request);
}

Json CollectionShareService::buildBundle(const Json &collection, const QList<Json> &folders, const QList<Json> &requests,
                                         int *credentialsRemoved) {
    Json folderArray = Json::array();
    for (const Json &f : folders) folderArray.push_back(f);
    Json requestArray = Json::array();
    int removed = 0;
    for (Json r : requests) {
        removed += stripCredentials(r);
        requestArray.push_back(std::move(r));
    }
    if (credentialsRemoved) *credentialsRemoved = removed;
    Json bundle = Json::object();
    bundle["version"] = 1;
    bundle["source"] = "Wrenfold";
    bundle["exportedAt"] = ApiTime::now().toIso();
    bundle["collection"] = collection;
    bundle["folders"] = std::move(folderArray);
    bundle["requests"] = std::move(requestArray);
    return bundle;
}

QByteArray CollectionShareService::gzip(const QByteArray &data) {
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw AppException(QStringLiteral("gzip tidak tersedia"));
    QByteArray out;
    out.resize(qsizetype(deflateBound(&zs, uLong(data.size()))));
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(qsizetype(zs.total_out));
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw AppException(QStringLiteral("gzip gagal"));
    return out;
}

std::optional<QByteArray> CollectionShareService::gunzip(const QByteArray &data, qint64 maxBytes, bool *tooBig) {
    if (tooBig) *tooBig = false;
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 16) != Z_OK) return std::nullopt;
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    QByteArray out;
    char chunk[64 * 1024];
    bool ended = false;
    for (;;) {
        zs.next_out = reinterpret_cast<Bytef *>(chunk);
        zs.avail_out = sizeof chunk;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(sizeof chunk - zs.avail_out);
        if (out.size() + produced > maxBytes) {
            if (tooBig) *tooBig = true;
            inflateEnd(&zs);
            return std::nullopt;
        }
        out.append(chunk, produced);
        if (rc == Z_STREAM_END) {
            ended = true;
            if (zs.avail_in == 0) break;
            inflateReset(&zs); // another gzip member follows
            continue;
        }
        if (rc != Z_OK || (zs.avail_in == 0 && produced == 0 && zs.avail_out != 0)) break;
    }
    const bool whole = ended && zs.avail_in == 0;
    inflateEnd(&zs);
    if (!whole) return std::nullopt;
    return out;
}

QString CollectionShareService::encodeBundle(const Json &bundle) {
    const QByteArray packed = gzip(QByteArray::fromStdString(bundle.dump()));
    return QString::fromLatin1(packed.toBase64(QByteArray::Base64UrlEncoding));
}

Json CollectionShareService::decodeBundle(const QString &payload) {
    // Base64 is 4/3 of the bytes; anything longer cannot hold an acceptable gzip stream.
    if (payload.size() > kMaxBytes / 3 * 4 + 4)
        throw AppException(QStringLiteral("Data share terlalu besar: lebih dari ") + HttpCall::sizeText(kMaxBytes));
    const auto raw = QByteArray::fromBase64Encoding(payload.toLatin1(),
                                                    QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!raw) damaged(QStringLiteral("bukan base64url yang valid"));
    bool tooBig = false;
    const auto inflated = gunzip(*raw, kMaxBytes, &tooBig);
    if (tooBig)
        throw AppException(
            QStringLiteral("Data share terlalu besar: lebih dari %1 setelah dibuka").arg(HttpCall::sizeText(kMaxBytes)));
    if (!inflated) damaged(QStringLiteral("bukan data gzip yang valid"));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(*inflated);
    if (utf8.hasError()) damaged(QStringLiteral("bukan teks UTF-8"));
    Json doc;
    try {
        doc = Json::parse(inflated->constData(), inflated->constData() + inflated->size());
    } catch (const Json::exception &) {
        damaged(QStringLiteral("bukan JSON yang valid"));
    }
    if (!doc.is_object()) damaged(QStringLiteral("isinya bukan objek JSON"));
    return doc;
}

QFuture<QString> CollectionShareService::uploadToPublicPaste(const QString &payload, const Endpoints &endpoints) {
    const QByteArray text = shareText(payload).toUtf8();
    auto attempts = std::make_shared<QList<Attempt>>(QList<Attempt>{
        [endpoints, text] { return attemptFileDrop(endpoints.fileDrop, text, endpoints.timeoutMs); },
        [endpoints, text] { return attemptPasteJson(endpoints.pasteJson, text, endpoints.timeoutMs); },
        [endpoints, text] { return attemptPasteForm(endpoints.pasteForm, text, endpoints.timeoutMs); },
    });
    auto promise = async::startedPromise<QString>();
    tryFrom(attempts, 0, promise);
    return promise->future();
}

QFuture<QString> CollectionShareService::fetchFromUrl(const QString &url, int timeoutMs) {
    const QUrl target(url.trimmed());
    if (!target.isValid() || (target.scheme() != QLatin1String("http") && target.scheme() != QLatin1String("https")))
        return async::failed<QString>(QStringLiteral("URL harus diawali http:// atau https://"));
    return HttpCall::send(shareHttp(), QNetworkRequest(target), "GET", std::nullopt, timeoutMs, kMaxBytes)
        .then([](const HttpResponse &r) {
            if (r.status != 200) throw AppException(QStringLiteral("Gagal mengambil data (%1)").arg(r.status));
            const QString body = QString::fromUtf8(r.body).trimmed();
            const QString head = kHeader + QLatin1Char('\n');
            if (!body.startsWith(head)) throw AppException(kNotShare);
            return body.mid(head.size()).trimmed();
        });
}
