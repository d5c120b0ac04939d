#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "domain/services/firebase/firestore_values.h"
#include "domain/services/security/secure_store.h"
#include "platform/keychain.h"
#include "platform/preferences.h"
#include "presentation/screens/firebase_manager/firebase_manager_state.h"
#include "presentation/widgets/file_picker.h"
#include "support/await.h"
#include "support/firebase_fakes.h"
#include "support/locked_keychain.h"
#include "support/test_env.h"

namespace firebase_manager_state_test {

using testawait::await;
using testawait::spinUntil;

namespace {

const QString kKey = FirebaseManagerState::kProjectsKey;

class FirebaseState : public testenv::KeyFilesTest {
protected:
    void SetUp() override {
        KeyFilesTest::SetUp();
        account = firebasefakes::makeAccount(dir.path());
        tokens = firebasefakes::TokenEndpoint(account.publicKeyPem);
    }
    void TearDown() override {
        FilePicker::setAnswerForTesting({});
        KeyFilesTest::TearDown();
    }

    std::unique_ptr<FirebaseManagerState> state() {
        auto s = std::make_unique<FirebaseManagerState>(nullptr, firebasefakes::endpointsAt(server));
        QObject::connect(s.get(), &FirebaseManagerState::message, [this](const QString &m) { messages << m; });
        return s;
    }
    QString file(const QString &name, const QString &text) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
        return path;
    }
    // The next file dialog answers `path`.
    void pick(const QString &path) {
        FilePicker::setAnswerForTesting([path](FilePicker::Kind, const QString &) { return std::optional<QString>(path); });
    }
    std::optional<QString> stored() { return Preferences::instance().getString(kKey); }
    QString revealedStore() { return await(SecureStore::reveal(stored().value_or(""))); }
    static bool connectedTo(const FirebaseManagerState &s, const QString &id) {
        return !s._connecting && s._selectedProject && s._selectedProject->id == id && s._authClient && s._firestoreApi &&
               s._identityToolkitApi && s._messagingApi;
    }
    static FirebaseProject project(const QString &id, const QString &json) {
        return {id, "shop-test", "robot@shop-test.iam.gserviceaccount.com", json};
    }

    QTemporaryDir dir;
    firebasefakes::Account account;
    firebasefakes::TokenEndpoint tokens{QString()};
    LoopbackHttpServer server{[this](const HttpExchange &ex) {
        if (ex.path == "/token") return tokens.answer(ex);
        return HttpAnswer{404, "{}"};
    }};
    QStringList messages;
};

} // namespace

TEST_F(FirebaseState, LoadingTheSavedList) {
    {
        auto s = state();
        await(s->_loadSavedProjects());
        EXPECT_TRUE(s->_projects.isEmpty());
        EXPECT_FALSE(stored()) << "no value: nothing is written";
    }
    // A plain list is written back protected; the second load writes nothing.
    const QList<FirebaseProject> two{project("a", account.json), project("b", "{}")};
    Json plain = Json::array();
    for (const auto &p : two) plain.push_back(p.toJson());
    Preferences::instance().setString(kKey, QString::fromStdString(plain.dump()));
    {
        auto s = state();
        await(s->_loadSavedProjects());
        EXPECT_EQ(s->_projects, two);
        ASSERT_TRUE(spinUntil([&] { return SecureStore::isProtected(stored().value_or("")); }));
        EXPECT_EQ(revealedStore(), QString::fromStdString(plain.dump()));
        EXPECT_FALSE(stored()->contains("PRIVATE KEY"));
    }
    const QString once = *stored();
    {
        auto s = state();
        await(s->_loadSavedProjects());
        EXPECT_EQ(s->_projects, two);
        QTest::qWait(50);
        EXPECT_EQ(*stored(), once);
    }
}

