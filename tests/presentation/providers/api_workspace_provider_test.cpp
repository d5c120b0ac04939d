#include <QSignalSpy>
#include <gtest/gtest.h>

#include "platform/preferences.h"
#include "presentation/providers/api_workspace_provider.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace api_workspace_provider_test {

namespace {
using testawait::await;

Preferences &prefs() { return Preferences::instance(); }

QString storedText(const char *key) { return prefs().getString(QString::fromLatin1(key)).value_or(QStringLiteral("<absent>")); }
Json stored(const char *key) { return json::parse(storedText(key)).value_or(Json()); }
void store(const char *key, const QString &text) { prefs().setString(QString::fromLatin1(key), text); }

QString collectionsText(std::initializer_list<std::pair<const char *, std::optional<int>>> items) {
    Json a = Json::array();
    for (const auto &[name, order] : items) {
        Json c = {{"id", std::string("id-") + name}, {"name", name}};
        if (order) c["sortOrder"] = *order;
        a.push_back(c);
    }
    return QString::fromStdString(a.dump());
}

QStringList names(const QList<ApiCollection> &list) {
    QStringList out;
    for (const auto &c : list) out << c.name;
    return out;
}
QStringList names(const QList<ApiRequest> &list) {
    QStringList out;
    for (const auto &r : list) out << r.name;
    return out;
}
QStringList names(const QList<ApiFolder> &list) {
    QStringList out;
    for (const auto &f : list) out << f.name;
    return out;
}

class ApiWorkspaceProviderTest : public testenv::PreferencesTest {
protected:
    static std::unique_ptr<ApiWorkspaceProvider> loaded() {
        auto p = std::make_unique<ApiWorkspaceProvider>();
        await(p->load());
        return p;
    }
    static ApiRequest saved(ApiWorkspaceProvider &p, const QString &collection, const QString &name,
                            std::optional<QString> folder = std::nullopt) {
        return await(p.saveRequest({.collectionId = collection,
                                    .name = name,
                                    .method = "GET",
                                    .url = "https://x/" + name,
                                    .headers = "{}",
                                    .body = "",
                                    .folderId = std::move(folder)}));
    }
};
} // namespace

TEST_F(ApiWorkspaceProviderTest, FirstStartStoresTheDefaultEnvironmentsWithNoneActive) {
    auto p = loaded();
    ASSERT_EQ(p->environments().size(), 2);
    EXPECT_EQ(p->environments()[0].name, "Development");
    EXPECT_EQ(p->environments()[1].name, "Production");
    for (const auto &e : p->environments()) {
        ASSERT_EQ(e.variables.size(), 2);
        EXPECT_EQ(e.variables[0].key, "BASE_URL");
        EXPECT_TRUE(e.variables[0].value.startsWith(e.name == "Development" ? "http://" : "https://"))
            << e.variables[0].value.toStdString();
        EXPECT_EQ(e.variables[0].description, e.name == "Development" ? "URL API lokal" : "URL API production");
        EXPECT_EQ(e.variables[1].key, "TOKEN");
        EXPECT_EQ(e.variables[1].value, "");
        EXPECT_EQ(e.variables[1].description, "Bearer token");
    }
    EXPECT_EQ(stored("api_environments").size(), 2u);
    EXPECT_EQ(storedText("api_active_env_id"), "");
    EXPECT_EQ(p->activeEnv(), std::nullopt);
    EXPECT_EQ(p->replaceVariables("{{BASE_URL}}/x"), "{{BASE_URL}}/x");
    EXPECT_EQ(p->collectionSortMode(), CollectionSortMode::manual);

    // Every environment deleted: the next start makes the two again.
    await(p->deleteEnvironment(p->environments()[0].id));
    await(p->deleteEnvironment(p->environments()[0].id));
    EXPECT_EQ(storedText("api_environments"), "[]");
    p.reset();
    EXPECT_EQ(loaded()->environments().size(), 2);
}

