#include "domain/services/rest_client/rest_request_builder.h"

#include <algorithm>
#include <cstring>

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "domain/services/rest_client/rest_auth.h"

namespace {

const QString kContentType = QStringLiteral("Content-Type");

bool isContentType(const QString &name) {
    return name.compare(kContentType, Qt::CaseInsensitive) == 0;
}

void setPair(QList<QPair<QString, QString>> &pairs, const QString &name, const QString &value) {
    for (auto &pair : pairs)
        if (pair.first == name) {
            pair.second = value;
            return;
        }
    pairs.append({name, value});
}

QByteArray percentEncode(const QString &text, const char *keep, bool spaceAsPlus) {
    QByteArray out;
    for (const char c : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || (u && std::strchr(keep, u)))
            out += c;
        else if (u == ' ' && spaceAsPlus)
            out += '+';
        else
            out += '%' + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
    }
    return out;
}

// The wire method and whether a text body goes with it.
QPair<QByteArray, bool> textMethod(const QString &method) {
    static const QStringList withBody = {QStringLiteral("POST"), QStringLiteral("PUT"), QStringLiteral("PATCH"),
                                         QStringLiteral("DELETE")};
    if (withBody.contains(method)) return {method.toLatin1(), true};
    if (method == QLatin1String("HEAD") || method == QLatin1String("OPTIONS")) return {method.toLatin1(), false};
    return {QByteArrayLiteral("GET"), false};
}

// "; charset=utf-8" for text and XML types that name none; a text body without any type is
// plain text.
void applyCharsetRule(RestHeaders &headers) {
    bool any = false;
    for (auto &[name, value] : headers) {
        if (!isContentType(name)) continue;
        any = true;
        const QString media = value.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
        const bool textual = media.startsWith(QLatin1String("text/")) || media == QLatin1String("application/xml") ||
                             media.endsWith(QLatin1String("+xml"));
        if (textual && !value.contains(QLatin1String("charset"), Qt::CaseInsensitive)) value += QStringLiteral("; charset=utf-8");
    }
    if (!any) headers.append({kContentType, QStringLiteral("text/plain; charset=utf-8")});
}

QByteArray formName(const QString &text) {
    QString out = text;
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    out.replace(breaks, QStringLiteral("%0D%0A"));
    out.replace(QLatin1Char('"'), QStringLiteral("%22"));
    return out.toUtf8();
}

} // namespace

void RestRequestBuilder::setHeader(RestHeaders &headers, const QString &name, const QString &value) {
    setPair(headers, name, value);
}

bool RestRequestBuilder::hasHeader(const RestHeaders &headers, const QString &name) {
    for (const auto &pair : headers)
        if (pair.first == name) return true;
    return false;
}

QByteArray RestRequestBuilder::encodeUriComponent(const QString &text) {
    return percentEncode(text, "-_.!~*'()", false);
}

QByteArray RestRequestBuilder::encodeQueryComponent(const QString &text) {
    return percentEncode(text, "-._~", true);
}

QList<QPair<QString, QString>> RestRequestBuilder::decodeQuery(const QByteArray &encodedQuery) {
    QList<QPair<QString, QString>> out;
    for (const auto &[name, value] : RestAuth::decodeAllPairs(encodedQuery)) setPair(out, name, value);
    return out;
}

QUrl RestRequestBuilder::withQueryParams(const QUrl &url, const QList<QPair<QString, QString>> &params) {
    QList<QPair<QString, QString>> query = decodeQuery(url.query(QUrl::FullyEncoded).toLatin1());
    for (const auto &[name, value] : params) setPair(query, name, value);
    QByteArrayList parts;
    for (const auto &[name, value] : query) parts << encodeQueryComponent(name) + '=' + encodeQueryComponent(value);
    QUrl out = url;
    out.setQuery(QString::fromLatin1(parts.join('&')), QUrl::StrictMode);
    return out;
}

RestRequestBuilder::UrlStep RestRequestBuilder::parseUrl(const QString &urlText, const RestReplace &replace) {
    UrlStep step;
    const QString trimmed = urlText.trimmed();
    if (trimmed.isEmpty()) {
        step.empty = true;
        return step;
    }
    const QString replaced = replace(trimmed);
    step.url = QUrl(replaced, QUrl::TolerantMode);
    if (!step.url.isValid())
        step.error = AppStrings::of(QStringLiteral("rest_invalid_url")) + QLatin1Char('\n') +
                     AppStrings::of(QStringLiteral("rest_parse_result")) + QStringLiteral(": ") + replaced;
    return step;
}