TEST_F(FirebaseState, AnUnreadableListLoadsNothingAndIsKept) {
    const QString bad = R"([{"id":"a","projectId":"p","clientEmail":"e"}])"; // no jsonString
    Preferences::instance().setString(kKey, bad);
    auto s = state();
    await(s->_loadSavedProjects());
    EXPECT_TRUE(s->_projects.isEmpty());
    EXPECT_EQ(stored(), bad) << "the value stays as it was";
    const auto kept = Preferences::instance().getString(kKey + "_unreadable_backup");
    ASSERT_TRUE(kept);
    EXPECT_EQ(await(SecureStore::reveal(*kept)), bad);
    // The next import does not lose it.
    pick(file("sa.json", account.json));
    await(s->_pickServiceAccount());
    EXPECT_EQ(s->_projects.size(), 1);
    EXPECT_TRUE(Preferences::instance().getString(kKey + "_unreadable_backup"));
}

TEST_F(FirebaseState, ImportingTheSameFileTwiceGivesTwoEntriesAndConnects) {
    auto s = state();
    await(s->_loadSavedProjects());
    const QString path = file("sa.json", account.json);
    pick(path);
    await(s->_pickServiceAccount());
    await(s->_pickServiceAccount());
    ASSERT_EQ(s->_projects.size(), 2);
    EXPECT_NE(s->_projects[0].id, s->_projects[1].id);
    EXPECT_EQ(QUuid(s->_projects[0].id).version(), QUuid::Random);
    EXPECT_EQ(s->_projects[0].projectId, "shop-test");
    EXPECT_EQ(s->_projects[0].jsonString, account.json);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    // Each import connects to its entry after the save, without being waited for.
    EXPECT_TRUE(spinUntil([&] { return connectedTo(*s, s->_projects[1].id); }));
    Json saved = Json::parse(revealedStore().toStdString());
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1]["id"], s->_projects[1].id.toStdString());
    // Deleting one leaves the other.
    const FirebaseProject other = s->_projects[0];
    await(s->_deleteProject(s->_projects[1]));
    EXPECT_EQ(s->_projects, QList<FirebaseProject>{other});
    EXPECT_FALSE(s->_selectedProject) << "deleting the connected project disconnects";
    EXPECT_FALSE(s->_authClient);
    EXPECT_EQ(Json::parse(revealedStore().toStdString()).size(), 1u);
}

TEST_F(FirebaseState, ImportFailuresShowTheirSnackAndChangeNothing) {
    const QString prefix = AppStrings::of("fb_error_importing_json") + ": ";
    const struct {
        const char *what;
        QString text; // the file's text
        QString message;
    } cases[] = {
        {"an array", "[1, 2]", prefix + "The file holds no JSON object."},
        {"no client_email", R"({"project_id":"p"})", prefix + "Invalid Service Account JSON. Missing project_id or client_email."},
        {"no project_id", R"({"client_email":"e"})", prefix + "Invalid Service Account JSON. Missing project_id or client_email."},
        {"a number for project_id", R"({"project_id":7,"client_email":"e"})", prefix + "\"project_id\" is not text."},
        {"not JSON", "{oops", prefix + "The file is not JSON."},
    };
    auto s = state();
    await(s->_loadSavedProjects());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        pick(file("bad.json", c.text));
        await(s->_pickServiceAccount());
        EXPECT_EQ(messages, QStringList{c.message});
        EXPECT_TRUE(s->_projects.isEmpty());
        EXPECT_FALSE(s->_connecting);
    }
    EXPECT_FALSE(stored());
    EXPECT_TRUE(server.requests().isEmpty()) << "no connection attempt";
    // A cancelled dialog: nothing at all.
    FilePicker::setAnswerForTesting([](FilePicker::Kind, const QString &) { return std::optional<QString>(); });
    messages.clear();
    await(s->_pickServiceAccount());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(FirebaseState, AFileWithoutAKeyImportsThenFailsToConnect) {
    const auto keyless = firebasefakes::makeAccount(dir.path(), {{"private_key", nullptr}});
    auto s = state();
    await(s->_loadSavedProjects());
    pick(file("nokey.json", keyless.json));
    await(s->_pickServiceAccount());
    ASSERT_EQ(s->_projects.size(), 1);
    ASSERT_TRUE(spinUntil([&] { return s->_connectError.has_value(); }));
    EXPECT_EQ(*s->_connectError, "The given credentials do not contain all the fields: client_id, private_key and client_email.");
    EXPECT_FALSE(s->_selectedProject);
    EXPECT_FALSE(s->_connecting);
    EXPECT_EQ(s->_projects.size(), 1) << "the entry stays";
}