TEST_F(ApiWorkspaceProviderTest, AnAbsentActiveIdMakesTheFirstEnvironmentActiveWithoutWritingIt) {
    store("api_environments", R"([{"id":"e1","name":"A","variables":[]},{"id":"e2","name":"B","variables":[]}])");
    auto p = loaded();
    EXPECT_EQ(p->activeEnvId(), "e1");
    EXPECT_FALSE(prefs().contains("api_active_env_id"));
    store("api_active_env_id", "");
    await(p->load());
    EXPECT_EQ(p->activeEnvId(), "");
    EXPECT_EQ(p->activeEnv(), std::nullopt);
}

TEST_F(ApiWorkspaceProviderTest, OneUnreadableRequestLoadsNoRequestsAndItsTextIsKept) {
    store("api_collections", collectionsText({{"Shop", 0}}));
    store("api_folders", R"([{"id":"f1","name":"Users","collectionId":"id-Shop"}])");
    const QString requests = R"([{"id":"r1","name":"ok","collectionId":"id-Shop"},{"id":"r2","collectionId":"id-Shop"}])";
    store("api_requests", requests);
    auto p = loaded();
    EXPECT_EQ(names(p->collections()), QStringList{"Shop"});
    EXPECT_EQ(p->allFolders().size(), 1);
    EXPECT_TRUE(p->requests().isEmpty());
    EXPECT_EQ(storedText("api_requests_unreadable_backup"), requests);

    await(p->createCollection("Next"));
    EXPECT_EQ(storedText("api_requests"), "[]");
    EXPECT_EQ(storedText("api_requests_unreadable_backup"), requests);
}

TEST_F(ApiWorkspaceProviderTest, LoadNumbersCollectionsOnlyWhenTwoOrMoreAreAllZero) {
    struct Case {
        QString stored;
        QList<int> orders;
    };
    const Case cases[] = {
        {collectionsText({{"a", std::nullopt}, {"b", std::nullopt}, {"c", 0}}), {0, 1, 2}},
        {collectionsText({{"a", std::nullopt}}), {0}},
        {collectionsText({{"a", 0}, {"b", 3}, {"c", 0}}), {0, 3, 0}},
    };
    for (const Case &c : cases) {
        store("api_collections", c.stored);
        auto p = loaded();
        QList<int> orders;
        for (const auto &col : p->collections()) orders << col.sortOrder;
        std::sort(orders.begin(), orders.end());
        QList<int> expected = c.orders;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(orders, expected) << c.stored.toStdString();
        EXPECT_EQ(p->collections().first().updatedAt, ApiTime::epoch());
        EXPECT_EQ(storedText("api_collections"), c.stored) << "loading writes nothing";
    }
}

TEST_F(ApiWorkspaceProviderTest, NewCollectionsGoAfterTheHighestOrder) {
    auto p = loaded();
    EXPECT_EQ(await(p->createCollection("first")).sortOrder, 0);
    store("api_collections", collectionsText({{"a", 0}, {"b", 7}, {"c", 3}}));
    await(p->load());
    const ApiCollection c = await(p->createCollection("d"));
    EXPECT_EQ(c.sortOrder, 8);
    EXPECT_EQ(c.description, std::nullopt);
    EXPECT_EQ(stored("api_collections").back()["name"], "d");
    EXPECT_EQ(names(p->collections()), QStringList({"a", "c", "b", "d"}));
}

