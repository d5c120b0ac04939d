#include "domain/services/rest_client/rest_request_text.h"

#include <QRegularExpression>
#include <QUrl>

#include "core/utils/json.h"
#include "core/utils/shell_quote.h"
#include "domain/services/rest_client/rest_auth.h"
#include "domain/services/rest_client/rest_request_builder.h"

QString RestRequestText::urlWithParams(const QString &urlText, const Pairs &params) {
    const QString trimmed = urlText.trimmed();
    const int q = trimmed.indexOf(QLatin1Char('?'));
    const QString base = q < 0 ? trimmed : trimmed.left(q);
    if (params.isEmpty()) return base;
    QStringList parts;
    for (const auto &[key, value] : params)
        parts << QString::fromLatin1(RestRequestBuilder::encodeQueryComponent(key) + '=' +
                                     RestRequestBuilder::encodeQueryComponent(value));
    return base + QLatin1Char('?') + parts.join(QLatin1Char('&'));
}

std::optional<RestRequestText::Pairs> RestRequestText::queryParams(const QString &urlText) {
    const QUrl url(urlText.trimmed(), QUrl::TolerantMode);
    if (!url.isValid()) return std::nullopt;
    return RestAuth::decodeAllPairs(url.query(QUrl::FullyEncoded).toUtf8());
}

QString RestRequestText::bulkText(const Pairs &rows) {
    QStringList lines;
    for (const auto &[key, value] : rows) lines << key + QStringLiteral(": ") + value;
    return lines.join(QLatin1Char('\n'));
}

RestRequestText::Pairs RestRequestText::parseBulk(const QString &text) {
    Pairs out;
    for (QString line : text.trimmed().split(QLatin1Char('\n'))) {
        line.replace(QLatin1Char('\r'), QLatin1Char(' '));
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0) continue;
        const QString key = line.left(colon).trimmed();
        if (key.isEmpty()) continue;
        out.append({key, line.mid(colon + 1).trimmed()});
    }
    return out;
}

QStringList RestRequestText::variableNames(const QString &url) {
    static const QRegularExpression pattern(QStringLiteral("\\{\\{(\\w+)\\}\\}"));
    QStringList names;
    for (auto it = pattern.globalMatch(url); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!names.contains(name)) names << name;
    }
    return names;
}

const QStringList &RestRequestText::knownHeaderNames() {
    static const QStringList names = {
        "Accept", "Accept-Charset", "Accept-Encoding", "Accept-Language", "Accept-Datetime",
        "Access-Control-Allow-Credentials", "Access-Control-Allow-Headers", "Access-Control-Allow-Methods",
        "Access-Control-Allow-Origin", "Access-Control-Request-Headers", "Access-Control-Request-Method", "Authorization",
        "Cache-Control", "Connection", "Content-Disposition", "Content-Encoding", "Content-Language", "Content-Length",
        "Content-Location", "Content-MD5", "Content-Range", "Content-Transfer-Encoding", "Content-Type", "Cookie", "Date",
        "DNT", "ETag", "Expect", "Expires", "Forwarded", "From", "Host", "If-Match", "If-Modified-Since", "If-None-Match",
        "If-Range", "If-Unmodified-Since", "Last-Modified", "Link", "Location", "Max-Forwards", "Origin", "Pragma",
        "Proxy-Authorization", "Range", "Referer", "Retry-After", "Server", "Set-Cookie", "TE", "Transfer-Encoding",
        "Upgrade", "User-Agent", "Vary", "Via", "Warning", "WWW-Authenticate", "X-Api-Key", "X-Auth-Token", "X-CSRF-Token",
        "X-Custom-Header", "X-Do-Not-Track", "X-Forwarded-For", "X-Forwarded-Host", "X-Forwarded-Proto",
        "X-Http-Method-Override", "X-Idempotency-Key", "X-Requested-With", "X-RateLimit-Limit", "X-RateLimit-Remaining",
        "X-Response-Time", "X-Total-Count", "X-mock-match-request-body", "X-mock-match-request-headers",
        "X-mock-response-code", "X-mock-response-name", "Idempotency-Key", "Postman-Token", "Strict-Transport-Security",
        "Timing-Allow-Origin", "Upgrade-Insecure-Requests"};
    return names;
}

QStringList RestRequestText::headerSuggestions(const QString &query) {
    const QString q = query.toLower();
    QStringList out;
    for (const QString &name : knownHeaderNames())
        if (name.toLower().startsWith(q)) out << name;
    return out;
}

QString RestRequestText::shellQuote(const QString &text) { return ::singleQuoted(text); }

QString RestRequestText::curlCommand(const QString &url, const QString &method, const QString &headersJson, const QString &body) {
    static const QRegularExpression lettersOnly(QStringLiteral("^[A-Za-z]+\\z"));
    const QString u = url.trimmed();
    const QString h = headersJson.trimmed();
    const QString b = body.trimmed();
    QString out = QStringLiteral("curl -X ") + (lettersOnly.match(method).hasMatch() ? method : RestRequestText::shellQuote(method)) +
                  QLatin1Char(' ') + RestRequestText::shellQuote(u);
    const QString next = QStringLiteral(" \\\n  ");
    if (!h.isEmpty()) {
        const Json headers = Json::parse(h.toStdString(), nullptr, false);
        if (headers.is_object())
            for (const auto &[name, value] : headers.items()) {
                const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
                out += next + QStringLiteral("-H ") +
                       RestRequestText::shellQuote(QString::fromStdString(name) + QStringLiteral(": ") + QString::fromStdString(text));
            }
    }
    static const QStringList withBody = {"POST", "PUT", "PATCH", "DELETE"};
    if (!b.isEmpty() && withBody.contains(method)) {
        QString oneLine = b;
        oneLine.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
        out += next + QStringLiteral("-d ") + RestRequestText::shellQuote(oneLine);
    }
    return out;
}