TEST_F(FirebaseState, WithoutProtectionNothingIsStoredInClear) {
    SecureStore::resetForTesting();
    Keychain::setInstance(std::make_unique<LockedKeychain>());
    Keychain::setKeyFile(std::make_unique<LockedKeychain>());
    auto s = state();
    await(s->_loadSavedProjects());
    pick(file("sa.json", account.json));
    await(s->_pickServiceAccount());
    EXPECT_FALSE(stored()) << "nothing written";
    EXPECT_TRUE(s->_projects.isEmpty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], AppStrings::of("fb_error_importing_json") + ": Kunci tidak tersedia.");
    EXPECT_FALSE(messages[0].contains("PRIVATE KEY"));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(FirebaseState, ConnectingAndDisconnecting) {
    auto s = state();
    const FirebaseProject first = project("one", account.json);
    const FirebaseProject second = project("two", account.json);
    s->_projects = {first, second};
    s->_selectedService = 2;
    s->_collections = {"orders"};
    await(s->_connectToProject(first));
    ASSERT_TRUE(connectedTo(*s, "one"));
    EXPECT_EQ(s->_selectedService, 0);
    EXPECT_TRUE(s->_collections.isEmpty());
    const std::shared_ptr<FirebaseAuthClient> firstClient = s->_authClient;
    // A second project: the first client is closed before the new one is made.
    auto next = s->_connectToProject(second);
    EXPECT_TRUE(firstClient->isClosed());
    EXPECT_TRUE(s->_connecting);
    EXPECT_EQ(s->_selectedProject->id, "two");
    await(next);
    ASSERT_TRUE(connectedTo(*s, "two"));
    EXPECT_EQ(s->_firestoreApi->url("v1/x").toString(), server.baseUrl() + "/v1/x");
    EXPECT_EQ(s->_identityToolkitApi->url("downloadAccount").toString(), server.baseUrl() + "/identitytoolkit/v3/relyingparty/downloadAccount");
    // Deleting another project leaves the connection.
    await(s->_deleteProject(first));
    EXPECT_TRUE(connectedTo(*s, "two"));
    const std::shared_ptr<FirebaseAuthClient> client = s->_authClient;
    s->_connectError = "old";
    s->_disconnect();
    EXPECT_TRUE(client->isClosed());
    EXPECT_FALSE(s->_selectedProject);
    EXPECT_FALSE(s->_authClient || s->_firestoreApi || s->_identityToolkitApi || s->_messagingApi);
    EXPECT_EQ(s->_connectError, "old") << "disconnect keeps the last error";
}

TEST_F(FirebaseState, OfOverlappingConnectsTheLaterWins) {
    auto s = state();
    const FirebaseProject slow = project("slow", account.json);
    const FirebaseProject quick = project("quick", account.json);
    int calls = 0;
    server.setHandler([&](const HttpExchange &ex) {
        HttpAnswer a = tokens.answer(ex);
        if (++calls == 1) a.delayMs = 600;
        return a;
    });
    auto earlier = s->_connectToProject(slow);
    auto later = s->_connectToProject(quick);
    await(later);
    ASSERT_TRUE(connectedTo(*s, "quick"));
    const auto winner = s->_authClient;
    await(earlier);
    QTest::qWait(50);
    EXPECT_TRUE(connectedTo(*s, "quick"));
    EXPECT_EQ(s->_authClient, winner);
    EXPECT_FALSE(winner->isClosed());
}

TEST_F(FirebaseState, DisposalClosesTheClient) {
    auto s = state();
    await(s->_connectToProject(project("one", account.json)));
    const auto client = s->_authClient;
    ASSERT_TRUE(client);
    s.reset();
    EXPECT_TRUE(client->isClosed());
}

