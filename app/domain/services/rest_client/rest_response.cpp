#include "domain/services/rest_client/rest_response.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include "core/utils/json.h"

std::optional<QString> RestResponse::header(const QString &lowerName) const {
    for (const auto &[name, value] : headers)
        if (name == lowerName) return value;
    return std::nullopt;
}

namespace {

QString mediaType(const QString &contentType) {
    return contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
}

QString charsetOf(const QString &contentType) {
    const QStringList parts = contentType.split(QLatin1Char(';'));
    for (int i = 1; i < parts.size(); ++i) {
        const QString p = parts[i].trimmed();
        const int eq = p.indexOf(QLatin1Char('='));
        if (eq < 0 || p.left(eq).trimmed().compare(QLatin1String("charset"), Qt::CaseInsensitive) != 0) continue;
        QString value = p.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

// Percent-decodes UTF-8; none when an escape is not two hex digits or the bytes are not UTF-8.
std::optional<QString> strictPercentDecode(const QString &text) {
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (int i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
        if (i + 2 >= in.size() || !hex(in[i + 1]) || !hex(in[i + 2])) return std::nullopt;
        const int value = in.mid(i + 1, 2).toInt(nullptr, 16);
        out += char(value);
        i += 2;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(out);
    if (utf8.hasError()) return std::nullopt;
    return decoded;
}

// The last path component of a proposed name; none for "", "." and "..".
std::optional<QString> safeBaseName(const QString &name) {
    QString base = name;
    const int cut = qMax(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0) base = base.mid(cut + 1);
    base = base.trimmed();
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String("..")) return std::nullopt;
    return base;
}

} // namespace

QString RestResponseText::decodeBody(const QByteArray &bytes, const QString &contentType) {
    const QString charset = charsetOf(contentType);
    if (!charset.isEmpty()) {
        QStringDecoder named(charset.toLatin1().constData());
        if (named.isValid()) return named.decode(bytes);
    }
    if (mediaType(contentType) == QLatin1String("application/json")) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        return utf8.decode(bytes);
    }
    return QString::fromLatin1(bytes);
}

QList<QPair<QString, QString>> RestResponseText::normalizeHeaders(const QList<QPair<QByteArray, QByteArray>> &raw) {
    QList<QPair<QString, QString>> out;
    out.reserve(raw.size());
    // A dozen headers are found faster by looking along the list than by hashing each name;
    // a server sending hundreds gets the hash.
    constexpr qsizetype kScanned = 32;
    QHash<QString, int> at;
    const auto found = [&](const QString &key) -> int {
        if (raw.size() > kScanned) return at.value(key, -1);
        for (qsizetype i = 0; i < out.size(); ++i)
            if (out[i].first == key) return int(i);
        return -1;
    };
    for (const auto &[name, value] : raw) {
        const QString key = QString::fromLatin1(name).toLower();
        const QString text = QString::fromLatin1(value);
        if (const int i = found(key); i >= 0) {
            out[i].second += QStringLiteral(", ") + text;
            continue;
        }
        if (raw.size() > kScanned) at.insert(key, int(out.size()));
        out.append({key, text});
    }
    return out;
}

void RestResponseText::readHeaderLine(QByteArrayView line, QList<QPair<QByteArray, QByteArray>> &headers, QByteArray &contentType) {
    // Read in place: only the name and the value are copied.
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    if (line.startsWith("HTTP/")) {
        headers.clear();
        contentType.clear();
        return;
    }
    if (line.isEmpty()) return;
    if (line[0] == ' ' || line[0] == '\t') {
        if (!headers.isEmpty()) headers.last().second += ' ' + line.trimmed().toByteArray();
        return;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) return;
    QByteArray name = line.first(colon).trimmed().toByteArray();
    if (name.isEmpty()) return;
    QByteArray value = line.sliced(colon + 1).trimmed().toByteArray();
    if (contentType.isEmpty() && name.compare("Content-Type", Qt::CaseInsensitive) == 0) contentType = value;
    headers.append({std::move(name), std::move(value)});
}

QString RestResponseText::httpStatusText(int statusCode) {
    static const QHash<int, QString> table = {
        {200, QStringLiteral("OK")},
        {201, QStringLiteral("Created")},
        {204, QStringLiteral("No Content")},
        {301, QStringLiteral("Moved")},
        {302, QStringLiteral("Found")},
        {304, QStringLiteral("Not Modified")},
        {400, QStringLiteral("Bad Request")},
        {401, QStringLiteral("Unauthorized")},
        {403, QStringLiteral("Forbidden")},
        {404, QStringLiteral("Not Found")},
        {405, QStringLiteral("Method Not Allowed")},
        {408, QStringLiteral("Timeout")},
        {422, QStringLiteral("Unprocessable")},
        {429, QStringLiteral("Too Many Requests")},
        {500, QStringLiteral("Server Error")},
        {502, QStringLiteral("Bad Gateway")},
        {503, QStringLiteral("Unavailable")},
    };
    if (const auto it = table.constFind(statusCode); it != table.cend()) return *it;
    return statusCode >= 200 && statusCode <= 299 ? QStringLiteral("OK") : QStringLiteral("Error");
}

RestResponseText::StatusClass RestResponseText::statusClass(int statusCode) {
    if (statusCode < 200) return StatusClass::informational;
    if (statusCode < 300) return StatusClass::success;
    if (statusCode < 400) return StatusClass::redirect;
    return StatusClass::error;
}

QString RestResponseText::formatResponse(const QString &body) {
    const auto decoded = json::parse(body);
    return decoded ? json::dump(*decoded, 2) : body;
}

QString RestResponseText::sizeKb(qint64 bytes) {
    return QString::number(double(bytes) / 1024.0, 'f', 2);
}

qint64 RestResponseText::wholeMs(qint64 micros) {
    return micros / 1000;
}

QString RestResponseText::extFromContentType(const std::optional<QString> &contentType) {
    static const QHash<QString, QString> table = {
        {QStringLiteral("application/json"), QStringLiteral("json")},
        {QStringLiteral("application/xml"), QStringLiteral("xml")},
        {QStringLiteral("text/xml"), QStringLiteral("xml")},
        {QStringLiteral("text/html"), QStringLiteral("html")},
        {QStringLiteral("text/plain"), QStringLiteral("txt")},
        {QStringLiteral("text/csv"), QStringLiteral("csv")},
        {QStringLiteral("application/pdf"), QStringLiteral("pdf")},
        {QStringLiteral("application/zip"), QStringLiteral("zip")},
        {QStringLiteral("application/gzip"), QStringLiteral("gz")},
        {QStringLiteral("application/octet-stream"), QStringLiteral("bin")},
        {QStringLiteral("image/png"), QStringLiteral("png")},
        {QStringLiteral("image/jpeg"), QStringLiteral("jpg")},
        {QStringLiteral("image/gif"), QStringLiteral("gif")},
        {QStringLiteral("image/svg+xml"), QStringLiteral("svg")},
        {QStringLiteral("image/webp"), QStringLiteral("webp")},
        {QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"), QStringLiteral("xlsx")},
        {QStringLiteral("application/vnd.ms-excel"), QStringLiteral("xls")},
        {QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"), QStringLiteral("docx")},
        {QStringLiteral("application/msword"), QStringLiteral("doc")},
    };
    return table.value(mediaType(contentType.value_or(QString())), QStringLiteral("txt"));
}

std::optional<QString> RestResponseText::dispositionFileName(const QString &contentDisposition) {
    static const QRegularExpression re(QStringLiteral("filename\\*?=(?:UTF-8'')?\"?([^\";]+)\"?"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(contentDisposition);
    if (!m.hasMatch()) return std::nullopt;
    const QString raw = m.captured(1).trimmed();
    return strictPercentDecode(raw).value_or(raw);
}

QString RestResponseText::suggestFileName(const RestResponse &response, const QString &urlText) {
    if (const auto named = dispositionFileName(response.header(QStringLiteral("content-disposition")).value_or(QString()))) {
        if (const auto base = safeBaseName(*named)) return *base;
    }
    const QUrl url(urlText.trimmed());
    if (url.isValid()) {
        const QStringList segments = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (!segments.isEmpty()) {
            const QString last = segments.last();
            if (last.contains(QLatin1Char('.')) && !last.endsWith(QLatin1Char('.'))) {
                if (const auto base = safeBaseName(last)) return *base;
            }
        }
    }
    return QStringLiteral("response.") + extFromContentType(response.header(QStringLiteral("content-type")));
}
