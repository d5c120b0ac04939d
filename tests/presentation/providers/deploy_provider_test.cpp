#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "platform/preferences.h"
#include "presentation/providers/deploy_provider.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace deploy_provider_test {

namespace {
using testawait::await;
using testawait::failureOf;

DeployConfig target(const QString &id, const QString &alias = {}) {
    DeployConfig c;
    c.id = id;
    c.alias = alias.isEmpty() ? id : alias;
    return c;
}

DeployRun run(const QString &id, const QString &configId, int minute) {
    DeployRun r;
    r.id = id;
    r.configId = configId;
    r.startedAt = QDateTime(QDate(2026, 5, 1), QTime(10, 0)).addSecs(minute * 60);
    r.status = "success";
    return r;
}

QStringList aliases(const QList<DeployConfig> &list) {
    QStringList out;
    for (const auto &c : list) out << c.alias;
    return out;
}

QStringList runIds(const QList<DeployRun> &list) {
    QStringList out;
    for (const auto &r : list) out << r.id;
    return out;
}

class DeployProviderTest : public testenv::PreferencesTest {
protected:
    static Preferences &prefs() { return Preferences::instance(); }
    static std::unique_ptr<DeployProvider> loaded() {
        auto p = std::make_unique<DeployProvider>();
        await(p->load(), 5000);
        return p;
    }
    // The ids stored under a key, in stored order.
    static QStringList storedIds(const char *key) {
        const auto list = json::parse(prefs().getString(QString::fromLatin1(key), QString()));
        if (!list || !list->is_array()) return {"<not a list>"};
        QStringList ids;
        for (const auto &j : *list) ids << QString::fromStdString(j["id"].get<std::string>());
        return ids;
    }
};

TEST_F(DeployProviderTest, ChangesAreStoredAndReadBack) {
    {
        auto store = loaded();
        QSignalSpy changed(store.get(), &Store::changed);
        DeployConfig a = target("a", "Shop");
        a.steps = DeployStackPresetX::defaultSteps(DeployStackPreset::dockerCompose);
        await(store->add(a));
        EXPECT_EQ(changed.count(), 1);
        await(store->add(target("b")));
        a.branch = "prod";
        await(store->update(a));
        await(store->addRun(run("r1", "a", 1)));
        DeployRun r = run("r2", "a", 2);
        await(store->addRun(r));
        r.status = "failed";
        r.newSha = "abc";
        await(store->updateRun(r));
        EXPECT_EQ(changed.count(), 6);
    }
    auto again = loaded();
    ASSERT_EQ(again->configs().size(), 2);
    const auto a = again->config("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->branch, "prod");
    EXPECT_EQ(a->steps, DeployStackPresetX::defaultSteps(DeployStackPreset::dockerCompose));
    const auto runs = again->runsFor("a");
    EXPECT_EQ(runIds(runs), (QStringList{"r2", "r1"}));
    EXPECT_EQ(runs[0].status, "failed");
    EXPECT_EQ(runs[0].newSha, std::optional<QString>("abc"));
}

TEST_F(DeployProviderTest, DisplayOrder) {
    auto store = loaded();
    DeployConfig late = target("c", "gamma");
    late.sortOrder = 1;
    await(store->add(late));
    await(store->add(target("b", "beta")));
    await(store->add(target("a", "Alpha")));
    EXPECT_EQ(aliases(store->configs()), (QStringList{"Alpha", "beta", "gamma"}));

    await(store->markUsed("c"));
    EXPECT_EQ(aliases(store->configs()), (QStringList{"gamma", "Alpha", "beta"}));
    EXPECT_EQ(store->config("c")->usageCount, 1);
    EXPECT_TRUE(store->config("c")->lastUsedAt.has_value());

    // The later use comes first.
    DeployConfig b = *store->config("b");
    b.lastUsedAt = store->config("c")->lastUsedAt->addSecs(60);
    await(store->update(b));
    EXPECT_EQ(aliases(store->configs()), (QStringList{"beta", "gamma", "Alpha"}));
}

TEST_F(DeployProviderTest, RunsAreTrimmedPerTargetAndSortedNewestFirst) {
    auto store = loaded();
    for (int i = 0; i < 20; ++i) await(store->addRun(run(QString("a%1").arg(i), "a", i + 1)));
    for (int i = 0; i < 5; ++i) await(store->addRun(run(QString("b%1").arg(i), "b", i)));
    EXPECT_EQ(store->runsFor("a").size(), 20);
    EXPECT_EQ(store->runsFor("b").size(), 5);

    await(store->addRun(run("a20", "a", 100)));
    const QStringList a = runIds(store->runsFor("a"));
    EXPECT_EQ(a.size(), 20);
    EXPECT_EQ(a.first(), "a20");
    EXPECT_FALSE(a.contains("a0")); // the oldest of its own target
    EXPECT_EQ(store->runsFor("b").size(), 5);
    EXPECT_EQ(storedIds(DeployProvider::kRunsKey).size(), 25);

    // A start time that does not parse reads as the epoch start and sorts last.
    prefs().setString(DeployProvider::kRunsKey,
                      R"([{"id":"old","configId":"x","startedAt":"yesterday"},{"id":"new","configId":"x","startedAt":"2026-01-01T00:00:00"}])");
    EXPECT_EQ(runIds(loaded()->runsFor("x")), (QStringList{"new", "old"}));
}

TEST_F(DeployProviderTest, RemoveTakesTheTargetsRunsAlong) {
    auto store = loaded();
    await(store->add(target("a")));
    await(store->add(target("b")));
    await(store->addRun(run("ra", "a", 1)));
    await(store->addRun(run("rb", "b", 1)));
    QSignalSpy changed(store.get(), &Store::changed);
    await(store->remove("a"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(storedIds(DeployProvider::kConfigsKey), (QStringList{"b"}));
    EXPECT_EQ(storedIds(DeployProvider::kRunsKey), (QStringList{"rb"}));
}

TEST_F(DeployProviderTest, UnknownIdsChangeSaveAndNotifyNothing) {
    auto store = loaded();
    await(store->add(target("a")));
    await(store->addRun(run("r", "a", 1)));
    const QString configsBefore = prefs().getString(DeployProvider::kConfigsKey, QString());
    const QString runsBefore = prefs().getString(DeployProvider::kRunsKey, QString());
    prefs().remove(DeployProvider::kConfigsKey);
    prefs().remove(DeployProvider::kRunsKey);
    QSignalSpy changed(store.get(), &Store::changed);
    await(store->update(target("nope")));
    await(store->updateRun(run("nope", "a", 2)));
    await(store->markUsed("nope"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(prefs().contains(DeployProvider::kConfigsKey)); // nothing written
    EXPECT_FALSE(prefs().contains(DeployProvider::kRunsKey));
    EXPECT_EQ(store->config("a")->usageCount, 0);
    EXPECT_FALSE(configsBefore.isEmpty() || runsBefore.isEmpty());
}

TEST_F(DeployProviderTest, AnUnreadableListLoadsEmptyAndIsKept) {
    const QString badConfigs = R"([{"id":"a"},{"id":"b","watchIntervalMin":"five"}])";
    prefs().setString(DeployProvider::kConfigsKey, badConfigs);
    prefs().setString(DeployProvider::kRunsKey, R"([{"id":"r","configId":"a"}])");
    auto store = loaded();
    EXPECT_TRUE(store->configs().isEmpty());
    EXPECT_EQ(store->runsFor("a").size(), 1); // the other key is read on its own
    await(store->add(target("c")));
    EXPECT_EQ(storedIds(DeployProvider::kConfigsKey), (QStringList{"c"}));
    EXPECT_EQ(prefs().getString(QStringLiteral("deploy_configs_v1_unreadable_backup"), QString()), badConfigs);
}

TEST_F(DeployProviderTest, AFailedWriteFailsTheChangeWithoutNotifying) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Preferences::setInstanceFile(dir.filePath("file/prefs.ini")); // its folder is a file
    auto store = loaded();
    QSignalSpy changed(store.get(), &Store::changed);
    EXPECT_FALSE(failureOf(store->add(target("a")), 5000).isEmpty());
    EXPECT_FALSE(failureOf(store->addRun(run("r", "a", 1)), 5000).isEmpty());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(store->configs().size(), 1); // the change lives on in memory
}

} // namespace

} // namespace deploy_provider_test