namespace {

// A connected state against the fakes of every Firebase endpoint.
class FirebaseServices : public FirebaseState {
protected:
    void SetUp() override {
        FirebaseState::SetUp();
        server.setHandler([this](const HttpExchange &ex) {
            if (ex.path == "/token") return tokens.answer(ex);
            if (rest.handles(ex)) return rest.answer(ex);
            if (store.handles(ex)) return store.answer(ex);
            return HttpAnswer{404, "{}"};
        });
    }
    std::unique_ptr<FirebaseManagerState> connected(int idleMs = 2000, int deadlineMs = 5000) {
        auto s = std::make_unique<FirebaseManagerState>(nullptr, firebasefakes::endpointsAt(server, idleMs, deadlineMs));
        QObject::connect(s.get(), &FirebaseManagerState::message, [this](const QString &m) { messages << m; });
        QObject::connect(s.get(), &FirebaseManagerState::notice, [this](const QString &m) { notices << m; });
        await(s->_connectToProject(project("one", account.json)));
        return s;
    }
    // The requests that reached the Firestore paths, as "METHOD path?query".
    QStringList firestoreCalls() const {
        QStringList out;
        for (const HttpExchange &ex : server.requests())
            if (ex.path.startsWith("/v1/projects/")) out << QString::fromLatin1(ex.method) + " " + ex.rawTarget;
        return out;
    }
    const HttpExchange lastFirestore() const {
        HttpExchange last;
        for (const HttpExchange &ex : server.requests())
            if (ex.path.startsWith("/v1/projects/")) last = ex;
        return last;
    }
    static QStringList ids(const QList<Json> &docs) {
        QStringList out;
        for (const Json &d : docs) out << FirestoreValues::documentId(d);
        return out;
    }
    static Json user(const char *id, std::optional<const char *> created, std::optional<const char *> last = std::nullopt) {
        Json u = Json{{"localId", id}};
        if (created) u["createdAt"] = *created;
        if (last) u["lastLoginAt"] = *last;
        return u;
    }

    firebasefakes::FakeFirestore store;
    firebasefakes::FakeAuthAndMessaging rest;
    QStringList notices;
    const QString root = "/v1/projects/shop-test/databases/(default)/documents";
};

} // namespace

TEST_F(FirebaseServices, UsersAreListedAndSorted) {
    for (int i = 0; i < 1500; ++i) rest.users.push_back(user(QString("u%1").arg(i).toUtf8().constData(), "5"));
    auto s = connected();
    await(s->_loadAuthUsers());
    ASSERT_EQ(rest.downloads.size(), 1);
    EXPECT_EQ(rest.downloads[0].method, "POST");
    EXPECT_EQ(rest.downloads[0].body, R"({"maxResults":1000})");
    ASSERT_EQ(s->_authUsers.size(), 1000);
    EXPECT_EQ(s->_authUsers.front()["localId"], "u0");
    EXPECT_EQ(s->_authUsers.back()["localId"], "u999");
    EXPECT_FALSE(s->_loadingUsers);

    rest.users = Json::array({user("late", "30", "9"), user("never", "20"), user("odd", "x", "1"), user("early", "10", "5")});
    await(s->_loadAuthUsers());
    const auto order = [&] {
        QStringList out;
        for (const Json &u : s->_authUsers) out << QString::fromStdString(u["localId"].get<std::string>());
        return out.join(' ');
    };
    s->sortByHeader(3);
    EXPECT_EQ(order(), "odd early never late") << "\"x\" counts as 0";
    EXPECT_TRUE(s->_usersSortAscending);
    s->sortByHeader(3);
    EXPECT_EQ(order(), "late never early odd");
    EXPECT_FALSE(s->_usersSortAscending);
    s->sortByHeader(4);
    EXPECT_EQ(order(), "never odd early late") << "a new column sorts ascending, the absent key first";
    s->sortByHeader(1);
    EXPECT_EQ(s->_usersSortColumn, 4) << "only the two time columns sort";
    // Refresh: the service's order again, the mark kept.
    await(s->_loadAuthUsers());
    EXPECT_EQ(order(), "late never odd early");
    EXPECT_EQ(s->_usersSortColumn, 4);
    EXPECT_TRUE(s->_usersSortAscending);

    rest.failWith = firebasefakes::apiError(403, "PERMISSION_DENIED", "Caller lacks permission.");
    await(s->_loadAuthUsers());
    EXPECT_TRUE(s->_authUsers.isEmpty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "Failed to load users: HTTP 403 PERMISSION_DENIED: Caller lacks permission.");
}

