#include "domain/services/s3/sig_v4.h"

#include <QCryptographicHash>
#include <QStringList>
#include <algorithm>
#include <openssl/evp.h>
#include <openssl/hmac.h>

QString SigV4Result::value(const QString &name) const {
    for (const auto &[n, v] : headers)
        if (n == name) return v;
    return {};
}

QString SigV4::uriEncode(const QString &text, bool encodeSlash) {
    static const char kHex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QString out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                                b == '_' || b == '.' || b == '~';
        if (unreserved || (b == '/' && !encodeSlash)) {
            out += QLatin1Char(char(b));
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(kHex[b >> 4]);
            out += QLatin1Char(kHex[b & 0xF]);
        }
    }
    return out;
}

QString SigV4::canonicalPath(const QString &path) {
    if (path.isEmpty()) return QStringLiteral("/");
    const QString rooted = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
    QStringList pieces = rooted.split(QLatin1Char('/'));
    for (QString &piece : pieces) piece = uriEncode(piece, true);
    return pieces.join(QLatin1Char('/'));
}

QString SigV4::canonicalQuery(const SigV4Query &query) {
    QStringList names = query.keys();
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return QString::compare(a, b) < 0; });
    QStringList parts;
    parts.reserve(names.size());
    for (const QString &name : names) parts << uriEncode(name, true) + QLatin1Char('=') + uriEncode(query.value(name), true);
    return parts.join(QLatin1Char('&'));
}

QString SigV4::sha256Hex(const QString &text) { return bytesSha256Hex(text.toUtf8()); }

QString SigV4::bytesSha256Hex(const QByteArray &bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString SigV4::_two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

QString SigV4::_dateStamp(const QDateTime &time) {
    const QDate d = time.toUTC().date();
    return QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')) + _two(d.month()) + _two(d.day());
}

QString SigV4::amzDate(const QDateTime &time) {
    const QDateTime utc = time.toUTC();
    const QTime t = utc.time();
    return _dateStamp(utc) + QLatin1Char('T') + _two(t.hour()) + _two(t.minute()) + _two(t.second()) + QLatin1Char('Z');
}

QByteArray SigV4::_hmac(const QByteArray &key, const QString &text) {
    const QByteArray data = text.toUtf8();
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.constData(), int(key.size()), reinterpret_cast<const unsigned char *>(data.constData()),
         size_t(data.size()), out, &len);
    return QByteArray(reinterpret_cast<const char *>(out), int(len));
}

QByteArray SigV4::signingKey(const QString &secretAccessKey, const QString &dateStamp, const QString &region) {
    const QByteArray k1 = _hmac(QByteArrayLiteral("AWS4") + secretAccessKey.toUtf8(), dateStamp);
    const QByteArray k2 = _hmac(k1, region);
    const QByteArray k3 = _hmac(k2, QString::fromLatin1(kService));
    return _hmac(k3, QString::fromLatin1(kTerminator));
}

QString SigV4::_collapse(const QString &value) { return value.simplified(); }

QString SigV4::scope(const QString &dateStamp, const QString &region) {
    return dateStamp + QLatin1Char('/') + region + QLatin1Char('/') + QLatin1String(kService) + QLatin1Char('/') +
           QLatin1String(kTerminator);
}

QString SigV4::signature(const QString &secretAccessKey, const QString &dateStamp, const QString &region,
                         const QString &stringToSign) {
    return QString::fromLatin1(_hmac(signingKey(secretAccessKey, dateStamp, region), stringToSign).toHex());
}

namespace {

void setHeader(SigV4Headers &headers, const QString &name, const QString &value) {
    for (auto &h : headers)
        if (h.first == name) {
            h.second = value;
            return;
        }
    headers.append({name, value});
}

} // namespace