TEST_F(ApiWorkspaceProviderTest, CreateCollectionWithLinksItsRecordsUnderFreshIdsInOneWrite) {
    auto p = loaded();
    await(p->createCollection("before"));
    ApiRequest inner, root, stray;
    inner.name = "inner";
    inner.folderId = "t2";
    root.name = "root";
    stray.name = "stray";
    stray.folderId = "unknown";
    const QList<ApiFolder> folders{{"t1", "A", "", std::nullopt}, {"t2", "B", "", "t1"}, {"t3", "orphan", "", "missing"}};
    const ApiCollection c = await(p->createCollectionWith("Imported", folders, {inner, root, stray}));
    EXPECT_EQ(c.sortOrder, 1) << "after the others";
    const auto tops = p->foldersOf(c.id);
    EXPECT_EQ(names(tops), QStringList({"A", "orphan"})) << "an unknown parent is none";
    EXPECT_NE(tops[0].id, "t1");
    const auto subs = p->subFoldersOf(tops[0].id);
    ASSERT_EQ(names(subs), QStringList({"B"}));
    ASSERT_EQ(p->requestsOf(c.id, subs[0].id).size(), 1);
    const ApiRequest got = p->requestsOf(c.id, subs[0].id)[0];
    EXPECT_EQ(got.name, "inner");
    EXPECT_TRUE(got.updatedAt.has_value());
    EXPECT_EQ(p->requestsOf(c.id).size(), 2) << "root and the one of an unknown folder";
    EXPECT_EQ(stored("api_requests").size(), 3u);
}

TEST_F(ApiWorkspaceProviderTest, SortingAndListingFollowTheirOwnRules) {
    auto p = loaded();
    for (const char *n : {"beta", "Alpha", "gamma"}) await(p->createCollection(n));
    await(p->setCollectionSortMode(CollectionSortMode::byName));
    EXPECT_EQ(names(p->collections()), QStringList({"Alpha", "beta", "gamma"}));
    EXPECT_EQ(storedText("api_col_sort_mode"), "byName");

    const QString shop = p->collections()[0].id;
    const ApiFolder folder = await(p->createFolder(shop, "inside"));
    saved(*p, shop, "alpha");
    saved(*p, shop, "Zeta");
    saved(*p, shop, "filed", folder.id);
    EXPECT_EQ(names(p->requestsOf(shop)), QStringList({"Zeta", "alpha"}));
    EXPECT_EQ(names(p->requestsOf(shop, folder.id)), QStringList{"filed"});

    p.reset();
    EXPECT_EQ(loaded()->collectionSortMode(), CollectionSortMode::byName);
}

TEST_F(ApiWorkspaceProviderTest, AFolderCannotMoveIntoItselfOrBelowItself) {
    auto p = loaded();
    const QString c = await(p->createCollection("c")).id;
    const ApiFolder top = await(p->createFolder(c, "top"));
    const ApiFolder child = await(p->createFolder(c, "child", top.id));
    const ApiFolder grandchild = await(p->createFolder(c, "grandchild", child.id));
    const ApiFolder other = await(p->createFolder(c, "other"));
    const QString before = storedText("api_folders");
    QSignalSpy notified(p.get(), &Store::changed);
    for (const QString &target : {top.id, child.id, grandchild.id}) await(p->moveFolderToParent(top.id, target));
    EXPECT_EQ(notified.count(), 0);
    EXPECT_EQ(storedText("api_folders"), before);

    await(p->moveFolderToParent(other.id, grandchild.id));
    EXPECT_EQ(notified.count(), 1);
    EXPECT_EQ(p->folderById(other.id)->parentFolderId, grandchild.id);
    EXPECT_EQ(names(p->subFoldersOf(grandchild.id)), QStringList{"other"});
    EXPECT_EQ(names(p->foldersOf(c)), QStringList{"top"});
    await(p->moveFolderToParent(other.id, std::nullopt));
    EXPECT_EQ(names(p->foldersOf(c)), QStringList({"top", "other"}));
}