TEST_F(FirebaseServices, SendingMessages) {
    auto s = connected();
    await(s->_sendFcm());
    EXPECT_TRUE(rest.sends.isEmpty()) << "an empty target sends nothing";
    EXPECT_FALSE(s->senderHasTypedText());
    s->_fcmTargetController = " /topics/all ";
    s->_fcmDataController = R"({"count":3,"on":true,"none":null,"deep":{"a":[1]}})";
    EXPECT_TRUE(s->senderHasTypedText());
    await(s->_sendFcm());
    ASSERT_EQ(rest.sends.size(), 1);
    EXPECT_EQ(rest.sends[0].path, "/v1/projects/shop-test/messages:send");
    const Json body = Json::parse(rest.sends[0].body.toStdString());
    EXPECT_EQ(body["message"]["topic"], "all");
    EXPECT_EQ(body["message"]["data"].dump(), R"({"count":"3","on":"true","none":"null","deep":"{\"a\":[1]}"})");
    EXPECT_EQ(body["message"]["notification"].dump(), R"({"body":"","title":""})");
    EXPECT_EQ(notices, QStringList{"Push notification sent successfully!"});
    EXPECT_FALSE(s->_sendingFcm);
    EXPECT_FALSE(s->senderHasTypedText()) << "the texts stay, and count as sent";
    EXPECT_EQ(s->_fcmTargetController, " /topics/all ");

    rest.failWith = firebasefakes::apiError(403, "PERMISSION_DENIED", "SenderId mismatch");
    s->_fcmDataController = "[1]";
    await(s->_sendFcm());
    ASSERT_EQ(rest.sends.size(), 2);
    EXPECT_FALSE(Json::parse(rest.sends[1].body.toStdString())["message"].contains("data"));
    EXPECT_EQ(messages, QStringList{"Failed to send FCM: HTTP 403 PERMISSION_DENIED: SenderId mismatch"});
    EXPECT_FALSE(s->_sendingFcm);
}

TEST_F(FirebaseServices, ProjectIdInTheSendPathIsOneSegment) {
    auto s = connected();
    s->_selectedProject->projectId = "a/b c";
    s->_fcmTargetController = "tok";
    await(s->_sendFcm());
    ASSERT_EQ(rest.sends.size(), 1);
    EXPECT_EQ(rest.sends[0].rawTarget, "/v1/projects/a%2Fb%20c/messages:send");
}

TEST_F(FirebaseServices, RootCollectionsLoadOnConnect) {
    store.fill("users", 1);
    store.fill("orders", 1);
    store.collection("empty");
    auto s = connected();
    EXPECT_EQ(s->_collections, (QList<QString>{"users", "orders"}));
    const HttpExchange first = server.requests().at(1);
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.path, root + ":listCollectionIds");
    EXPECT_EQ(first.body, "{}");
    EXPECT_FALSE(s->_loadingFirestore);

    store.failWith = firebasefakes::apiError(500, "INTERNAL", "Backend error");
    await(s->_loadRootCollections("shop-test"));
    EXPECT_TRUE(s->_collections.isEmpty());
    EXPECT_EQ(s->_firestoreError, "Failed to load collections: HTTP 500 INTERNAL: Backend error");
}

