#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "domain/services/cloud_sync/cloud_sync_service.h"
#include "domain/services/db/http_call.h"
#include "support/await.h"
#include "support/closed_port.h"
#include "support/loopback_http_server.h"
#include "support/sync_server.h"

namespace cloud_sync_service_test {

namespace {

constexpr int kWaitMs = 30000;
const QString kUser = QStringLiteral("ana");
const QString kPassword = QStringLiteral("sandi-rahasia-1");

struct Outcome {
    QString code; // empty: no failure
    QString message;
    std::string other; // a failure that is not a SyncException
};

template <typename T> Outcome outcomeOf(QFuture<T> f, T *result = nullptr) {
    if (!async::waitFor(f, kWaitMs)) return {{}, {}, "did not finish"};
    try {
        f.waitForFinished();
        T value = f.result();
        if (result) *result = value;
    } catch (const SyncException &e) {
        return {e.error(), e.message(), {}};
    } catch (const std::exception &e) {
        return {{}, {}, e.what()};
    }
    return {};
}

SyncRecord sampleRecord(const QString &id, qint64 updatedAt) {
    return {id, QStringLiteral("notes"), QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA=="), QStringLiteral("AAECAwQFBgcICQoL"), updatedAt, false};
}

} // namespace

TEST(SyncRecordTest, ReadsAndWritesTheServerForm) {
    const Json base = {{"id", "n1"}, {"type", "notes"}, {"data", "ZGF0YQ=="}, {"nonce", "bm9uY2U="}, {"updated_at", 1700000000123}};
    struct Case {
        const char *name;
        std::function<void(Json &)> change;
        bool readable;
        bool deleted = false;
        qint64 updatedAt = 1700000000123;
    };
    const Case cases[] = {
        {"plain", [](Json &) {}, true},
        {"deleted true", [](Json &j) { j["deleted"] = true; }, true, true},
        {"deleted as text", [](Json &j) { j["deleted"] = "true"; }, true},
        {"deleted as 1", [](Json &j) { j["deleted"] = 1; }, true},
        {"deleted null", [](Json &j) { j["deleted"] = nullptr; }, true},
        {"fractional time", [](Json &j) { j["updated_at"] = 1.9; }, true, false, 1},
        {"negative fraction", [](Json &j) { j["updated_at"] = -1.9; }, true, false, -1},
        {"rev number", [](Json &j) { j["rev"] = 5; }, true},
        {"rev null", [](Json &j) { j["rev"] = nullptr; }, true},
        {"rev text", [](Json &j) { j["rev"] = "5"; }, false},
        {"no nonce", [](Json &j) { j.erase("nonce"); }, false},
        {"id null", [](Json &j) { j["id"] = nullptr; }, false},
        {"type number", [](Json &j) { j["type"] = 3; }, false},
        {"time as text", [](Json &j) { j["updated_at"] = "1700000000123"; }, false},
        {"time missing", [](Json &j) { j.erase("updated_at"); }, false},
        {"time past 64 bits", [](Json &j) { j["updated_at"] = 1e300; }, false},
        {"not an object", [](Json &j) { j = Json::array({1}); }, false},
    };
    for (const Case &c : cases) {
        Json j = base;
        c.change(j);
        if (!c.readable) {
            EXPECT_THROW(SyncRecord::fromJson(j), AppException) << c.name;
            continue;
        }
        const SyncRecord r = SyncRecord::fromJson(j);
        EXPECT_EQ(r.deleted, c.deleted) << c.name;
        EXPECT_EQ(r.updatedAt, c.updatedAt) << c.name;
        EXPECT_EQ(r.id, QStringLiteral("n1")) << c.name;
    }

    Json withRev = base;
    withRev["rev"] = 9;
    withRev["deleted"] = true;
    EXPECT_EQ(SyncRecord::fromJson(withRev).toPushJson().dump(),
              R"({"id":"n1","type":"notes","data":"ZGF0YQ==","nonce":"bm9uY2U=","updated_at":1700000000123,"deleted":true})");
}

// The client against the loopback server, one server per case. Each case may log in before the
// server starts misbehaving, so the token it holds is a real one.
TEST(CloudSyncServiceTest, AnswersAndFailuresBecomeSyncResults) {
    enum class Op { registration, login, health, pull, push };
    struct Case {
        const char *name;
        std::function<void(SyncServer::Switches &)> misbehave;
        Op op;
        QString code;
        QString message;
        QString prefix = {};       // the server's path prefix
        QString addressTail = {};  // appended to the server's address
        QString address = {};      // instead of the server's address
        QString token = {};        // instead of the real token
        int timeoutMs = CloudSyncService::kTimeoutMs;
        QString expectTarget = {}; // the path and query the server saw
    };
    const Case cases[] = {
        {"trailing slashes go, prefix stays", {}, Op::pull, {}, {}, "/api/v1", "//", {}, {}, CloudSyncService::kTimeoutMs,
         "/api/v1/sync/pull?since=0"},
        {"health is 404: nothing", [](auto &s) { s.health404 = true; }, Op::health, {}, {}},
        {"health with a failing database", [](auto &s) { s.dbFailing = true; }, Op::health, {}, {}},
        {"database failing elsewhere", [](auto &s) { s.dbFailing = true; }, Op::pull, "server_error", "database is locked"},
        {"404 without error", {}, Op::login, "http_404", "no such endpoint", {}, "/elsewhere"},
        {"500 HTML page", [](auto &s) { s.html500 = true; }, Op::pull, "bad_response", "HTTP 500"},
        {"200 array", [](auto &s) { s.arrayBody = true; }, Op::login, "bad_response", "HTTP 200"},
        {"200 not JSON", [](auto &s) { s.notJson = true; }, Op::health, "bad_response", "HTTP 200"},
        {"login without token", [](auto &s) { s.loginWithoutToken = true; }, Op::login, "network_error",
         "type error: \"token\" is not a text"},
        {"past the deadline", [](auto &s) { s.delayMs = 1500; }, Op::push, "network_error", HttpCall::timeoutText(200, "127.0.0.1"), {},
         {}, {}, {}, 200},
        {"error without message", [](auto &s) { s.errorsWithoutMessage = true; }, Op::pull, "invalid_token", "", {}, {}, {},
         "not-a-token"},
        {"server's message passed on", {}, Op::pull, "invalid_token", "The token is invalid or has expired", {}, {}, {}, "not-a-token"},
        {"https required", [](auto &s) { s.httpsRequired = true; }, Op::registration, "https_required", "This server accepts HTTPS only"},
        {"taken name", {}, Op::registration, "username_taken", "That username is taken"},
        {"closed port", {}, Op::health, "network_error", {}, {}, {}, testenv::closedPortUrl()},
        {"address that does not parse", {}, Op::login, "network_error", {}, {}, {}, "http://["},
        {"no password in the failure text", {}, Op::login, "network_error", {}, {}, {}, "http://ana:rahasia@[::1"},
        {"not http", {}, Op::login, "network_error", {}, {}, {}, "ftp://127.0.0.1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SyncServer server(c.prefix);
        CloudSyncService setup(server.baseUrl());
        testawait::await(setup.registerAccount(kUser, kPassword), kWaitMs);
        const QString token = testawait::await(setup.login(kUser, kPassword), kWaitMs).token;
        if (c.misbehave) c.misbehave(server.switches());

        CloudSyncService client(c.address.isEmpty() ? server.baseUrl() + c.addressTail : c.address, c.timeoutMs);
        const QString useToken = c.token.isEmpty() ? token : c.token;
        Outcome out;
        switch (c.op) {
        case Op::registration:
            out = outcomeOf(client.registerAccount(kUser, QStringLiteral("another-password")));
            break;
        case Op::login:
            out = outcomeOf(client.login(kUser, kPassword));
            break;
        case Op::health: {
            std::optional<Json> health = Json();
            out = outcomeOf(client.health(), &health);
            if (out.code.isEmpty() && out.other.empty()) {
                if (server.switches().health404) {
                    EXPECT_FALSE(health.has_value());
                } else if (server.switches().dbFailing) {
                    EXPECT_EQ(health->value("ok", true), false);
                }
            }
            break;
        }
        case Op::pull:
            out = outcomeOf(client.pull(useToken, 0));
            break;
        case Op::push:
            out = outcomeOf(client.push(useToken, {sampleRecord("n1", 1)}));
            break;
        }
        EXPECT_EQ(out.other, "") << "every failure is a SyncException";
        EXPECT_EQ(out.code, c.code);
        if (!c.message.isNull()) { EXPECT_EQ(out.message, c.message); }
        if (c.code == QLatin1String("network_error")) { EXPECT_FALSE(out.message.isEmpty()) << "the failure's own text"; }
        EXPECT_FALSE(out.message.contains(QLatin1String("rahasia")) || out.message.contains(kPassword)) << out.message.toStdString();
        if (!c.expectTarget.isEmpty()) { EXPECT_EQ(server.requests().last().rawTarget, c.expectTarget); }
    }
}

TEST(CloudSyncServiceTest, SendsTheTabledHeadersAndBodies) {
    SyncServer server;
    CloudSyncService client(server.baseUrl());
    testawait::await(client.registerAccount(kUser, kPassword), kWaitMs);
    const QString token = testawait::await(client.login(kUser, kPassword), kWaitMs).token;
    testawait::await(client.health(), kWaitMs);
    testawait::await(client.pull(token, 42), kWaitMs);
    testawait::await(client.push(token, {sampleRecord("n1", 7)}), kWaitMs);

    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 5);
    struct Expect {
        QByteArray method;
        QString target;
        bool json;
        bool bearer;
    };
    const Expect expected[] = {
        {"POST", "/auth/register", true, false}, {"POST", "/auth/login", true, false}, {"GET", "/health", false, false},
        {"GET", "/sync/pull?since=42", false, true}, {"POST", "/sync/push", true, true},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(expected[i].target.toStdString());
        EXPECT_EQ(seen[i].method, expected[i].method);
        EXPECT_EQ(seen[i].rawTarget, expected[i].target);
        EXPECT_EQ(seen[i].hasHeader("Content-Type"), expected[i].json);
        if (expected[i].json) { EXPECT_EQ(seen[i].header("Content-Type"), "application/json"); }
        EXPECT_EQ(seen[i].hasHeader("Authorization"), expected[i].bearer);
        if (expected[i].bearer) { EXPECT_EQ(seen[i].header("Authorization"), "Bearer " + token.toUtf8()); }
        EXPECT_FALSE(seen[i].hasHeader("Cookie"));
    }
    EXPECT_EQ(seen[1].body, R"({"username":"ana","password":"sandi-rahasia-1"})");
    EXPECT_EQ(seen[4].body, R"({"records":[{"id":"n1","type":"notes","data":"AAAAAAAAAAAAAAAAAAAAAA==","nonce":"AAECAwQFBgcICQoL","updated_at":7,"deleted":false}]})");
}

// A redirect is an answer like any other: the token is never carried to another address.
TEST(CloudSyncServiceTest, RedirectsAreNotFollowed) {
    LoopbackHttpServer elsewhere([](const HttpExchange &) { return HttpAnswer{200, R"({"records":[],"server_rev":1})"}; });
    LoopbackHttpServer server([&elsewhere](const HttpExchange &) {
        return HttpAnswer{302, "{}", "application/json", false, {{"Location", (elsewhere.baseUrl() + "/sync/pull?since=0").toUtf8()}}};
    });
    CloudSyncService client(server.baseUrl());
    const Outcome out = outcomeOf(client.pull(QStringLiteral("secret-token"), 0));
    EXPECT_EQ(out.code, QStringLiteral("network_error"));
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST(CloudSyncServiceTest, TokensExpireByTheServersClock) {
    qint64 now = 1700000000000;
    SyncServer server(QString(), std::nullopt, [&now] { return now; });
    CloudSyncService client(server.baseUrl());
    testawait::await(client.registerAccount(kUser, kPassword), kWaitMs);
    const SyncAuth auth = testawait::await(client.login(kUser, kPassword), kWaitMs);
    EXPECT_EQ(auth.expiresAt, now + SyncServer::kTokenLifetimeMs);
    EXPECT_EQ(outcomeOf(client.pull(auth.token, 0)).code, QString());
    now = auth.expiresAt;
    EXPECT_EQ(outcomeOf(client.pull(auth.token, 0)).code, QStringLiteral("invalid_token"));
}

TEST(CloudSyncServiceTest, HttpsNeedsATrustedCertificate) {
    QTemporaryDir folder;
    QString reason;
    const auto tls = makeLoopbackTls(folder.path(), &reason);
    ASSERT_TRUE(tls) << reason.toStdString();
    SyncServer server(QString(), tls->server);
    ASSERT_TRUE(server.baseUrl().startsWith("https://"));

    CloudSyncService untrusting(server.baseUrl());
    const Outcome refused = outcomeOf(untrusting.registerAccount(kUser, kPassword));
    EXPECT_EQ(refused.code, QStringLiteral("network_error"));
    EXPECT_TRUE(server.requests().isEmpty()) << "nothing was sent over the unverified connection";

    CloudSyncService trusting(server.baseUrl());
    trusting.trustCertificatesForTesting({tls->certificate});
    EXPECT_FALSE(testawait::await(trusting.registerAccount(kUser, kPassword), kWaitMs).isEmpty());
}

TEST(CloudSyncServiceTest, DisposedClientFailsAsNetworkError) {
    SyncServer server;
    CloudSyncService client(server.baseUrl());
    client.dispose();
    const Outcome out = outcomeOf(client.health());
    EXPECT_EQ(out.code, QStringLiteral("network_error"));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(CloudSyncServiceTest, ExceptionTextFormAndGuard) {
    EXPECT_EQ(SyncException("invalid_token", "").toString(), QStringLiteral("SyncException(invalid_token): "));
    EXPECT_EQ(CloudSyncService::_guarded(std::make_exception_ptr(SyncException("no_token", "x"))).error(), QStringLiteral("no_token"));
    const SyncException converted = CloudSyncService::_guarded(std::make_exception_ptr(AppException("Connection refused")));
    EXPECT_EQ(converted.error(), QStringLiteral("network_error"));
    EXPECT_EQ(converted.message(), QStringLiteral("Connection refused"));
}

} // namespace cloud_sync_service_test
