// Saved layouts: the stored form as the backup file reads it, the order of the list, the relative
// times, the tree read back into panes, and the shared store that two screens write through.
#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "domain/services/local_terminal/layout_nodes.h"
#include "domain/services/local_terminal/layout_store.h"
#include "domain/services/local_terminal/saved_layout.h"
#include "domain/services/local_terminal/tab.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "platform/preferences.h"
#include "presentation/widgets/terminal/terminal_copy_util.h"
#include "support/test_env.h"
#include "local_terminal_fakes.h"

namespace saved_layout_test {

using namespace lterm;

namespace {

qint64 localMicros(int y, int mo, int d, int h, int mi, int s, int ms, int us) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms)).toMSecsSinceEpoch() * 1000 + us;
}

Json parse(const char *text) { return *json::parse(QString::fromUtf8(text)); }

template <typename T> T wait(QFuture<T> f) {
    EXPECT_TRUE(async::waitFor(f, 5000));
    return f.result();
}

} // namespace

TEST(SavedLayoutTest, WritesTheBackupFilesFormAndReadsItBack) {
    SavedLayout l;
    l.id = "1772719629120456";
    l.name = "Dev";
    l.createdAt = localMicros(2026, 3, 5, 14, 7, 9, 120, 456);
    l.updatedAt = localMicros(2026, 3, 5, 14, 7, 9, 120, 0);
    l.tabs << parse(R"({"name":"api","workingDirectory":"/srv","root":{"type":"split","axis":"h","ratio":0.5,)"
                    R"("first":{"type":"leaf","cwd":"/srv","cmd":"make"},"second":{"type":"leaf","ssh":"ssh_1","sshAlias":null}}})");
    const std::string expected =
        R"({"id":"1772719629120456","name":"Dev","createdAt":"2026-03-05T14:07:09.120456","updatedAt":"2026-03-05T14:07:09.120",)"
        R"("tabs":[{"name":"api","workingDirectory":"/srv","root":{"type":"split","axis":"h","ratio":0.5,)"
        R"("first":{"type":"leaf","cwd":"/srv","cmd":"make"},"second":{"type":"leaf","ssh":"ssh_1","sshAlias":null}}}],"openCount":0})";
    EXPECT_EQ(l.toJson().dump(), expected); // no "lastOpenedAt" before a restore

    const SavedLayout back = SavedLayout::fromJson(l.toJson());
    EXPECT_EQ(back.id, l.id);
    EXPECT_EQ(back.name, l.name);
    EXPECT_EQ(back.createdAt, l.createdAt);
    EXPECT_EQ(back.updatedAt, l.updatedAt);
    EXPECT_FALSE(back.lastOpenedAt);
    EXPECT_EQ(back.paneCount(), 2);
    EXPECT_EQ(back.toJson().dump(), expected);

    l.lastOpenedAt = localMicros(2026, 3, 6, 8, 0, 0, 5, 0);
    l.openCount = 3;
    const std::string restored = l.toJson().dump();
    EXPECT_NE(restored.find(R"("lastOpenedAt":"2026-03-06T08:00:00.005","openCount":3})"), std::string::npos) << restored;
    EXPECT_EQ(SavedLayout::fromJson(l.toJson()).lastOpenedAt, l.lastOpenedAt);
}

TEST(SavedLayoutTest, ReadsWhatOthersWriteAndRefusesWhatItCannotRead) {
    const SavedLayout zoned =
        SavedLayout::fromJson(parse(R"({"id":"1","name":"n","createdAt":"2026-03-05T12:00:00Z","updatedAt":"2026-03-05T14:00:00+02:00","tabs":[]})"));
    const qint64 noonUtc = QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch() * 1000;
    EXPECT_EQ(zoned.createdAt, noonUtc);
    EXPECT_EQ(zoned.updatedAt, noonUtc);
    EXPECT_EQ(zoned.openCount, 0); // missing
    EXPECT_FALSE(zoned.lastOpenedAt);

    const char *bad[] = {
        R"([])",
        R"({"name":"n","createdAt":"2026-03-05T12:00:00","updatedAt":"2026-03-05T12:00:00","tabs":[]})",
        R"({"id":1,"name":"n","createdAt":"2026-03-05T12:00:00","updatedAt":"2026-03-05T12:00:00","tabs":[]})",
        R"({"id":"1","name":"n","createdAt":"yesterday","updatedAt":"2026-03-05T12:00:00","tabs":[]})",
        R"({"id":"1","name":"n","createdAt":"2026-03-05T12:00:00","updatedAt":"2026-03-05T12:00:00","tabs":{}})",
        R"({"id":"1","name":"n","createdAt":"2026-03-05T12:00:00","updatedAt":"2026-03-05T12:00:00","tabs":[],"openCount":1.5})",
    };
    for (const char *text : bad) EXPECT_ANY_THROW(SavedLayout::fromJson(parse(text))) << text;
}