TEST_F(FirebaseServices, PagingThroughACollection) {
    store.fill("items", 45);
    auto s = connected();
    await(s->_loadDocuments("items"));
    EXPECT_EQ(s->_documents.size(), 20);
    EXPECT_EQ(s->pageNumber(), 1);
    await(s->_loadDocuments("items", true));
    EXPECT_EQ(ids(s->_documents).first(), "d21");
    await(s->_loadDocuments("items", true));
    EXPECT_EQ(ids(s->_documents), (QStringList{"d41", "d42", "d43", "d44", "d45"}));
    EXPECT_EQ(s->pageNumber(), 3);
    EXPECT_FALSE(s->_nextPageToken);
    await(s->_loadDocuments("items", false, true));
    EXPECT_EQ(s->pageNumber(), 2);
    await(s->_loadDocuments("items", false, true));
    EXPECT_EQ(s->pageNumber(), 1);
    await(s->_loadDocuments("items", true));
    await(s->_loadDocuments("items", true));
    await(s->_loadDocuments("items", false, false, true));
    EXPECT_EQ(s->pageNumber(), 1);
    EXPECT_EQ(ids(s->_documents).first(), "d01");
    const QString list = "GET " + root + "/items?pageSize=20";
    EXPECT_EQ(firestoreCalls().mid(1), (QStringList{list, list + "&pageToken=page20", list + "&pageToken=page40",
                                                    list + "&pageToken=page20", list, list + "&pageToken=page20",
                                                    list + "&pageToken=page40", list}));

    store.collection("none");
    await(s->_loadDocuments("none"));
    EXPECT_TRUE(s->_documents.isEmpty());
    EXPECT_EQ(s->pageNumber(), 1);
    EXPECT_TRUE(s->_pageTokens.isEmpty());
    EXPECT_FALSE(s->_nextPageToken);

    // A failed page keeps the number asked for.
    await(s->_loadDocuments("items"));
    store.failWith = firebasefakes::apiError(404, "NOT_FOUND", "Gone");
    await(s->_loadDocuments("items", true));
    EXPECT_EQ(s->pageNumber(), 2);
    EXPECT_EQ(s->_firestoreError, "Failed to load documents: HTTP 404 NOT_FOUND: Gone");
    EXPECT_TRUE(s->_documents.isEmpty());
}

TEST_F(FirebaseServices, AListingThatNeverAnswersEndsAtTheLimit) {
    store.fill("items", 45);
    auto s = connected(300, 800);
    await(s->_loadDocuments("items"));
    store.silent = true;
    QElapsedTimer clock;
    clock.start();
    await(s->_loadDocuments("items", true));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(s->pageNumber(), 2);
    ASSERT_TRUE(s->_firestoreError);
    EXPECT_TRUE(s->_firestoreError->startsWith("Failed to load documents: ")) << s->_firestoreError->toStdString();
    EXPECT_FALSE(s->_loadingFirestore);
}

