#include "domain/models/s3_profile.h"

#include <QRandomGenerator>
#include <chrono>

#include "core/utils/json_strict.h"

QList<S3Provider> S3Providers::all() {
    return {S3Provider::aws, S3Provider::minio, S3Provider::r2, S3Provider::spaces,
            S3Provider::wasabi, S3Provider::b2, S3Provider::custom};
}

QString S3Providers::name(S3Provider p) {
    switch (p) {
    case S3Provider::aws: return QStringLiteral("aws");
    case S3Provider::minio: return QStringLiteral("minio");
    case S3Provider::r2: return QStringLiteral("r2");
    case S3Provider::spaces: return QStringLiteral("spaces");
    case S3Provider::wasabi: return QStringLiteral("wasabi");
    case S3Provider::b2: return QStringLiteral("b2");
    case S3Provider::custom: break;
    }
    return QStringLiteral("custom");
}

S3Provider S3Providers::fromName(const QString &text) {
    for (S3Provider p : all())
        if (name(p) == text) return p;
    return S3Provider::custom;
}

QString S3Providers::label(S3Provider p) {
    switch (p) {
    case S3Provider::aws: return QStringLiteral("Amazon S3");
    case S3Provider::minio: return QStringLiteral("MinIO");
    case S3Provider::r2: return QStringLiteral("Cloudflare R2");
    case S3Provider::spaces: return QStringLiteral("DigitalOcean Spaces");
    case S3Provider::wasabi: return QStringLiteral("Wasabi");
    case S3Provider::b2: return QStringLiteral("Backblaze B2");
    case S3Provider::custom: break;
    }
    return QStringLiteral("S3-Compatible");
}

QString S3Providers::defaultRegion(S3Provider p) {
    switch (p) {
    case S3Provider::aws: return QStringLiteral("ap-southeast-1");
    case S3Provider::minio: return QStringLiteral("us-east-1");
    case S3Provider::r2: return QStringLiteral("auto");
    case S3Provider::spaces: return QStringLiteral("sgp1");
    case S3Provider::wasabi: return QStringLiteral("ap-southeast-1");
    case S3Provider::b2: return QStringLiteral("us-west-004");
    case S3Provider::custom: break;
    }
    return QStringLiteral("us-east-1");
}

bool S3Providers::defaultPathStyle(S3Provider p) {
    return p == S3Provider::minio || p == S3Provider::r2 || p == S3Provider::b2 || p == S3Provider::custom;
}

QString S3Providers::endpointHint(S3Provider p) {
    switch (p) {
    case S3Provider::aws: return QStringLiteral("https://s3.ap-southeast-1.amazonaws.com");
    case S3Provider::minio: return QStringLiteral("http://127.0.0.1:9000");
    case S3Provider::r2: return QStringLiteral("https://<account-id>.r2.cloudflarestorage.com");
    case S3Provider::spaces: return QStringLiteral("https://sgp1.digitaloceanspaces.com");
    case S3Provider::wasabi: return QStringLiteral("https://s3.ap-southeast-1.wasabisys.com");
    case S3Provider::b2: return QStringLiteral("https://s3.us-west-004.backblazeb2.com");
    case S3Provider::custom: break;
    }
    return QStringLiteral("https://s3.example.com");
}

S3Profile S3Profile::create() {
    using namespace std::chrono;
    const qint64 micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    S3Profile p;
    p.id = QStringLiteral("s3_") + QString::number(micros) + QLatin1Char('_') +
           QString::number(QRandomGenerator::global()->bounded(99999));
    p.label = QStringLiteral("Amazon S3");
    p.provider = S3Provider::aws;
    p.region = QStringLiteral("ap-southeast-1");
    p.pathStyle = false;
    return p;
}

QUrl S3Profile::endpointUri() const {
    QString text = endpoint.trimmed();
    if (text.isEmpty()) throw S3FormatException(QStringLiteral("Endpoint belum diisi."));
    if (!text.contains(QLatin1String("://"))) text.prepend(QStringLiteral("https://"));
    while (text.endsWith(QLatin1Char('/'))) text.chop(1);
    const QUrl url(text, QUrl::StrictMode);
    // A text the parser rejects fails with the parser's own reason.
    if (!url.isValid()) throw S3FormatException(url.errorString());
    if (url.host().isEmpty()) throw S3FormatException(QStringLiteral("Endpoint tidak valid: ") + endpoint);
    return url;
}

Json S3Profile::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["label"] = label;
    j["provider"] = S3Providers::name(provider);
    j["endpoint"] = endpoint;
    j["region"] = region;
    j["accessKeyId"] = accessKeyId;
    j["secretAccessKey"] = secretAccessKey;
    j["pathStyle"] = pathStyle;
    j["defaultBucket"] = defaultBucket;
    return j;
}

S3Profile S3Profile::fromJson(const Json &j) {
    using namespace json::strict;
    if (!j.is_object()) throw AppException(QStringLiteral("type error: a storage account is not a map"));
    S3Profile p;
    p.provider = S3Providers::fromName(optionalText(j, "provider").value_or(QString()));
    p.id = requiredText(j, "id");
    p.label = optionalText(j, "label").value_or(S3Providers::label(p.provider));
    p.endpoint = optionalText(j, "endpoint").value_or(QString());
    p.region = optionalText(j, "region").value_or(S3Providers::defaultRegion(p.provider));
    p.accessKeyId = optionalText(j, "accessKeyId").value_or(QString());
    p.secretAccessKey = optionalText(j, "secretAccessKey").value_or(QString());
    p.pathStyle = boolOr(j, "pathStyle", S3Providers::defaultPathStyle(p.provider));
    p.defaultBucket = optionalText(j, "defaultBucket").value_or(QString());
    return p;
}
