#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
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

} // namespace firebase_manager_state_test