PreparedRequest RestRequestBuilder::prepare(const RestSendInput &in, const QUrl &url, const RestReplace &replace) {
    const auto rep = [&replace](const QString &text) { return text.isEmpty() ? text : replace(text); };
    const auto counts = [](const RestRowInput &row) { return row.enabled && !row.key.isEmpty(); };

    PreparedRequest plan;
    RestHeaders &headers = plan.headers;
    for (const RestRowInput &row : in.headerRows)
        if (counts(row)) setHeader(headers, row.key, rep(row.value));

    QList<QPair<QString, QString>> queryParams;
    const QString authorization = QStringLiteral("Authorization");
    if (in.authType != QLatin1String("No Auth") && !hasHeader(headers, authorization)) {
        const QString &kind = in.authType;
        if (kind == QLatin1String("Bearer Token")) {
            const QString token = rep(in.authToken.trimmed());
            if (!token.isEmpty()) setHeader(headers, authorization, QStringLiteral("Bearer ") + token);
        } else if (kind == QLatin1String("Basic Auth")) {
            const QString user = rep(in.authUser.trimmed());
            if (!user.isEmpty()) setHeader(headers, authorization, RestAuth::basicValue(user, rep(in.authPass.trimmed())));
        } else if (kind == QLatin1String("JWT Bearer")) {
            const QString secret = rep(in.authToken.trimmed());
            if (!secret.isEmpty())
                setHeader(headers, authorization,
                          QStringLiteral("Bearer ") +
                              QString::fromLatin1(RestAuth::jwt(in.jwtAlgorithm, secret, rep(in.jwtPayload))));
        } else if (kind == QLatin1String("API Key")) {
            const QString name = in.apiKeyName.isEmpty() ? QStringLiteral("X-API-Key") : in.apiKeyName;
            const QString value = rep(in.apiKeyValue);
            if (!value.isEmpty()) {
                if (in.apiKeyAddTo == QLatin1String("header")) {
                    setHeader(headers, name, value);
                    plan.apiKeyHeader = name;
                } else {
                    queryParams.append({name, value});
                }
            }
        } else if (kind == QLatin1String("OAuth 2.0")) {
            const QString token = rep(in.oauthToken);
            if (!token.isEmpty()) {
                if (in.oauthAddTo == QLatin1String("header"))
                    setHeader(headers, authorization, QStringLiteral("Bearer ") + token);
                else
                    queryParams.append({QStringLiteral("access_token"), token});
            }
        } else if (kind == QLatin1String("Digest Auth")) {
            const QString user = rep(in.digestUser.trimmed());
            if (!user.isEmpty()) plan.digest = qMakePair(user, rep(in.digestPass.trimmed()));
        }
        // "OAuth 1.0" adds nothing here: its header reaches a request only as a header row.
    }

    for (const RestRowInput &row : in.paramRows)
        if (counts(row)) queryParams.append({rep(row.key), rep(row.value)});
    plan.url = queryParams.isEmpty() ? url : withQueryParams(url, queryParams);

    const QString &method = in.method;
    if (in.bodyType == QLatin1String("formData")) {
        plan.method = method.toLatin1();
        plan.body = PreparedRequest::Body::multipart;
        for (const RestRowInput &row : in.formRows) {
            if (!counts(row)) continue;
            if (row.isFile && row.filePath && !row.filePath->isEmpty())
                plan.fileParts.append({row.key, row.fileName.value_or(row.key), *row.filePath});
            else
                setPair(plan.formFields, row.key, rep(row.value));
        }
        headers.removeIf([](const QPair<QString, QString> &h) { return isContentType(h.first); });
        return plan;
    }
    if (in.bodyType == QLatin1String("binary") && in.binaryFilePath && !in.binaryFilePath->isEmpty()) {
        plan.method = method.toLatin1();
        plan.body = PreparedRequest::Body::file;
        plan.filePath = *in.binaryFilePath;
        return plan;
    }

    QString text;
    if (in.bodyType == QLatin1String("urlencoded")) {
        QByteArrayList pairs;
        for (const RestRowInput &row : in.formRows)
            if (counts(row)) pairs << encodeUriComponent(row.key) + '=' + encodeUriComponent(rep(row.value));
        text = QString::fromLatin1(pairs.join('&'));
        setHeader(headers, kContentType, QStringLiteral("application/x-www-form-urlencoded"));
    } else if (in.bodyType != QLatin1String("none")) {
        text = rep(in.bodyText.trimmed());
        if (in.bodyType == QLatin1String("raw") && !hasHeader(headers, kContentType)) {
            const QString &sub = in.rawSubType;
            setHeader(headers, kContentType,
                      sub == QLatin1String("JSON")   ? QStringLiteral("application/json")
                      : sub == QLatin1String("XML")  ? QStringLiteral("application/xml")
                      : sub == QLatin1String("HTML") ? QStringLiteral("text/html")
                                                     : QStringLiteral("text/plain"));
        }
    }
    const auto [wireMethod, sendsBody] = textMethod(method);
    plan.method = wireMethod;
    if (sendsBody && !text.isEmpty()) {
        plan.body = PreparedRequest::Body::text;
        plan.text = text.toUtf8();
        applyCharsetRule(headers);
    }
    for (const auto &[name, value] : plan.headers) refuseLineBreaks(name, value);
    if (plan.digest) refuseLineBreaks(QStringLiteral("Authorization"), plan.digest->first + plan.digest->second);
    return plan;
}

