// The quick command library: first start, unreadable entries kept aside, filtering and the
// changes with their time stamps.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "platform/preferences.h"
#include "presentation/providers/quick_command_provider.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace quick_command_provider_test {

namespace {
using testawait::await;

const QString kQcKey = "quick_commands_v1";
const QString kQcBackup = "quick_commands_v1_unreadable_backup";

QuickCommand qc(const QString &id, const QString &name, const QString &group = "General") {
    QuickCommand c;
    c.id = id;
    c.name = name;
    c.command = "echo " + name;
    c.group = group;
    return c;
}

QStringList namesOf(const QList<QuickCommand> &list) {
    QStringList out;
    for (const auto &c : list) out << c.name;
    return out;
}

class QuickCommandProviderTest : public testenv::PreferencesTest {
protected:
    static Preferences &prefs() { return Preferences::instance(); }
    static QStringList storedIds() {
        QStringList ids;
        for (const QString &text : prefs().getStringList(kQcKey).value_or(QStringList{}))
            ids << QuickCommand::fromJsonString(text).id;
        return ids;
    }
    std::unique_ptr<QuickCommandProvider> loaded() {
        auto p = std::make_unique<QuickCommandProvider>();
        p->setClock([this] { return clock; });
        await(p->init(), 5000);
        await(p->whenSaved(), 5000);
        return p;
    }
    QDateTime clock = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6), Qt::LocalTime);
};

TEST_F(QuickCommandProviderTest, FirstStartSeedsAndSavesTheTemplates) {
    auto p = std::make_unique<QuickCommandProvider>();
    QSignalSpy notified(p.get(), &Store::changed);
    await(p->init(), 5000);
    await(p->whenSaved(), 5000);
    EXPECT_EQ(notified.count(), 1);
    EXPECT_EQ(p->commands(), QuickCommand::builtInTemplates());
    EXPECT_EQ(storedIds().size(), 13);
    EXPECT_EQ(storedIds().first(), "tpl_pm2_restart");
    EXPECT_EQ(p->groups(), QStringList({"Deploy", "Docker", "Git", "Laravel", "Nginx", "System"}));
    EXPECT_FALSE(prefs().getStringList(kQcBackup)) << "nothing to keep aside";
}

TEST_F(QuickCommandProviderTest, UnreadableEntriesAreKeptInTheBackupEntry) {
    // None readable: the templates, the old texts aside.
    const QStringList broken = {"not json", R"({"name":"no id"})"};
    prefs().setStringList(kQcKey, broken);
    {
        auto p = loaded();
        EXPECT_EQ(p->commands().size(), 13);
        EXPECT_EQ(storedIds().size(), 13);
        EXPECT_EQ(prefs().getStringList(kQcBackup), broken);
    }
    // One unreadable among readable ones: the good ones load, the whole entry is kept aside.
    Preferences::instance().remove(kQcBackup);
    const QStringList mixed = {qc("a", "A").toJsonString(), R"({"id":"b","runCount":"2"})", qc("c", "C").toJsonString()};
    prefs().setStringList(kQcKey, mixed);
    auto p = loaded();
    EXPECT_EQ(namesOf(p->commands()), QStringList({"A", "C"}));
    EXPECT_EQ(prefs().getStringList(kQcBackup), mixed);
    await(p->add(qc("d", "D")));
    EXPECT_EQ(storedIds(), QStringList({"a", "c", "d"}));
    EXPECT_EQ(prefs().getStringList(kQcBackup), mixed) << "a later save leaves the kept entry alone";
}

TEST_F(QuickCommandProviderTest, GroupsSortByCodeUnits) {
    prefs().setStringList(kQcKey, {qc("1", "a", "alpha").toJsonString(), qc("2", "b", "Zeta").toJsonString(),
                                   qc("3", "c", "alpha").toJsonString(), qc("4", "d", "Beta").toJsonString()});
    EXPECT_EQ(loaded()->groups(), QStringList({"Beta", "Zeta", "alpha"}));
}