TEST_F(FirebaseServices, Queries) {
    auto &c = store.collection("orders");
    c.append({"a", Json::parse(R"({"status":{"stringValue":"open"},"n":{"integerValue":"3"},"addr":{"mapValue":{"fields":{"city":{"stringValue":"Bandung"}}}},"tags":{"arrayValue":{"values":[{"stringValue":"x"}]}}})")});
    c.append({"b", Json::parse(R"({"status":{"stringValue":"closed"},"n":{"doubleValue":4.5},"addr":{"mapValue":{"fields":{"city":{"stringValue":"Medan"}}}}})")});
    auto s = connected();
    await(s->_loadDocuments("orders"));
    struct Case {
        const char *field, *op, *value;
        QStringList match;
    };
    const Case cases[] = {
        {"status", "EQUAL", "open", {"a"}},
        {" addr.city ", "EQUAL", "Medan", {"b"}},
        {"n", "LESS_THAN", "4", {"a"}},
        {"n", "GREATER_THAN", "3", {"b"}},
        {"n", "LESS_THAN_OR_EQUAL", "3", {"a"}},
        {"n", "GREATER_THAN_OR_EQUAL", "0x3", {"a", "b"}},
        {"tags", "ARRAY_CONTAINS", "x", {"a"}},
    };
    for (const Case &q : cases) {
        s->_queryFieldController = q.field;
        s->_queryValueController = q.value;
        s->_queryOperator = q.op;
        await(s->_executeQuery());
        EXPECT_TRUE(s->_queryActive);
        EXPECT_EQ(ids(s->_documents), q.match) << q.field << " " << q.op << " " << q.value;
        const Json body = Json::parse(lastFirestore().body.toStdString());
        EXPECT_EQ(lastFirestore().path, root + ":runQuery");
        EXPECT_EQ(body["structuredQuery"]["where"]["fieldFilter"]["field"]["fieldPath"], QString(q.field).trimmed().toStdString());
        EXPECT_EQ(body["structuredQuery"]["where"]["fieldFilter"]["op"], q.op);
    }
    EXPECT_EQ(lastFirestore().body,
              R"({"structuredQuery":{"from":[{"collectionId":"orders"}],"where":{"fieldFilter":{"field":{"fieldPath":"tags"},"op":"ARRAY_CONTAINS","value":{"stringValue":"x"}}}}})");
    // No match: query mode with nothing listed.
    s->_queryFieldController = "status";
    s->_queryValueController = "nobody";
    s->_queryOperator = "EQUAL";
    await(s->_executeQuery());
    EXPECT_TRUE(s->_queryActive);
    EXPECT_TRUE(s->_documents.isEmpty());
    // A field with no value leaves query mode for page 1.
    s->_queryValueController = "  ";
    await(s->_executeQuery());
    EXPECT_FALSE(s->_queryActive);
    EXPECT_EQ(ids(s->_documents), (QStringList{"a", "b"}));
    EXPECT_EQ(firestoreCalls().last(), "GET " + root + "/orders?pageSize=20");
    // NaN cannot travel as JSON: the query fails without a request.
    const qsizetype before = firestoreCalls().size();
    s->_queryValueController = "NaN";
    await(s->_executeQuery());
    EXPECT_EQ(firestoreCalls().size(), before);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Query error: ")) << messages[0].toStdString();
    EXPECT_FALSE(s->_loadingFirestore);
}

TEST_F(FirebaseServices, QuickFilterAndSelection) {
    auto &c = store.collection("orders");
    c.append({"a", Json::parse(R"({"Status":{"stringValue":"Open"}})")});
    c.append({"b", Json::parse(R"({"status":{"stringValue":"closed"}})")});
    auto s = connected();
    await(s->_loadDocuments("orders"));
    struct Case {
        const char *filter;
        QStringList shown;
    };
    for (const Case &f : {Case{"", {"a", "b"}}, Case{"OPEN", {"a"}}, Case{"s\": \"c", {"b"}}, Case{"status", {"a", "b"}},
                          Case{"orders/a", {}}}) {
        s->_quickFilter = f.filter;
        EXPECT_EQ(ids(s->filteredDocuments()), f.shown) << f.filter;
    }
    s->selectDocument(s->_documents[1]);
    s->_quickFilter = "open";
    EXPECT_TRUE(s->_selectedDocument) << "the filter does not drop the selection";
    EXPECT_EQ(s->_documentEditorController, "{\n  \"status\": \"closed\"\n}");
}