SigV4Result SigV4::sign(const QString &accessKeyId, const QString &secretAccessKey, const QString &region,
                        const QString &method, const QString &path, const SigV4Query &query,
                        const SigV4Headers &headers, const QString &payloadHash, const QDateTime &time,
                        SigV4Trace *trace) {
    const QDateTime utc = time.toUTC();
    const QString dateStamp = _dateStamp(utc);
    const QString date = amzDate(utc);

    SigV4Headers canonical;
    for (const auto &[name, value] : headers) setHeader(canonical, name.toLower(), _collapse(value));
    setHeader(canonical, QStringLiteral("x-amz-date"), date);
    setHeader(canonical, QStringLiteral("x-amz-content-sha256"), payloadHash);

    SigV4Headers sorted = canonical;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto &a, const auto &b) { return QString::compare(a.first, b.first) < 0; });
    QString canonicalHeaders;
    QStringList names;
    for (const auto &[name, value] : sorted) {
        canonicalHeaders += name + QLatin1Char(':') + value + QLatin1Char('\n');
        names << name;
    }
    const QString signedHeaders = names.join(QLatin1Char(';'));

    const QString canonicalRequest = QStringList{method.toUpper(), canonicalPath(path), canonicalQuery(query),
                                                 canonicalHeaders, signedHeaders, payloadHash}
                                         .join(QLatin1Char('\n'));
    const QString credentialScope = scope(dateStamp, region);
    const QString stringToSign = QLatin1String(kAlgorithm) + QLatin1Char('\n') + date + QLatin1Char('\n') +
                                 credentialScope + QLatin1Char('\n') + sha256Hex(canonicalRequest);
    const QString sig = signature(secretAccessKey, dateStamp, region, stringToSign);
    if (trace) *trace = {canonicalRequest, stringToSign, sig};

    SigV4Result result;
    result.headers = canonical;
    result.headers.append({QStringLiteral("Authorization"), QLatin1String(kAlgorithm) + QStringLiteral(" Credential=") +
                                                                accessKeyId + QLatin1Char('/') + credentialScope +
                                                                QStringLiteral(", SignedHeaders=") + signedHeaders +
                                                                QStringLiteral(", Signature=") + sig});
    return result;
}

QUrl SigV4::presign(const QString &accessKeyId, const QString &secretAccessKey, const QString &region,
                    qint64 expirySeconds, const QString &host, const QString &path, const QString &scheme,
                    const QDateTime &time, SigV4Trace *trace) {
    const QDateTime utc = time.toUTC();
    const QString dateStamp = _dateStamp(utc);
    const QString date = amzDate(utc);
    const QString credentialScope = scope(dateStamp, region);
    SigV4Query query;
    query.insert(QStringLiteral("X-Amz-Algorithm"), QLatin1String(kAlgorithm));
    query.insert(QStringLiteral("X-Amz-Credential"), accessKeyId + QLatin1Char('/') + credentialScope);
    query.insert(QStringLiteral("X-Amz-Date"), date);
    query.insert(QStringLiteral("X-Amz-Expires"), QString::number(expirySeconds));
    query.insert(QStringLiteral("X-Amz-SignedHeaders"), QStringLiteral("host"));
    const QString cPath = canonicalPath(path);
    const QString cQuery = canonicalQuery(query);
    const QString canonicalRequest =
        QStringList{QStringLiteral("GET"), cPath, cQuery, QStringLiteral("host:") + host + QLatin1Char('\n'),
                    QStringLiteral("host"), QLatin1String(kUnsignedPayload)}
            .join(QLatin1Char('\n'));
    const QString stringToSign = QLatin1String(kAlgorithm) + QLatin1Char('\n') + date + QLatin1Char('\n') +
                                 credentialScope + QLatin1Char('\n') + sha256Hex(canonicalRequest);
    const QString sig = signature(secretAccessKey, dateStamp, region, stringToSign);
    if (trace) *trace = {canonicalRequest, stringToSign, sig};
    return QUrl(scheme + QStringLiteral("://") + host + cPath + QLatin1Char('?') + cQuery +
                    QStringLiteral("&X-Amz-Signature=") + sig,
                QUrl::StrictMode);
}
