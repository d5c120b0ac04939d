#pragma once
// AWS Signature Version 4 for S3 (service "s3"), our own code on OpenSSL's SHA-256 and HMAC.
// Static and stateless; nothing is cached, every call derives its signing key anew.
//
// - uriEncode lets only the 66 unreserved characters pass and encodes every other UTF-8 byte on
//   its own as %XY (upper-case); "/" passes when encodeSlash is false.
// - canonicalPath does no normalisation: "." and ".." pieces and double slashes stay, and the
//   same text goes into the request line, so what is sent is what is signed.
// - canonicalQuery sorts names by UTF-16 code units (never the locale); an empty value is
//   written as "name=".
// - sign takes the headers in the given order; a later name that lower-cases to an earlier one
//   replaces its value; then x-amz-date and x-amz-content-sha256 are set. Its result holds every
//   canonical header (lower-case name, collapsed value) in that order, then "Authorization".
// - presign is for GET only: the five X-Amz-* parameters, the host text unchanged, the
//   signature last. The caller bounds the expiry.
// Times are taken from the caller and converted to UTC before use.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUrl>

using SigV4Headers = QList<QPair<QString, QString>>;
// QMap orders its keys by QString's operator<, which compares UTF-16 code units.
using SigV4Query = QMap<QString, QString>;

struct SigV4Result {
    SigV4Headers headers;
    QString value(const QString &name) const;
};

// The parts of one signature, for tests that compare them with another signer.
struct SigV4Trace {
    QString canonicalRequest;
    QString stringToSign;
    QString signature;
};

class SigV4 {
public:
    SigV4() = delete;

    static constexpr const char *kAlgorithm = "AWS4-HMAC-SHA256";
    static constexpr const char *kService = "s3";
    static constexpr const char *kTerminator = "aws4_request";
    static constexpr const char *kUnsignedPayload = "UNSIGNED-PAYLOAD";
    static constexpr const char *kEmptySha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

    static QString uriEncode(const QString &text, bool encodeSlash = true);
    static QString canonicalPath(const QString &path);
    static QString canonicalQuery(const SigV4Query &query);
    static QString sha256Hex(const QString &text);
    static QString bytesSha256Hex(const QByteArray &bytes);
    static QString amzDate(const QDateTime &time);
    static QString _dateStamp(const QDateTime &time);
    static QString _two(int n);
    static QByteArray _hmac(const QByteArray &key, const QString &text);
    static QByteArray signingKey(const QString &secretAccessKey, const QString &dateStamp, const QString &region);
    static QString _collapse(const QString &value);

    static SigV4Result sign(const QString &accessKeyId, const QString &secretAccessKey, const QString &region,
                            const QString &method, const QString &path, const SigV4Query &query,
                            const SigV4Headers &headers, const QString &payloadHash, const QDateTime &time,
                            SigV4Trace *trace = nullptr);
    static QUrl presign(const QString &accessKeyId, const QString &secretAccessKey, const QString &region,
                        qint64 expirySeconds, const QString &host, const QString &path, const QString &scheme,
                        const QDateTime &time, SigV4Trace *trace = nullptr);

private:
    static QString scope(const QString &dateStamp, const QString &region);
    static QString signature(const QString &secretAccessKey, const QString &dateStamp, const QString &region,
                             const QString &stringToSign);
};