TEST_F(FirebaseServices, CreatingDocuments) {
    store.fill("items", 1);
    auto s = connected();
    await(s->_loadDocuments("items"));
    await(s->_createDocument("", R"({"a":1,"b":1.0,"l":[1,"x",null],"m":{}})"));
    EXPECT_EQ(lastFirestore().method, "GET") << "a create reloads page 1";
    const HttpExchange post = server.requests().at(server.requests().size() - 2);
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.path, root + "/items");
    EXPECT_EQ(post.body,
              R"({"fields":{"a":{"integerValue":"1"},"b":{"doubleValue":1.0},"l":{"arrayValue":{"values":[{"integerValue":"1"},{"stringValue":"x"},{"nullValue":"NULL_VALUE"}]}},"m":{"mapValue":{"fields":{}}}}})");
    EXPECT_EQ(ids(s->_documents), (QStringList{"d01", "gen1"}));
    EXPECT_EQ(notices, QStringList{"Document created successfully"});
    // An existing id: its fields are replaced.
    await(s->_createDocument("d01", R"({"only":"this"})"));
    EXPECT_EQ(store.find("items", "d01")->fields.dump(), R"({"only":{"stringValue":"this"}})");
    for (const char *bad : {"[1]", "3", "{oops"}) {
        messages.clear();
        await(s->_createDocument("", bad));
        ASSERT_EQ(messages.size(), 1) << bad;
        EXPECT_TRUE(messages[0].startsWith("Failed to create: ")) << messages[0].toStdString();
        EXPECT_FALSE(s->_loadingFirestore);
    }
}

TEST_F(FirebaseServices, SavingAndDeleting) {
    store.collection("c").append({"d", Json::parse(R"({"keep":{"integerValue":"1"},"drop":{"stringValue":"x"},
        "r":{"referenceValue":"projects/shop-test/databases/(default)/documents/c/e"},
        "g":{"geoPointValue":{"latitude":1.5,"longitude":2.5}},"y":{"bytesValue":"aGk="}})")});
    auto s = connected();
    await(s->_loadDocuments("c"));
    s->selectDocument(s->_documents[0]);
    s->startEditing();
    EXPECT_FALSE(s->editorHasChanges());
    Json edited = FirestoreValues::decode(s->_documentEditorController);
    edited.erase("drop");
    edited["keep"] = 2;
    s->_documentEditorController = QString::fromStdString(edited.dump(2));
    EXPECT_TRUE(s->editorHasChanges());
    await(s->_saveDocument());
    EXPECT_EQ(store.find("c", "d")->fields.dump(),
              R"({"keep":{"integerValue":"2"},"r":{"referenceValue":"projects/shop-test/databases/(default)/documents/c/e"},"g":{"geoPointValue":{"latitude":1.5,"longitude":2.5}},"y":{"bytesValue":"aGk="}})");
    EXPECT_FALSE(s->_editingDocument);
    EXPECT_FALSE(s->_selectedDocument);
    EXPECT_EQ(notices.last(), "Document updated successfully");
    const HttpExchange patch = server.requests().at(server.requests().size() - 2);
    EXPECT_EQ(patch.method, "PATCH");
    EXPECT_EQ(patch.rawTarget, root + "/c/d") << "no update mask";

    // Deleted elsewhere: Save brings it back.
    s->selectDocument(s->_documents[0]);
    store.collection("c").clear();
    s->startEditing();
    await(s->_saveDocument());
    EXPECT_TRUE(store.find("c", "d"));
    // Whole text that is not an object: the editor stays.
    s->selectDocument(s->_documents[0]);
    s->startEditing();
    s->_documentEditorController = "[]";
    await(s->_saveDocument());
    EXPECT_TRUE(messages.last().startsWith("Failed to save: "));
    EXPECT_TRUE(s->_editingDocument);
    EXPECT_EQ(s->_documentEditorController, "[]");
    s->_documentEditorController = "{}";
    await(s->_saveDocument());
    EXPECT_EQ(store.find("c", "d")->fields.dump(), "{}");

    // Delete asks first; only a yes deletes.
    QStringList asked;
    bool answer = false;
    s->askDelete = [&](const QString &id) {
        asked << id;
        return async::ready(answer);
    };
    s->selectDocument(s->_documents[0]);
    await(s->_deleteDocument());
    EXPECT_TRUE(store.find("c", "d"));
    answer = true;
    await(s->_deleteDocument());
    EXPECT_EQ(asked, (QStringList{"d", "d"}));
    EXPECT_FALSE(store.find("c", "d"));
    EXPECT_EQ(notices.last(), "Document deleted successfully");
    EXPECT_TRUE(s->_documents.isEmpty());
}

} // namespace firebase_manager_state_test