TEST_F(ApiWorkspaceProviderTest, DeletingAFolderRemovesTheRequestsOfEveryDepthBelowIt) {
    auto p = loaded();
    const QString c = await(p->createCollection("c")).id;
    const ApiFolder top = await(p->createFolder(c, "top"));
    const ApiFolder mid = await(p->createFolder(c, "mid", top.id));
    const ApiFolder deep = await(p->createFolder(c, "deep", mid.id));
    const ApiFolder keep = await(p->createFolder(c, "keep"));
    saved(*p, c, "root");
    saved(*p, c, "inTop", top.id);
    saved(*p, c, "inDeep", deep.id);
    saved(*p, c, "inKeep", keep.id);
    await(p->deleteFolder(top.id));
    EXPECT_EQ(names(p->allFolders()), QStringList{"keep"});
    EXPECT_EQ(names(p->requests()), QStringList({"root", "inKeep"}));
    EXPECT_EQ(stored("api_requests").size(), 2u);

    QSignalSpy notified(p.get(), &Store::changed);
    await(p->deleteFolder("nothing"));
    await(p->renameFolder("nothing", "x"));
    EXPECT_EQ(notified.count(), 1) << "delete notifies even without a match, rename does not";
}

TEST_F(ApiWorkspaceProviderTest, SaveRequestUpdatesInPlaceOrAppendsUnderAFreshId) {
    auto p = loaded();
    const QString a = await(p->createCollection("a")).id;
    const QString b = await(p->createCollection("b")).id;
    const ApiFolder fa = await(p->createFolder(a, "fa"));
    const ApiFolder fb = await(p->createFolder(b, "fb"));
    const ApiRequest first = saved(*p, a, "first", fa.id);
    ASSERT_TRUE(first.updatedAt);

    const ApiRequest edited = await(p->saveRequest({.collectionId = b,
                                                    .name = "renamed",
                                                    .method = "POST",
                                                    .url = "u",
                                                    .headers = "h",
                                                    .body = "b",
                                                    .existingId = first.id,
                                                    .folderId = fb.id}));
    EXPECT_EQ(edited.id, first.id);
    EXPECT_EQ(edited.collectionId, a);
    EXPECT_EQ(edited.folderId, fa.id);
    EXPECT_EQ(p->requests().size(), 1);
    EXPECT_EQ(p->requests()[0].method, "POST");

    const ApiRequest fresh = await(p->saveRequest({.collectionId = b,
                                                   .name = "new",
                                                   .method = "GET",
                                                   .url = "",
                                                   .headers = "",
                                                   .body = "",
                                                   .existingId = "gone",
                                                   .folderId = fb.id}));
    EXPECT_NE(fresh.id, "gone");
    EXPECT_EQ(fresh.collectionId, b);
    EXPECT_EQ(fresh.folderId, fb.id);
    const auto cols = p->collections();
    EXPECT_NE(cols[1].updatedAt, ApiTime::epoch());

    await(p->moveRequestToFolder(fresh.id, std::nullopt));
    EXPECT_EQ(names(p->requestsOf(b)), QStringList{"new"});
    await(p->deleteRequest(first.id));
    EXPECT_EQ(names(p->requests()), QStringList{"new"});
}

TEST_F(ApiWorkspaceProviderTest, VariablesAreReplacedOncePerVariableInOrder) {
    auto p = loaded();
    auto env = await(p->createEnvironment("vars"));
    await(p->setActiveEnvironment(env.id));
    struct Case {
        QList<EnvVariable> vars;
        QString text, expected;
    };
    const Case cases[] = {
        {{{"A", "{{B}}", true, {}}, {"B", "x", true, {}}}, "{{A}}", "x"},
        {{{"B", "x", true, {}}, {"A", "{{B}}", true, {}}}, "{{A}}", "{{B}}"},
        {{{"A", "1", false, {}}, {"", "2", true, {}}}, "{{A}}{{}}", "{{A}}{{}}"},
        {{{"A", "1", true, {}}}, "{{ A }} {{A}}{{A}} {{C}}", "{{ A }} 11 {{C}}"},
        {{{"A", "1", true, {}}}, "", ""},
    };
    for (const Case &c : cases) {
        await(p->updateEnvironment(env.copyWith(c.vars)));
        EXPECT_EQ(p->replaceVariables(c.text), c.expected) << c.text.toStdString();
    }

    await(
        p->updateEnvironment(env.copyWith({{"K", "old", true, "d"}, {"K", "old2", false, std::nullopt}, {"L", "l", true, {}}})));
    await(p->updateVariableValue("K", "new"));
    const auto vars = p->activeEnv()->variables;
    EXPECT_EQ(vars[0].value, "new");
    EXPECT_EQ(vars[0].description, "d");
    EXPECT_EQ(vars[1].value, "new");
    EXPECT_FALSE(vars[1].enabled);
    EXPECT_EQ(vars[2].value, "l");
    EXPECT_EQ(stored("api_environments").back()["variables"][1]["value"], "new");
}