TEST(SavedLayoutTest, CountsOnlyTheLeavesOfObjectTrees) {
    SavedLayout l;
    l.tabs << parse(R"({"name":"a","root":"not a tree"})") << parse(R"({"name":"b"})")
           << parse(R"({"name":"c","root":{"type":"split","first":{"type":"leaf"},"second":{"type":"split","first":{"type":"leaf"},"second":7}}})");
    EXPECT_EQ(l.paneCount(), 2);
}

TEST(SavedLayoutTest, SortsByTheLaterOfUpdateAndRestoreThenByUse) {
    struct Row {
        const char *id;
        qint64 updated;
        std::optional<qint64> opened;
        int count;
    };
    // Expected order: c (restored last), a and b tie on 200 (b opened more), d.
    const Row rows[] = {{"a", 200, std::nullopt, 1}, {"b", 100, 200, 4}, {"c", 50, 900, 0}, {"d", 150, 120, 9}};
    QList<SavedLayout> list;
    for (const Row &r : rows) {
        SavedLayout l;
        l.id = r.id;
        l.updatedAt = r.updated;
        l.lastOpenedAt = r.opened;
        l.openCount = r.count;
        list << l;
    }
    sortLayouts(list);
    QStringList ids;
    for (const SavedLayout &l : list) ids << l.id;
    EXPECT_EQ(ids, (QStringList{"c", "b", "a", "d"}));
}

TEST(SavedLayoutTest, SaysHowLongAgoInWholeUnits) {
    const qint64 now = localMicros(2026, 3, 5, 12, 0, 0, 0, 0);
    const qint64 s = 1000000;
    const struct {
        qint64 ago;
        QString text;
    } cases[] = {{30 * s, tr_("lterm_just_now")}, {-5 * 60 * s, tr_("lterm_just_now")}, {60 * s, "1m lalu"}, {59 * 60 * s + 59 * s, "59m lalu"},
                 {60 * 60 * s, "1j lalu"}, {23 * 3600 * s, "23j lalu"}, {24 * 3600 * s, "1h lalu"}, {49 * 3600 * s, "2h lalu"}};
    for (const auto &c : cases) EXPECT_EQ(formatAgo(now - c.ago, now), c.text) << c.ago;
}

class LayoutTreeTest : public ::testing::Test {
protected:
    std::shared_ptr<ltermtest::FakePtyLog> log = std::make_shared<ltermtest::FakePtyLog>();
    std::unique_ptr<Tab> tab = Tab::empty("Dev", QString("/work"), ltermtest::fakeContext(log));
};

TEST_F(LayoutTreeTest, ReadsTheTreeDepthFirstAndClampsRatiosToTheDividersRange) {
    const Json root = parse(R"({"type":"split","axis":"h","ratio":5,"first":{"type":"leaf","cwd":"/a","cmd":"make"},)"
                            R"("second":{"type":"split","axis":"v","ratio":-1,"first":{"type":"leaf"},"second":{"type":"leaf","cmd":42}}})");
    tab->root = deserializeNode(root, *tab, {});
    ASSERT_EQ(tab->paneCount(), 3);
    EXPECT_EQ(leafIds(tab->root), (QStringList{"t0", "t1", "t2"}));
    EXPECT_EQ(tab->pane("t0")->label(), "A");
    EXPECT_EQ(tab->pane("t2")->label(), "C");
    const Split *outer = tab->root->asSplit();
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->axis, Axis::horizontal);
    EXPECT_DOUBLE_EQ(outer->ratio, 0.9);
    EXPECT_EQ(outer->second->asSplit()->axis, Axis::vertical);
    EXPECT_DOUBLE_EQ(outer->second->asSplit()->ratio, 0.1);
    // Folders: the leaf's own, else the tab's.
    ASSERT_EQ(log->launches.size(), 3);
    EXPECT_EQ(log->launches[0].workingDirectory, "/a");
    EXPECT_EQ(log->launches[1].workingDirectory, "/work");
    EXPECT_EQ(tab->pane("t0")->startupCmd, "make");
    EXPECT_EQ(tab->pane("t2")->startupCmd, "42");

    // Written again: the same shapes; a local leaf's folder is the probed one, else the tab's.
    const Json again = serializeTab(*tab, {{"t1", QString("/probed")}, {"t2", std::nullopt}});
    EXPECT_EQ(again["root"]["first"].dump(), R"({"type":"leaf","cwd":"/work","cmd":"make"})");
    EXPECT_EQ(again["root"]["second"]["second"].dump(), R"({"type":"leaf","cwd":"/work","cmd":"42"})");
    EXPECT_EQ(again["root"]["second"]["first"].dump(), R"({"type":"leaf","cwd":"/probed"})");
    EXPECT_EQ(again["root"]["second"]["ratio"].get<double>(), 0.1);
}

