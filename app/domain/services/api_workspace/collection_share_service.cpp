#include "domain/services/api_workspace/collection_share_service.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QRegularExpression>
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

using Replaced = CollectionShareService::Replaced;
using Place = Replaced::Place;

// Collects what one request gives up.
struct Scrub {
    QString request;
    QList<Replaced> *out;
    int count = 0;

    // A lone {{variable}} is a reference, not a secret; an empty value holds nothing.
    static bool holdsSecret(const QString &value) {
        static const QRegularExpression reference(QStringLiteral("^\\s*\\{\\{[^{}]+\\}\\}\\s*$"));
        return !value.trimmed().isEmpty() && !reference.match(value).hasMatch();
    }
    void note(Place place, const QString &key, const QString &variable) {
        ++count;
        if (out) out->append({request, place, key, variable});
    }
    // Replaces a scalar JSON value; true when it held a secret.
    bool json(Json &value, Place place, const QString &key) {
        if (value.is_null() || value.is_object() || value.is_array()) return false;
        const QString shown = value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
        if (!holdsSecret(shown)) return false;
        const QString variable = CollectionShareService::variableFor(key);
        value = (QStringLiteral("{{") + variable + QStringLiteral("}}")).toStdString();
        note(place, key, variable);
        return true;
    }
    // Every scalar under `value` (a secret key's whole object or array).
    bool all(Json &value, Place place, const QString &key) {
        if (!value.is_object() && !value.is_array()) return json(value, place, key);
        bool changed = false;
        for (auto &member : value.items()) {
            const QString name = value.is_object() ? QString::fromStdString(member.key()) : key;
            changed |= all(member.value(), place, name);
        }
        return changed;
    }
    // Raw JSON: secret members anywhere, whole.
    bool walk(Json &value) {
        bool changed = false;
        if (value.is_object()) {
            for (auto &[name, member] : value.items()) {
                const QString key = QString::fromStdString(name);
                changed |= CollectionShareService::isSecretName(key) ? all(member, Place::body, key) : walk(member);
            }
        } else if (value.is_array()) {
            for (Json &element : value) changed |= walk(element);
        }
        return changed;
    }
    // Postman rows [{"key", "value", …}]: the values of secret keys.
    bool rows(Json &list, Place place) {
        if (!list.is_array()) return false;
        bool changed = false;
        for (Json &row : list) {
            if (!row.is_object() || !row.contains("key") || !row["key"].is_string() || !row.contains("value")) continue;
            const QString key = QString::fromStdString(row["key"].get<std::string>());
            if (CollectionShareService::isSecretName(key)) changed |= json(row["value"], place, key);
        }
        return changed;
    }
    // "a=1&b=2" text (a query or a url-encoded body): the values of secret names, the rest as written.
    QString pairs(const QString &text, Place place) {
        QStringList parts = text.split(QLatin1Char('&'));
        for (QString &part : parts) {
            const qsizetype eq = part.indexOf(QLatin1Char('='));
            if (eq < 0) continue;
            const QString key = QUrl::fromPercentEncoding(part.left(eq).toUtf8()).replace(QLatin1Char('+'), QLatin1Char(' '));
            const QString value = QUrl::fromPercentEncoding(part.mid(eq + 1).toUtf8());
            if (!CollectionShareService::isSecretName(key) || !holdsSecret(value)) continue;
            const QString variable = CollectionShareService::variableFor(key);
            part = part.left(eq + 1) + QStringLiteral("{{") + variable + QStringLiteral("}}");
            note(place, key, variable);
        }
        return parts.join(QLatin1Char('&'));
    }
    // The URL text as stored (it may hold {{variables}} anywhere): user and password, query.
    QString url(const QString &text) {
        QString out = text;
        const qsizetype scheme = out.indexOf(QStringLiteral("://"));
        const qsizetype hostStart = scheme < 0 ? 0 : scheme + 3;
        qsizetype hostEnd = out.size();
        for (const QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
            const qsizetype at = out.indexOf(stop, hostStart);
            if (at >= 0) hostEnd = std::min(hostEnd, at);
        }
        const qsizetype at = out.lastIndexOf(QLatin1Char('@'), hostEnd - 1);
        if (scheme >= 0 && at >= hostStart) {
            const QString userInfo = out.mid(hostStart, at - hostStart);
            const qsizetype colon = userInfo.indexOf(QLatin1Char(':'));
            QString user = colon < 0 ? userInfo : userInfo.left(colon);
            QString password = colon < 0 ? QString() : userInfo.mid(colon + 1);
            if (holdsSecret(QUrl::fromPercentEncoding(user.toUtf8()))) {
                user = QStringLiteral("{{url_user}}");
                note(Place::urlUser, QStringLiteral("user"), QStringLiteral("url_user"));
            }
            if (holdsSecret(QUrl::fromPercentEncoding(password.toUtf8()))) {
                password = QStringLiteral("{{url_password}}");
                note(Place::urlPassword, QStringLiteral("password"), QStringLiteral("url_password"));
            }
            const QString rebuilt = colon < 0 ? user : user + QLatin1Char(':') + password;
            out.replace(hostStart, at - hostStart, rebuilt);
        }
        const qsizetype query = out.indexOf(QLatin1Char('?'));
        if (query < 0) return out;
        qsizetype fragment = out.indexOf(QLatin1Char('#'), query);
        if (fragment < 0) fragment = out.size();
        return out.left(query + 1) + pairs(out.mid(query + 1, fragment - query - 1), Place::query) + out.mid(fragment);
    }
};