TEST_F(QuickCommandProviderTest, FilterTable) {
    auto p = loaded();
    const struct {
        std::optional<QString> group;
        const char *query;
        QStringList names;
    } cases[] = {
        {QString("Git"), "LOG", {"Git Status"}},
        {std::nullopt, "docker-compose", {"Docker Compose Up"}},
        {QString("Git"), "nginx", {}},
        {QString("git"), "", {}},              // the group matches exactly
        {std::nullopt, " docker-compose", {}}, // the query is not trimmed
        {std::nullopt, "PM2 ", {"PM2 Restart All", "PM2 Status"}},
        {QString("Nginx"), "", {"Nginx Test Config", "Nginx Reload"}},
    };
    for (const auto &c : cases) EXPECT_EQ(namesOf(p->filter(c.group, c.query)), c.names) << c.query;

    await(p->recordRun("tpl_git_pull"));
    QStringList expected = namesOf(QuickCommand::builtInTemplates());
    expected.removeAll("Git Pull");
    expected.prepend("Git Pull");
    EXPECT_EQ(namesOf(p->filter(std::nullopt, "")), expected) << "most runs first, the rest in stored order";
    EXPECT_EQ(p->commands()[2].name, "Git Pull") << "the stored order stays";
}

TEST_F(QuickCommandProviderTest, TimeStampsOfRunsAndEdits) {
    auto p = loaded();
    QSignalSpy notified(p.get(), &Store::changed);
    await(p->add(qc("qc_1", "Mine")));
    QuickCommand added = p->commands().last();
    EXPECT_EQ(added.updatedAt.time, clock);
    EXPECT_EQ(notified.count(), 1);

    const QDateTime added_at = clock;
    clock = clock.addSecs(60);
    await(p->recordRun("qc_1"));
    QuickCommand ran = p->commands().last();
    EXPECT_EQ(ran.runCount, 1);
    EXPECT_EQ(ran.lastRun->time, clock);
    EXPECT_EQ(ran.updatedAt.time, added_at) << "a run is no edit";

    clock = clock.addSecs(60);
    QuickCommand::Changes rename;
    rename.name = "Renamed";
    await(p->update(ran.copyWith(rename)));
    const QuickCommand edited = p->commands().last();
    EXPECT_EQ(edited.updatedAt.time, clock);
    EXPECT_EQ(edited.runCount, 1);
    EXPECT_EQ(edited.lastRun, ran.lastRun);
    EXPECT_EQ(QuickCommand::fromJsonString(prefs().getStringList(kQcKey)->last()), edited);

    // Unknown ids change nothing and notify no one.
    const int before = notified.count();
    await(p->update(qc("nope", "X")));
    await(p->recordRun("nope"));
    EXPECT_EQ(notified.count(), before);
    EXPECT_EQ(p->commands().size(), 14);
}

TEST_F(QuickCommandProviderTest, DeleteRestoreReplaceAndClear) {
    prefs().setStringList(kQcKey, {qc("a", "A").toJsonString(), qc("dup", "D1").toJsonString(), qc("dup", "D2").toJsonString()});
    auto p = loaded();
    await(p->deleteCommand("dup"));
    EXPECT_EQ(namesOf(p->commands()), QStringList{"A"}) << "every command with the id";
    await(p->deleteCommand("none"));
    EXPECT_EQ(storedIds(), QStringList{"a"});

    QuickCommand present = p->commands().first();
    QuickCommand backup = qc("a", "Old A");
    backup.runCount = 9;
    await(p->restoreAll({backup, qc("b", "B"), qc("b", "B twice")}));
    EXPECT_EQ(namesOf(p->commands()), QStringList({"A", "B"}));
    EXPECT_EQ(p->commands().first(), present) << "the present record wins";

    await(p->replaceAll({qc("z", "Z"), qc("y", "Y")}));
    EXPECT_EQ(storedIds(), QStringList({"z", "y"}));
    await(p->clearAll());
    EXPECT_TRUE(p->commands().isEmpty());
    EXPECT_EQ(storedIds(), QStringList{});

    // An empty library is seeded again at the next start.
    EXPECT_EQ(loaded()->commands().size(), 13);
}

TEST_F(QuickCommandProviderTest, ChangesBeforeTheEntryIsReadWaitForIt) {
    prefs().setStringList(kQcKey, {qc("a", "A").toJsonString()});
    auto p = std::make_unique<QuickCommandProvider>();
    QFuture<void> init = p->init();
    QFuture<void> added = p->add(qc("b", "B"));
    await(init, 5000);
    await(added, 5000);
    EXPECT_EQ(namesOf(p->commands()), QStringList({"A", "B"}));
}

} // namespace

} // namespace quick_command_provider_test