TEST_F(ApiWorkspaceProviderTest, DeletingTheActiveEnvironmentActivatesTheFirstLeft) {
    auto p = loaded();
    const QString dev = p->environments()[0].id;
    const QString prod = p->environments()[1].id;
    const QString third = await(p->createEnvironment("third")).id;
    await(p->setActiveEnvironment(third));
    await(p->deleteEnvironment(prod));
    EXPECT_EQ(p->activeEnvId(), third);
    await(p->deleteEnvironment(third));
    EXPECT_EQ(p->activeEnvId(), dev);
    EXPECT_EQ(storedText("api_active_env_id"), dev);
    await(p->deleteEnvironment(dev));
    EXPECT_EQ(p->activeEnvId(), std::nullopt);
    EXPECT_EQ(storedText("api_active_env_id"), "");
}

TEST_F(ApiWorkspaceProviderTest, ImportingABundleMakesFreshIdsAndAddsNothingWhenARecordIsBad) {
    auto p = loaded();
    const Json bundle = Json::parse(R"({"version":1,"collection":{"id":"old","name":"Shared","description":"d","sortOrder":9},
        "folders":[{"id":"child","name":"Child","parentFolderId":"parent"},{"id":"parent","name":"Parent"},
                   {"id":"sub","name":"Sub","parentFolderId":"parent"}],
        "requests":[{"name":"noHeaders","folderId":"sub","updatedAt":"2024-01-02T03:04:05.006"},
                    {"name":"lost","folderId":"nowhere","headers":"H"}]})");
    const ApiCollection first = await(p->importBundle(bundle));
    EXPECT_NE(first.id, "old");
    EXPECT_EQ(first.name, "Shared");
    EXPECT_EQ(first.description, "d");
    EXPECT_EQ(first.sortOrder, 0);
    EXPECT_EQ(names(p->foldersOf(first.id)), QStringList({"Child", "Parent"}));
    const auto sub = p->subFoldersOf(p->foldersOf(first.id)[1].id);
    ASSERT_EQ(names(sub), QStringList{"Sub"});
    ASSERT_EQ(p->requests().size(), 2);
    EXPECT_EQ(p->requests()[0].headers, "{}");
    EXPECT_EQ(p->requests()[0].method, "GET");
    EXPECT_EQ(p->requests()[0].folderId, sub[0].id);
    EXPECT_EQ(p->requests()[0].updatedAt->toIso(), "2024-01-02T03:04:05.006");
    EXPECT_EQ(p->requests()[1].folderId, std::nullopt);

    const ApiCollection second = await(p->importBundle(bundle));
    EXPECT_NE(second.id, first.id);
    QSet<QString> ids;
    for (const auto &f : p->allFolders()) ids << f.id;
    for (const auto &r : p->requests()) ids << r.id;
    EXPECT_EQ(ids.size(), 6 + 4);

    const QString before = storedText("api_requests");
    const auto folderCount = p->allFolders().size();
    Json bad = bundle;
    bad["requests"].push_back({{"name", 5}});
    EXPECT_FALSE(testawait::failureOf(p->importBundle(bad)).isEmpty());
    Json noName = bundle;
    noName["folders"].push_back({{"id", "x"}});
    EXPECT_FALSE(testawait::failureOf(p->importBundle(noName)).isEmpty());
    EXPECT_EQ(p->collections().size(), 2);
    EXPECT_EQ(p->allFolders().size(), folderCount);
    await(p->createEnvironment("touches only the environments"));
    await(p->deleteCollection("nothing"));
    EXPECT_EQ(storedText("api_requests"), before);
}