// A text member of the request map, rewritten when `change` says it changed something.
template <typename Change> void rewrite(Json &request, const char *member, Change change) {
    auto it = request.find(member);
    if (it == request.end() || !it->is_string()) return;
    const QString before = QString::fromStdString(it->get<std::string>());
    const QString after = change(before);
    if (after != before) *it = after.toStdString();
}

// Keeps the look of a JSON text: indented when it had line breaks.
QString dumpLike(const Json &value, const QString &original) {
    return json::dump(value, original.contains(QLatin1Char('\n')) ? 2 : -1);
}

bool formContentType(const QString &headersText) {
    const auto headers = json::parse(headersText);
    if (!headers) return false;
    const auto isForm = [](const Json &name, const Json &value) {
        return name.is_string() && value.is_string() &&
               QString::fromStdString(name.get<std::string>()).trimmed().compare(QLatin1String("content-type"), Qt::CaseInsensitive) == 0 &&
               QString::fromStdString(value.get<std::string>()).contains(QLatin1String("x-www-form-urlencoded"), Qt::CaseInsensitive);
    };
    if (headers->is_array()) {
        for (const Json &row : *headers)
            if (row.is_object() && isForm(row.value("key", Json()), row.value("value", Json()))) return true;
    } else if (headers->is_object()) {
        for (const auto &[name, value] : headers->items())
            if (isForm(Json(name), value)) return true;
    }
    return false;
}

void scrubHeaders(Json &request, Scrub &scrub) {
    rewrite(request, "headers", [&scrub](const QString &text) {
        auto headers = json::parse(text);
        if (!headers) return text;
        bool changed = false;
        if (headers->is_array()) {
            changed = scrub.rows(*headers, Place::header);
        } else if (headers->is_object()) {
            for (auto &[name, value] : headers->items())
                if (CollectionShareService::isSecretName(QString::fromStdString(name)))
                    changed |= scrub.json(value, Place::header, QString::fromStdString(name));
        }
        return changed ? json::dump(*headers) : text;
    });
}

