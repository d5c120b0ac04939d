#pragma once
// A storage account (one S3-compatible service) and the kinds of service with their defaults.
// The secret access key stays in clear in memory only; the store protects the whole list.
//
// endpointUri: the endpoint trimmed ("Endpoint belum diisi." when nothing is left), "https://"
// put in front when it names no scheme, every trailing "/" removed, then parsed; an address
// without host fails with "Endpoint tidak valid: " + the endpoint as stored. Both are
// S3FormatException. The scheme of the result is the scheme of every request of the account.
#include <QList>
#include <QString>
#include <QUrl>

#include "core/utils/app_exception.h"
#include "core/utils/json.h"

// Stored by value name; the order is the order of the provider chips.
enum class S3Provider { aws, minio, r2, spaces, wasabi, b2, custom };

namespace S3Providers {
QList<S3Provider> all();
QString name(S3Provider p);
// The value whose name equals text exactly; custom for anything else.
S3Provider fromName(const QString &text);
QString label(S3Provider p);
QString defaultRegion(S3Provider p);
bool defaultPathStyle(S3Provider p);
// A sample endpoint shown as the endpoint field's hint.
QString endpointHint(S3Provider p);
} // namespace S3Providers

class S3FormatException : public AppException {
public:
    using AppException::AppException;
    QString toString() const override { return QStringLiteral("FormatException: ") + message(); }
    void raise() const override { throw *this; }
    S3FormatException *clone() const override { return new S3FormatException(*this); }
};

class S3Profile {
public:
    // id "s3_" + microseconds since the epoch + "_" + a random integer from 0 to 99998; an
    // Amazon S3 account in ap-southeast-1, virtual-hosted, everything else empty.
    static S3Profile create();
    S3Profile copy() const { return *this; }

    QString id;
    QString label;
    S3Provider provider = S3Provider::aws;
    QString endpoint;
    QString region;
    QString accessKeyId;
    QString secretAccessKey; // exactly as typed, untrimmed
    bool pathStyle = false;
    QString defaultBucket;

    // Throws S3FormatException (see the header comment).
    QUrl endpointUri() const;

    // Keys "id", "label", "provider", "endpoint", "region", "accessKeyId", "secretAccessKey",
    // "pathStyle", "defaultBucket" in this order.
    Json toJson() const;
    // "id" must be a text; any other key absent (or null) takes the provider's default; a value
    // of another JSON type makes the record unreadable (AppException).
    static S3Profile fromJson(const Json &j);

    bool operator==(const S3Profile &o) const = default;
};