QString RestRequestBuilder::headerProblem(const QString &name, const QString &value) {
    const auto breaks = [](const QString &text) {
        return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QChar(0));
    };
    QString shown = name;
    shown.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QChar(0), QStringLiteral("\\0"));
    if (breaks(name)) return AppStrings::of(QStringLiteral("rest_header_refused_name")).arg(shown);
    if (breaks(value)) return AppStrings::of(QStringLiteral("rest_header_refused_value")).arg(shown);
    return {};
}

void RestRequestBuilder::refuseLineBreaks(const QString &name, const QString &value) {
    const QString problem = headerProblem(name, value);
    if (!problem.isEmpty()) throw AppException(problem);
}

QByteArray RestRequestBuilder::multipartBody(const QList<QPair<QString, QString>> &fields,
                                             const QList<QPair<RestFilePart, QByteArray>> &files, const QByteArray &boundary) {
    QByteArray out;
    for (const auto &[name, value] : fields)
        out += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + formName(name) + "\"\r\n\r\n" +
               value.toUtf8() + "\r\n";
    for (const auto &[part, bytes] : files)
        out += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + formName(part.field) + "\"; filename=\"" +
               formName(part.fileName) + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n";
    out += "--" + boundary + "--\r\n";
    return out;
}

WireRequest RestRequestBuilder::materialize(const PreparedRequest &plan, const FileReader &readFile,
                                            const QByteArray &boundary) {
    WireRequest wire{plan.url, plan.method, plan.headers, std::nullopt};
    // A HEAD answer never has a body, so the client must not be told to expect one back.
    const bool head = plan.method == "HEAD";
    switch (plan.body) {
    case PreparedRequest::Body::none:
        break;
    case PreparedRequest::Body::text:
        wire.body = plan.text;
        break;
    case PreparedRequest::Body::file:
        if (head) break;
        wire.body = readFile(plan.filePath);
        // The client would otherwise label the bytes as a form.
        if (std::none_of(wire.headers.cbegin(), wire.headers.cend(), [](const auto &h) { return isContentType(h.first); }))
            wire.headers.append({kContentType, QStringLiteral("application/octet-stream")});
        break;
    case PreparedRequest::Body::multipart: {
        QList<QPair<RestFilePart, QByteArray>> files;
        for (const RestFilePart &part : plan.fileParts) files.append({part, readFile(part.path)});
        wire.headers.append({kContentType, QStringLiteral("multipart/form-data; boundary=") + QString::fromLatin1(boundary)});
        if (!head) wire.body = multipartBody(plan.formFields, files, boundary);
        break;
    }
    }
    return wire;
}

QByteArray RestRequestBuilder::readWholeFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw AppException(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

QByteArray RestRequestBuilder::freshBoundary() {
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray out = "wrenfold-boundary-";
    for (int i = 0; i < 24; ++i) out += alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))];
    return out;
}