void scrubBody(Json &request, Scrub &scrub, bool formText) {
    rewrite(request, "body", [&scrub, formText](const QString &text) {
        auto body = json::parse(text);
        if (!body) return formText ? scrub.pairs(text, Place::body) : text;
        if (!body->is_object() || !(body->contains("mode") || (body->contains("_postman_auth") && (*body)["_postman_auth"].is_object())))
            return scrub.walk(*body) ? dumpLike(*body, text) : text; // raw JSON as the whole stored body
        bool changed = false;
        if (auto auth = body->find("_postman_auth"); auth != body->end() && auth->is_object()) {
            for (auto &[name, params] : auth->items()) {
                if (name == "type") continue;
                if (params.is_array()) {
                    // v2.1: [{"key": "token", "value": "…", "type": "string"}, …]
                    for (Json &p : params)
                        if (p.is_object() && p.contains("value")) {
                            const auto key = p.find("key");
                            const std::string named = key != p.end() && key->is_string() ? key->get<std::string>() : name;
                            changed |= scrub.all(p["value"], Place::auth, QString::fromStdString(named));
                        }
                } else if (params.is_object()) {
                    // v2.0: {"token": "…"}
                    for (auto &[key, value] : params.items()) changed |= scrub.all(value, Place::auth, QString::fromStdString(key));
                } else {
                    changed |= scrub.json(params, Place::auth, QString::fromStdString(name));
                }
            }
        }
        for (const char *list : {"urlencoded", "formdata"})
            if (auto it = body->find(list); it != body->end()) changed |= scrub.rows(*it, Place::body);
        if (auto raw = body->find("raw"); raw != body->end() && raw->is_string()) {
            const QString rawText = QString::fromStdString(raw->get<std::string>());
            QString after = rawText;
            if (auto inner = json::parse(rawText); inner && (inner->is_object() || inner->is_array())) {
                if (scrub.walk(*inner)) after = dumpLike(*inner, rawText);
            } else if (formText) {
                after = scrub.pairs(rawText, Place::body);
            }
            if (after != rawText) {
                *raw = after.toStdString();
                changed = true;
            }
        }
        return changed ? json::dump(*body) : text;
    });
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

bool CollectionShareService::isSecretName(const QString &key) {
    static const QRegularExpression secret(
        QStringLiteral("token|secret|password|passwd|pwd|key|auth|session|cookie|credential|signature"),
        QRegularExpression::CaseInsensitiveOption);
    return secret.match(key).hasMatch();
}

QString CollectionShareService::variableFor(const QString &key) {
    QString out;
    for (const QChar ch : key.toLower()) {
        const bool plain = (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) || (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'));
        if (plain)
            out += ch;
        else if (!out.endsWith(QLatin1Char('_')))
            out += QLatin1Char('_');
    }
    while (out.startsWith(QLatin1Char('_'))) out.remove(0, 1);
    while (out.endsWith(QLatin1Char('_'))) out.chop(1);
    return out.isEmpty() ? QStringLiteral("secret") : out;
}

int CollectionShareService::stripCredentials(Json &request, QList<Replaced> *replaced) {
    if (!request.is_object()) return 0;
    Scrub scrub{request.contains("name") && request["name"].is_string() ? QString::fromStdString(request["name"].get<std::string>())
                                                                        : QString(),
                replaced};
    const auto headers = request.find("headers");
    const bool formText = headers != request.end() && headers->is_string() &&
                          formContentType(QString::fromStdString(headers->get<std::string>()));
    rewrite(request, "url", [&scrub](const QString &text) { return scrub.url(text); });
    scrubHeaders(request, scrub);
    scrubBody(request, scrub, formText);
    return scrub.count;
}

Json CollectionShareService::buildBundle(const Json &collection, const QList<Json> &folders, const QList<Json> &requests,
                                         int *credentialsRemoved, QList<Replaced> *replaced) {
    Json folderArray = Json::array();
    for (const Json &f : folders) folderArray.push_back(f);
    Json requestArray = Json::array();
    int removed = 0;
    for (Json r : requests) {
        removed += stripCredentials(r, replaced);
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
