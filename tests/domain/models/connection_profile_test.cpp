#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "domain/models/connection_profile.h"
#include "domain/models/engine_names.h"

namespace connection_profile_test {

namespace {
Json minimalMap() {
    return Json{{"id", "p1"},   {"alias", "Local"},   {"engine", "MySQL"}, {"host", "127.0.0.1"},
                {"port", 3306}, {"username", "root"}, {"password", "pw"}};
}

Json fullMap() {
    return Json{{"id", "p1"},
                {"alias", "Prod"},
                {"engine", "PostgreSQL"},
                {"host", "db.example"},
                {"port", 5432},
                {"username", "admin"},
                {"password", "secret"},
                {"dbName", "app"},
                {"groupId", "g1"},
                {"sshGroupId", "sg1"},
                {"sortOrder", 4},
                {"usageCount", 12},
                {"environment", "Production"},
                {"readOnly", true},
                {"useSsh", true},
                {"sshHost", "jump.example"},
                {"sshPort", 2222},
                {"sshUsername", "ops"},
                {"sshPrivateKey", "~/.ssh/id_ed25519"},
                {"sshKeyPassphrase", "phrase"},
                {"sshPassword", "sshpw"},
                {"useSshKey", false},
                {"restBaseUrl", "https://api.example"},
                {"restAuthType", "Bearer"},
                {"restAuthToken", "tok"},
                {"restCustomHeaders", "{\"X-A\":\"1\"}"},
                {"updatedAt", "2024-03-05T10:20:30.123456Z"},
                {"orgId", "o1"},
                {"orgName", "Org"},
                {"teamResourceId", "t1"},
                {"orgGroupName", "Team"},
                {"accessLevel", "manage"}};
}

QStringList keysOf(const Json &j) {
    QStringList out;
    for (auto it = j.begin(); it != j.end(); ++it) out << QString::fromStdString(it.key());
    return out;
}

TEST(ConnectionProfileJson, FullMapRoundTripsExactlyInTheFixedKeyOrder) {
    const Json in = fullMap();
    const Json out = ConnectionProfile::fromJson(in).toJson();
    EXPECT_EQ(out, in) << out.dump();
    EXPECT_EQ(keysOf(out), (QStringList{"id",
                                        "alias",
                                        "engine",
                                        "host",
                                        "port",
                                        "username",
                                        "password",
                                        "dbName",
                                        "groupId",
                                        "sshGroupId",
                                        "sortOrder",
                                        "usageCount",
                                        "environment",
                                        "readOnly",
                                        "useSsh",
                                        "sshHost",
                                        "sshPort",
                                        "sshUsername",
                                        "sshPrivateKey",
                                        "sshKeyPassphrase",
                                        "sshPassword",
                                        "useSshKey",
                                        "restBaseUrl",
                                        "restAuthType",
                                        "restAuthToken",
                                        "restCustomHeaders",
                                        "updatedAt",
                                        "orgId",
                                        "orgName",
                                        "teamResourceId",
                                        "orgGroupName",
                                        "accessLevel"}));
}

TEST(ConnectionProfileJson, MissingKeysTakeTheirDefaultsAndAreWrittenBackAsNull) {
    const ConnectionProfile p = ConnectionProfile::fromJson(minimalMap());
    EXPECT_EQ(p.sortOrder, 0);
    EXPECT_EQ(p.usageCount, 0);
    EXPECT_EQ(p.sshPort, 22);
    EXPECT_TRUE(p.useSshKey);
    EXPECT_FALSE(p.readOnly);
    EXPECT_FALSE(p.useSsh);
    EXPECT_FALSE(p.dbName.has_value());
    EXPECT_EQ(p.updatedAt.toMSecsSinceEpoch(), 0);
    EXPECT_EQ(p.updatedAt.timeSpec(), Qt::LocalTime);

    const Json out = p.toJson();
    EXPECT_EQ(out.size(), 32u);
    for (const char *key : {"dbName", "groupId", "sshGroupId", "environment", "sshHost", "sshUsername", "sshPrivateKey",
                            "sshKeyPassphrase", "sshPassword", "restBaseUrl", "restAuthType", "restAuthToken",
                            "restCustomHeaders", "orgId", "orgName", "teamResourceId", "orgGroupName", "accessLevel"})
        EXPECT_TRUE(out.at(key).is_null()) << key;
    // The epoch start in local time, without a zone suffix.
    EXPECT_EQ(QString::fromStdString(out.at("updatedAt").get<std::string>()),
              QDateTime::fromMSecsSinceEpoch(0, Qt::LocalTime).toString("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

TEST(ConnectionProfileJson, NullCountsAsMissing) {
    Json in = minimalMap();
    for (const char *key : {"sortOrder", "usageCount", "sshPort", "readOnly", "useSsh", "useSshKey", "dbName", "updatedAt"})
        in[key] = nullptr;
    const ConnectionProfile p = ConnectionProfile::fromJson(in);
    EXPECT_EQ(p.sshPort, 22);
    EXPECT_TRUE(p.useSshKey);
    EXPECT_FALSE(p.dbName.has_value());
    EXPECT_EQ(p.updatedAt.toMSecsSinceEpoch(), 0);
}

TEST(ConnectionProfileJson, WrongOrMissingValuesFailTheConversion) {
    struct Case {
        const char *what;
        std::function<void(Json &)> change;
    };
    const std::vector<Case> cases = {
        {"port as text", [](Json &j) { j["port"] = "3306"; }},
        {"port as fraction", [](Json &j) { j["port"] = 3306.5; }},
        {"no password", [](Json &j) { j.erase("password"); }},
        {"null id", [](Json &j) { j["id"] = nullptr; }},
        {"alias as number", [](Json &j) { j["alias"] = 7; }},
        {"optional text of another type", [](Json &j) { j["dbName"] = 5; }},
        {"flag as text", [](Json &j) { j["readOnly"] = "true"; }},
        {"counter as text", [](Json &j) { j["sortOrder"] = "1"; }},
        {"time as number", [](Json &j) { j["updatedAt"] = 1700000000000; }},
    };
    for (const auto &c : cases) {
        Json j = minimalMap();
        c.change(j);
        EXPECT_THROW(ConnectionProfile::fromJson(j), AppException) << c.what;
    }
    EXPECT_THROW(ConnectionProfile::fromJson(Json::array()), AppException);
}

TEST(ConnectionProfileJson, UpdatedAtIsReadLenientlyAndWrittenWithItsZone) {
    struct Case {
        const char *in;
        QString out; // empty: the default (epoch start)
    };
    const std::vector<Case> cases = {
        {"2024-03-05T10:20:30.123456Z", "2024-03-05T10:20:30.123456Z"},
        {"2024-03-05T10:20:30.120Z", "2024-03-05T10:20:30.120Z"},
        {"2024-03-05T10:20:30+07:00", "2024-03-05T03:20:30.000Z"},
        {"2024-03-05 10:20:30.5", "2024-03-05T10:20:30.500"},
        {"2024-03-05T10:20", "2024-03-05T10:20:00.000"},
        {"2024-03-05", "2024-03-05T00:00:00.000"},
        {"20240305T102030", "2024-03-05T10:20:30.000"},
        {"2024-03-05T10:20:30.1234567", "2024-03-05T10:20:30.123456"},
        {"yesterday", ""},
        {"2024-02-30T10:00:00", ""},
        {"", ""},
    };
    const QString epoch = QDateTime::fromMSecsSinceEpoch(0, Qt::LocalTime).toString("yyyy-MM-dd'T'HH:mm:ss.zzz");
    for (const auto &c : cases) {
        Json j = minimalMap();
        j["updatedAt"] = c.in;
        const Json out = ConnectionProfile::fromJson(j).toJson();
        EXPECT_EQ(QString::fromStdString(out.at("updatedAt").get<std::string>()), c.out.isEmpty() ? epoch : c.out) << c.in;
    }
}

TEST(ConnectionProfileJson, MicrosecondsAreDroppedOnceTheTimeIsReplaced) {
    Json j = minimalMap();
    j["updatedAt"] = "2024-03-05T10:20:30.123456";
    ConnectionProfile p = ConnectionProfile::fromJson(j);
    EXPECT_EQ(p.toJson().at("updatedAt"), "2024-03-05T10:20:30.123456");
    ConnectionProfile copy = p;
    EXPECT_EQ(copy.toJson().at("updatedAt"), "2024-03-05T10:20:30.123456");
    p.updatedAt = p.updatedAt.addSecs(60);
    EXPECT_EQ(p.toJson().at("updatedAt"), "2024-03-05T10:21:30.123");
}

TEST(ConnectionProfileCopy, CopyWithChangesOnlyWhatIsGivenAndCannotClear) {
    const ConnectionProfile p = ConnectionProfile::fromJson(fullMap());

    EXPECT_EQ(p.copyWith({}).toJson(), p.toJson());
    EXPECT_EQ(p.copyWith({.groupId = std::nullopt}).groupId, "g1");
    EXPECT_EQ(p.copyWith({.groupId = QString()}).groupId, "");
    EXPECT_EQ(p.copyWith({.dbName = std::nullopt}).dbName, "app");

    const QDateTime when = QDateTime::currentDateTime();
    const ConnectionProfile c = p.copyWith({.alias = "Renamed", .dbName = "other", .groupId = "g2", .updatedAt = when});
    Json expected = p.toJson();
    expected["alias"] = "Renamed";
    expected["dbName"] = "other";
    expected["groupId"] = "g2";
    expected["updatedAt"] = c.toJson().at("updatedAt");
    EXPECT_EQ(c.toJson(), expected);
    EXPECT_EQ(c.updatedAt, when);
}

TEST(ConnectionProfileEngines, FormOffersThirteenNamesInOrderAndFamiliesAreExact) {
    EXPECT_EQ(EngineNames::formEngines(), (QStringList{"MySQL", "PostgreSQL", "MongoDB", "Redis", "SQLite", "MSSQL", "Firestore",
                                                       "CockroachDB", "Supabase", "SSH Only", "REST API", "FTP", "SFTP"}));
    EXPECT_TRUE(EngineNames::isPostgresFamily("Supabase"));
    EXPECT_FALSE(EngineNames::isPostgresFamily("postgresql")); // names are case-sensitive
    EXPECT_TRUE(EngineNames::isMySqlFamily("MariaDB"));

    ConnectionProfile p("1", "a", "SSH Only", "h", 22, "u", "");
    EXPECT_TRUE(p.isSshOnly());
    p.engine = "ssh only";
    EXPECT_FALSE(p.isSshOnly());
}
} // namespace

TEST(ConnectionProfileAddress, ADatabaseFileShowsItsPathWithoutThePort) {
    struct Case {
        const char *engine, *host;
        int port;
        const char *address;
    } cases[] = {
        {"MySQL", "db.lan", 3306, "db.lan:3306"},
        {"PostgreSQL", "10.0.0.5", 5433, "10.0.0.5:5433"},
        {"SQLite", "/home/me/data/app.db", 3306, "/home/me/data/app.db"}, // the form's default port
        {"SQLite", "C:/data/a:b.db", 0, "C:/data/a:b.db"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ConnectionProfile("id", "", c.engine, c.host, c.port, "u", "").address(), c.address) << c.engine;
}

} // namespace connection_profile_test
