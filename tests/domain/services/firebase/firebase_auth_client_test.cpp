#include <QElapsedTimer>
#include <QSslServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "domain/services/firebase/firebase_auth_client.h"
#include "domain/services/firebase/service_account.h"
#include "support/await.h"
#include "support/firebase_fakes.h"
#include "support/loopback_http_server.h"

namespace firebase_auth_client_test {

using testawait::await;
using testawait::failureOf;

namespace {

class FirebaseAuth : public ::testing::Test {
protected:
    void SetUp() override { account = firebasefakes::makeAccount(dir.path()); }

    // The token endpoint at /token, a Google API at every other path that answers with the
    // request's Authorization header.
    HttpAnswer route(const HttpExchange &ex) {
        if (ex.path == "/token") return tokens.answer(ex);
        if (!ex.header("Authorization").startsWith("Bearer tok-"))
            return {401, R"({"error":{"code":401,"message":"Request had invalid authentication credentials.","status":"UNAUTHENTICATED"}})"};
        Json body = Json::object();
        body["auth"] = ex.header("Authorization").toStdString();
        return {200, QByteArray::fromStdString(body.dump())};
    }

    std::shared_ptr<FirebaseAuthClient> obtain(FirebaseEndpoints endpoints) {
        return await(FirebaseAuthClient::obtain(ServiceAccounts::fromJsonString(account.json), ServiceAccounts::firebaseScopes(),
                                                std::move(endpoints)));
    }