TEST_F(LayoutTreeTest, AMissingSshTargetOpensALocalShellWithTheWarning) {
    const Json root = parse(R"({"type":"split","axis":"h","ratio":0.5,"first":{"type":"leaf","ssh":"db_gone","sshAlias":"prod","cmd":"top"},)"
                            R"("second":{"type":"leaf","ssh":"ssh_gone","sshAlias":null}})");
    tab->root = deserializeNode(root, *tab, {});
    ASSERT_EQ(tab->paneCount(), 2);
    for (Pty *p : tab->panes()) {
        EXPECT_FALSE(p->sshProfile());
        EXPECT_TRUE(p->startupCmd.isEmpty());
        EXPECT_EQ(log->launches.value(tab->panes().indexOf(p)).workingDirectory, "/work");
    }
    EXPECT_EQ(missingTargetWarning("prod"),
              QString("\r\n\x1b[33m⚠ Profil SSH \"prod\" tidak ditemukan — pane dibuka sebagai shell lokal.\x1b[0m\r\n"));
    const QString first = TerminalCopyUtil::terminalScreenText(*tab->pane("t0")->terminal());
    const QString second = TerminalCopyUtil::terminalScreenText(*tab->pane("t1")->terminal());
    EXPECT_TRUE(first.contains("⚠ Profil SSH \"prod\" tidak ditemukan — pane dibuka sebagai shell lokal.")) << first.toStdString();
    EXPECT_TRUE(second.contains("\"ssh_gone\"")) << second.toStdString(); // no alias: the key
}

class LayoutStoreTest : public testenv::PreferencesTest {};

TEST_F(LayoutStoreTest, AListWithOneBadElementLoadsNoneAndKeepsItsText) {
    const QString text =
        R"([{"id":"1","name":"ok","createdAt":"2026-03-05T12:00:00.000","updatedAt":"2026-03-05T12:00:00.000","tabs":[]},{"id":"2"}])";
    Preferences::instance().setString(LayoutStore::kKey, text);
    EXPECT_TRUE(wait(LayoutStore::instance().load()).isEmpty());
    EXPECT_EQ(Preferences::instance().getString("local_terminal_layouts_v1_unreadable_backup"), text);

    SavedLayout fresh;
    fresh.id = "9";
    fresh.name = "fresh";
    const auto written = wait(LayoutStore::instance().apply([fresh](QList<SavedLayout> &l) { l.prepend(fresh); }));
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(Preferences::instance().getString("local_terminal_layouts_v1_unreadable_backup"), text);
    EXPECT_TRUE(Preferences::instance().getString(LayoutStore::kKey)->contains("\"fresh\""));
}

TEST_F(LayoutStoreTest, ChangesAskedForAtOnceFromTwoScreensKeepEachOther) {
    auto add = [](const QString &id) {
        SavedLayout l;
        l.id = id;
        l.name = id;
        return LayoutStore::instance().apply([l](QList<SavedLayout> &list) { list.prepend(l); });
    };
    // Both asked before either has read the stored list.
    auto a = add("from-tool");
    auto b = add("from-editor");
    wait(a);
    const auto last = wait(b);
    QStringList ids;
    for (const SavedLayout &l : last) ids << l.id;
    EXPECT_EQ(ids, (QStringList{"from-editor", "from-tool"}));
    EXPECT_EQ(wait(LayoutStore::instance().load()).size(), 2);
}

} // namespace saved_layout_test
