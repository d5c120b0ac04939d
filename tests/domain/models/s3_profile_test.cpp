#include <QRegularExpression>
#include <gtest/gtest.h>

#include "domain/models/s3_profile.h"
#include "support/qt_printers.h"

namespace s3_profile_test {

TEST(S3ProfileTest, StoredRecordsFallBackToTheirProvidersDefaults) {
    struct Case {
        const char *json;
        S3Provider provider;
        QString label, region;
        bool pathStyle;
    };
    const QList<Case> cases = {
        {R"({"id":"a"})", S3Provider::custom, "S3-Compatible", "us-east-1", true},
        {R"({"id":"a","provider":"nope","pathStyle":false})", S3Provider::custom, "S3-Compatible", "us-east-1", false},
        {R"({"id":"a","provider":"r2"})", S3Provider::r2, "Cloudflare R2", "auto", true},
        {R"({"id":"a","provider":"aws","region":"","label":"Mine"})", S3Provider::aws, "Mine", "", false},
        {R"({"id":"a","provider":"b2","region":null})", S3Provider::b2, "Backblaze B2", "us-west-004", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const S3Profile p = S3Profile::fromJson(*json::parse(c.json));
        EXPECT_EQ(p.provider, c.provider);
        EXPECT_EQ(p.label, c.label);
        EXPECT_EQ(p.region, c.region);
        EXPECT_EQ(p.pathStyle, c.pathStyle);
        EXPECT_EQ(p.endpoint, "");
        EXPECT_EQ(p.defaultBucket, "");
    }
    for (const char *bad : {R"({"label":"no id"})", R"({"id":3})", R"({"id":"a","pathStyle":"yes"})", "[]"})
        EXPECT_THROW(S3Profile::fromJson(*json::parse(bad)), AppException) << bad;
}

TEST(S3ProfileTest, JsonKeepsKeyOrderAndRoundTrips) {
    S3Profile p = S3Profile::create();
    EXPECT_TRUE(QRegularExpression("^s3_\\d+_\\d{1,5}$").match(p.id).hasMatch()) << p.id.toStdString();
    EXPECT_EQ(p.label, "Amazon S3");
    EXPECT_EQ(p.region, "ap-southeast-1");
    EXPECT_FALSE(p.pathStyle);
    p.secretAccessKey = " spaced secret ";
    p.provider = S3Provider::wasabi;
    EXPECT_EQ(json::dump(p.toJson()).left(40), QStringLiteral(R"({"id":"%1","label")").arg(p.id).left(40));
    QStringList keys;
    const Json j = p.toJson();
    for (const auto &[k, v] : j.items()) keys << QString::fromStdString(k);
    EXPECT_EQ(keys, (QStringList{"id", "label", "provider", "endpoint", "region", "accessKeyId", "secretAccessKey",
                                 "pathStyle", "defaultBucket"}));
    EXPECT_EQ(S3Profile::fromJson(p.toJson()), p);
    EXPECT_EQ(p.copy(), p);
    EXPECT_EQ(p.toJson()["provider"], "wasabi");
}

TEST(S3ProfileTest, EndpointsParseOrFailWithTheirText) {
    struct Case {
        QString endpoint, uri, error;
    };
    const QList<Case> cases = {
        {"minio.local:9000/", "https://minio.local:9000", ""},
        {" http://h/gw/s3// ", "http://h/gw/s3", ""},
        {"h.example", "https://h.example", ""},
        {"   ", "", "Endpoint belum diisi."},
        {"https://", "", "Endpoint tidak valid: https://"},
        {" https:// ", "", "Endpoint tidak valid:  https:// "},
    };
    for (const Case &c : cases) {
        S3Profile p = S3Profile::create();
        p.endpoint = c.endpoint;
        if (c.error.isEmpty()) {
            EXPECT_EQ(p.endpointUri().toString(), c.uri) << c.endpoint.toStdString();
        } else {
            try {
                (void)p.endpointUri();
                ADD_FAILURE() << "no failure for " << c.endpoint.toStdString();
            } catch (const S3FormatException &e) {
                EXPECT_EQ(e.message(), c.error);
            }
        }
    }
}

TEST(S3ProfileTest, ProvidersCarryTheirPresets) {
    QStringList rows;
    for (S3Provider p : S3Providers::all())
        rows << QStringList{S3Providers::name(p), S3Providers::label(p), S3Providers::defaultRegion(p),
                            S3Providers::defaultPathStyle(p) ? "path" : "host"}
                    .join('|');
    EXPECT_EQ(rows, (QStringList{"aws|Amazon S3|ap-southeast-1|host", "minio|MinIO|us-east-1|path",
                                 "r2|Cloudflare R2|auto|path", "spaces|DigitalOcean Spaces|sgp1|host",
                                 "wasabi|Wasabi|ap-southeast-1|host", "b2|Backblaze B2|us-west-004|path",
                                 "custom|S3-Compatible|us-east-1|path"}));
    EXPECT_EQ(S3Providers::endpointHint(S3Provider::minio), "http://127.0.0.1:9000");
    for (S3Provider p : S3Providers::all()) {
        if (p == S3Provider::minio) continue;
        EXPECT_TRUE(S3Providers::endpointHint(p).startsWith("https://"));
    }
}

} // namespace s3_profile_test