    QTemporaryDir dir;
    firebasefakes::Account account;
    firebasefakes::TokenEndpoint tokens{QString()};
    LoopbackHttpServer server{[this](const HttpExchange &ex) { return route(ex); }};
};

} // namespace

TEST_F(FirebaseAuth, TheAssertionIsASignedJwtWithTheScopesInOrder) {
    tokens = firebasefakes::TokenEndpoint(account.publicKeyPem);
    FirebaseEndpoints endpoints = firebasefakes::endpointsAt(server);
    endpoints.nowSecs = [] { return qint64(1700000000); };
    auto client = obtain(endpoints);
    ASSERT_EQ(tokens.assertions.size(), 1);
    EXPECT_TRUE(firebasefakes::signatureHolds(tokens.assertions[0], account.publicKeyPem));
    const auto jwt = firebasefakes::decode(tokens.assertions[0]);
    EXPECT_EQ(jwt.header.dump(), R"({"alg":"RS256","typ":"JWT"})");
    EXPECT_EQ(jwt.claims["iss"], "robot@shop-test.iam.gserviceaccount.com");
    EXPECT_EQ(jwt.claims["scope"], "https://www.googleapis.com/auth/datastore https://www.googleapis.com/auth/identitytoolkit "
                                   "https://www.googleapis.com/auth/firebase.messaging");
    EXPECT_EQ(jwt.claims["aud"], (server.baseUrl() + "/token").toStdString());
    EXPECT_EQ(jwt.claims["iat"], 1700000000);
    EXPECT_EQ(jwt.claims["exp"], 1700003600);
    const HttpExchange request = server.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_TRUE(request.body.startsWith("grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Ajwt-bearer&assertion="));
    // Another key signs nothing the endpoint accepts.
    QTemporaryDir other;
    const auto stranger = firebasefakes::makeAccount(other.path());
    EXPECT_FALSE(firebasefakes::signatureHolds(tokens.assertions[0], stranger.publicKeyPem));
}

TEST_F(FirebaseAuth, TheTokenIsReusedWithinItsLifetimeAndRenewedAfter) {
    tokens = firebasefakes::TokenEndpoint(account.publicKeyPem);
    qint64 now = 1700000000;
    FirebaseEndpoints endpoints = firebasefakes::endpointsAt(server);
    endpoints.nowSecs = [&now] { return now; };
    auto client = obtain(endpoints);
    const QUrl api(server.baseUrl() + "/v1/projects/shop-test/databases/(default)/documents:listCollectionIds");
    const struct {
        qint64 at;
        const char *token;
    } steps[] = {
        {1700000000, "Bearer tok-1"},
        {1700000000 + 3600 - 61, "Bearer tok-1"}, // more than a minute left
        {1700000000 + 3600 - 60, "Bearer tok-2"}, // a minute before expiry: renewed
        {1700000000 + 3600, "Bearer tok-2"},
    };
    for (const auto &s : steps) {
        now = s.at;
        EXPECT_EQ(await(client->send("POST", api, Json::object()))["auth"], s.token) << s.at;
    }
    EXPECT_EQ(tokens.issued, 2);
    // Requests that wait for one renewal share it.
    now += 7200;
    auto a = client->send("GET", api);
    auto b = client->send("GET", api);
    EXPECT_EQ(await(a)["auth"], "Bearer tok-3");
    EXPECT_EQ(await(b)["auth"], "Bearer tok-3");
    EXPECT_EQ(tokens.issued, 3);
}

TEST_F(FirebaseAuth, CredentialFailuresUseTheirMessagesAndNeverTheKey) {
    const struct {
        Json change;
        QString message;
    } cases[] = {
        {{{"type", "authorized_user"}}, "The given credentials are not of type service_account (was: authorized_user)."},
        {{{"type", nullptr}}, "The given credentials are not of type service_account (was: null)."},
        {{{"client_id", nullptr}}, "The given credentials do not contain all the fields: client_id, private_key and client_email."},
        {{{"private_key", 42}}, "The given credentials do not contain all the fields: client_id, private_key and client_email."},
        {{{"client_email", nullptr}}, "The given credentials do not contain all the fields: client_id, private_key and client_email."},
    };
    for (const auto &c : cases) {
        const auto a = firebasefakes::makeAccount(dir.path(), c.change);
        try {
            (void)ServiceAccounts::fromJsonString(a.json);
            ADD_FAILURE() << c.change.dump();
        } catch (const AppException &e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // A key that is no PEM RSA key fails at the connect, and the message does not repeat it.
    const QString bad = "-----BEGIN PRIVATE KEY-----\nbm90IGEga2V5\n-----END PRIVATE KEY-----\n";
    const auto a = firebasefakes::makeAccount(dir.path(), {{"private_key", bad.toStdString()}});
    const QString failure = failureOf(FirebaseAuthClient::obtain(ServiceAccounts::fromJsonString(a.json), ServiceAccounts::firebaseScopes(),
                                                                 firebasefakes::endpointsAt(server)));
    EXPECT_EQ(failure, "The private key of the service account is not a PEM RSA private key.");
    EXPECT_TRUE(server.requests().isEmpty()) << "nothing is sent without a signature";
}

TEST_F(FirebaseAuth, ErrorStatusesGiveTheEndpointsErrorText) {
    tokens = firebasefakes::TokenEndpoint(account.publicKeyPem);
    auto client = obtain(firebasefakes::endpointsAt(server));
    server.setHandler([](const HttpExchange &ex) -> HttpAnswer {
        if (ex.path.endsWith("/401")) return {401, R"({"error":{"code":401,"message":"Request had invalid authentication credentials.","status":"UNAUTHENTICATED"}})"};
        if (ex.path.endsWith("/400")) return {400, R"({"error":{"code":400,"message":"Invalid value at 'pageSize'","status":"INVALID_ARGUMENT"}})"};
        if (ex.path.endsWith("/moved")) return {302, {}, {}, false, {{"Location", "https://elsewhere.example/"}}};
        return {500, "oops", "text/plain"};
    });
    const struct {
        const char *path;
        QString failure;
    } cases[] = {
        {"/401", "HTTP 401 UNAUTHENTICATED: Request had invalid authentication credentials."},
        {"/400", "HTTP 400 INVALID_ARGUMENT: Invalid value at 'pageSize'"},
        {"/moved", "HTTP 302"},
        {"/plain", "HTTP 500"},
    };
    for (const auto &c : cases) EXPECT_EQ(failureOf(client->send("GET", QUrl(server.baseUrl() + c.path))), c.failure) << c.path;
}

TEST_F(FirebaseAuth, TheTokenServicesRefusalIsTheConnectsFailure) {
    // The endpoint knows another key: the signature does not hold.
    QTemporaryDir other;
    tokens = firebasefakes::TokenEndpoint(firebasefakes::makeAccount(other.path()).publicKeyPem);
    account = firebasefakes::makeAccount(dir.path());
    EXPECT_EQ(failureOf(FirebaseAuthClient::obtain(ServiceAccounts::fromJsonString(account.json), ServiceAccounts::firebaseScopes(),
                                                   firebasefakes::endpointsAt(server))),
              "HTTP 400 invalid_grant: Invalid JWT Signature.");
    server.setHandler([](const HttpExchange &) -> HttpAnswer { return {401, R"({"error":"invalid_client","error_description":"The OAuth client was not found."})"}; });
    EXPECT_EQ(failureOf(FirebaseAuthClient::obtain(ServiceAccounts::fromJsonString(account.json), ServiceAccounts::firebaseScopes(),
                                                   firebasefakes::endpointsAt(server))),
              "HTTP 401 invalid_client: The OAuth client was not found.");
}

TEST_F(FirebaseAuth, TheQuotaProjectGoesInItsHeader) {
    tokens = firebasefakes::TokenEndpoint(account.publicKeyPem);
    for (const bool quota : {false, true}) {
        account = firebasefakes::makeAccount(dir.path(), quota ? Json{{"quota_project_id", "billing-1"}} : Json::object());
        auto client = obtain(firebasefakes::endpointsAt(server));
        (void)await(FirebaseRestApi::identityToolkit(client).send("POST", "downloadAccount", Json{{"maxResults", 1000}}));
        const HttpExchange last = server.requests().last();
        EXPECT_EQ(last.path, "/identitytoolkit/v3/relyingparty/downloadAccount");
        EXPECT_EQ(last.header("Content-Type"), "application/json");
        EXPECT_EQ(last.body, R"({"maxResults":1000})");
        EXPECT_EQ(last.hasHeader("x-goog-user-project"), quota);
        if (quota) {
            EXPECT_EQ(last.header("x-goog-user-project"), "billing-1");
        }
    }
}

TEST_F(FirebaseAuth, SilentAndTricklingEndpointsFailAtTheLimits) {
    const struct {
        const char *what;
        HttpAnswer answer;
        int atLeastMs;
    } cases[] = {
        {"never answers: the idle limit", HttpAnswer{200, {}, "application/json", true}, 700},
        {"trickles: the deadline", HttpAnswer{200, QByteArray(200, ' '), "application/json", false, {}, 0, false, 100}, 1400},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        server.setHandler([&](const HttpExchange &) { return c.answer; });
        QElapsedTimer t;
        t.start();
        const QString failure = failureOf(FirebaseAuthClient::obtain(ServiceAccounts::fromJsonString(account.json),
                                                                     ServiceAccounts::firebaseScopes(), firebasefakes::endpointsAt(server, 800, 1500)),
                                          15000);
        EXPECT_FALSE(failure.isEmpty());
        EXPECT_GE(t.elapsed(), c.atLeastMs);
        EXPECT_LT(t.elapsed(), 8000);
    }
}

TEST_F(FirebaseAuth, CloseAbortsPendingRequestsAndRefusesNewOnes) {
    tokens = firebasefakes::TokenEndpoint(account.publicKeyPem);
    auto client = obtain(firebasefakes::endpointsAt(server, 5000, 10000));
    server.setHandler([](const HttpExchange &) { return HttpAnswer{200, {}, "application/json", true}; });
    QFuture<Json> pending = client->send("GET", QUrl(server.baseUrl() + "/v1/slow"));
    testawait::spinUntil([&] { return server.requests().size() == 2; }, 3000);
    QElapsedTimer t;
    t.start();
    client->close();
    EXPECT_FALSE(failureOf(pending, 3000).isEmpty());
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_EQ(failureOf(client->send("GET", QUrl(server.baseUrl() + "/v1/x"))), "The Firebase connection is closed.");
}

TEST_F(FirebaseAuth, TlsWorksWhenTrustedAndFailsOtherwise) {
    QString error;
    const auto tls = makeLoopbackTls(dir.path(), &error);
    ASSERT_TRUE(tls) << error.toStdString();
    tokens = firebasefakes::TokenEndpoint(account.publicKeyPem);
    LoopbackHttpServer secure([this](const HttpExchange &ex) { return route(ex); }, tls->server);
    FirebaseEndpoints endpoints = firebasefakes::endpointsAt(secure);
    EXPECT_FALSE(failureOf(FirebaseAuthClient::obtain(ServiceAccounts::fromJsonString(account.json), ServiceAccounts::firebaseScopes(),
                                                      endpoints))
                     .isEmpty())
        << "an untrusted certificate fails";
    endpoints.extraTrust = {tls->certificate};
    auto client = obtain(endpoints);
    EXPECT_EQ(await(FirebaseRestApi::firestore(client).send("GET", "v1/projects/shop-test/databases/(default)/documents"))["auth"],
              "Bearer tok-1");
}

} // namespace firebase_auth_client_test