TEST_F(ApiWorkspaceProviderTest, RestoringBundlesKeepsWhatABrokenBundleReadBeforeItBroke) {
    auto p = loaded();
    await(p->createCollection("replaced"));
    const QList<Json> bundles = {
        Json::parse(R"({"collection":{"id":"c1","name":"One","sortOrder":0,"updatedAt":"2024-01-01T00:00:00.000Z"},
            "folders":[{"id":"f1","name":"F","collectionId":"c1"}],
            "requests":[{"id":"r1","name":"ok","collectionId":"c1"},{"id":"r2","collectionId":"c1"},
                        {"id":"r3","name":"after","collectionId":"c1"}]})"),
        Json::parse(R"({"collection":{"id":"c2","name":"Two","sortOrder":0},"requests":null})"),
        Json::parse(R"({"collection":"broken"})"),
    };
    await(p->restoreCollectionBundles(bundles));
    EXPECT_EQ(names(p->collections()), QStringList({"One", "Two"}));
    EXPECT_EQ(p->collections()[1].sortOrder, 1);
    EXPECT_EQ(names(p->allFolders()), QStringList{"F"});
    EXPECT_EQ(names(p->requests()), QStringList{"ok"});
    EXPECT_EQ(p->collections()[0].updatedAt.toIso(), "2024-01-01T00:00:00.000Z");
    EXPECT_EQ(p->environments().size(), 2);

    const Json bundle = p->collectionBundleJson(p->collections()[0]);
    EXPECT_EQ(bundle.dump(), R"({"collection":{"id":"c1","name":"One","description":null,"sortOrder":0,"updatedAt":)"
                             R"("2024-01-01T00:00:00.000Z"},"folders":[{"id":"f1","name":"F","collectionId":"c1"}],)"
                             R"("requests":[{"id":"r1","name":"ok","method":"GET","url":"","headers":"{\n  \"Content-Type\": )"
                             R"(\"application/json\"\n}","body":"","collectionId":"c1","folderId":null,"updatedAt":null}]})");
}

TEST_F(ApiWorkspaceProviderTest, AChangeStartedBeforeLoadingEndsWaitsForIt) {
    store("api_collections", collectionsText({{"stored", 0}}));
    auto p = std::make_unique<ApiWorkspaceProvider>();
    (void)p->load(); // as the start-up sequence does: not awaited
    const auto created = p->createCollection("early");
    EXPECT_FALSE(p->isLoaded());
    await(created);
    EXPECT_EQ(names(p->collections()), QStringList({"stored", "early"}));
    EXPECT_EQ(stored("api_collections").size(), 2u);
}

TEST_F(ApiWorkspaceProviderTest, LoadingAgainRereadsEveryEntryAndKeepsListsWhoseEntryDoesNotRead) {
    auto p = loaded();
    const QString c = await(p->createCollection("mine")).id;
    saved(*p, c, "kept");
    // A restore writes the entries, then asks the store to load again.
    store("api_collections", collectionsText({{"restored", 4}}));
    store("api_requests", "[{\"id\":\"broken\"");
    store("api_col_sort_mode", "byName");
    QSignalSpy notified(p.get(), &Store::changed);
    const auto again = p->load();
    const auto waiting = p->createCollection("after restore"); // waits for the load
    await(again);
    await(waiting);
    EXPECT_GE(notified.count(), 2);
    EXPECT_EQ(names(p->collections()), QStringList({"after restore", "restored"}));
    EXPECT_EQ(names(p->requests()), QStringList{"kept"});
    EXPECT_EQ(storedText("api_requests_unreadable_backup"), "[{\"id\":\"broken\"");
    EXPECT_EQ(stored("api_requests")[0]["name"], "kept");
    EXPECT_EQ(p->collectionSortMode(), CollectionSortMode::byName);
}

} // namespace api_workspace_provider_test
