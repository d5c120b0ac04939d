#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "platform/preferences.h"
#include "presentation/providers/tunnel_provider.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace tunnel_provider_test {

namespace {
using testawait::await;

const QString kKey = "tunnels_v1";

QStringList g_debugLines;
void collectDebug(QtMsgType type, const QMessageLogContext &, const QString &text) {
    if (type == QtDebugMsg) g_debugLines << text;
}

TunnelConfig config(const QString &id, int remotePort = 9000, int localPort = 8000) {
    TunnelConfig c = TunnelConfig::create();
    c.id = id;
    c.remotePort = remotePort;
    c.localPort = localPort;
    return c;
}

class TunnelProviderTest : public testenv::PreferencesTest {
protected:
    static Preferences &prefs() { return Preferences::instance(); }
    static QStringList storedIds() {
        QStringList ids;
        for (const QString &text : prefs().getStringList(kKey).value_or(QStringList{}))
            ids << QString::fromStdString(Json::parse(text.toStdString())["id"].get<std::string>());
        return ids;
    }
    static std::unique_ptr<TunnelProvider> loaded() {
        auto p = std::make_unique<TunnelProvider>();
        await(p->load(), 5000);
        return p;
    }
};

TEST_F(TunnelProviderTest, LoadIsAllOrNothingAndKeepsAnUnreadableList) {
    {
        // Absent: empty, one notification.
        auto p = std::make_unique<TunnelProvider>();
        QSignalSpy notified(p.get(), &Store::changed);
        await(p->load(), 5000);
        EXPECT_TRUE(p->configs().isEmpty());
        EXPECT_EQ(notified.count(), 1);
    }
    prefs().setStringList(kKey, {R"({"id":"a"})", R"({"id":"b","label":"B","remotePort":9100})"});
    {
        auto p = loaded();
        ASSERT_EQ(p->configs().size(), 2);
        EXPECT_EQ(p->configs()[0].label, "Tunnel");
        EXPECT_EQ(p->configs()[1].remotePort, 9100);
    }
    const QStringList damaged = {R"({"id":"a"})", R"({"id":"b","localPort":"8000"})"};
    for (const QStringList &stored : {damaged, QStringList{R"({"id":"a"})", R"({"label":"no id"})"}}) {
        prefs().remove(kKey + "_unreadable_backup");
        prefs().setStringList(kKey, stored);
        g_debugLines.clear();
        const auto previous = qInstallMessageHandler(collectDebug);
        auto p = std::make_unique<TunnelProvider>();
        QSignalSpy notified(p.get(), &Store::changed);
        await(p->load(), 5000);
        qInstallMessageHandler(previous);
        EXPECT_TRUE(p->configs().isEmpty()) << "one bad element discards the whole list";
        EXPECT_EQ(notified.count(), 1);
        const QStringList mine = g_debugLines.filter("TunnelProvider: data rusak — ");
        ASSERT_EQ(mine.size(), 1) << g_debugLines.join('\n').toStdString();
        EXPECT_TRUE(mine[0].contains("type error")) << mine[0].toStdString();
        // The unreadable list is kept aside before a change overwrites it.
        await(p->add(config("c")), 5000);
        EXPECT_EQ(storedIds(), QStringList{"c"});
        EXPECT_EQ(prefs().getStringList(kKey + "_unreadable_backup").value_or(QStringList{}), stored);
    }
}

TEST_F(TunnelProviderTest, SuggestedRemotePorts) {
    const struct {
        QList<std::pair<int, int>> used; // remote, local
        int suggested;
    } cases[] = {
        {{}, 9000},
        {{{9000, 8000}, {9001, 8000}}, 9002},
        {{{9000, 8000}, {9002, 8000}}, 9001},
        {{{9100, 9000}}, 9000},
    };
    for (const auto &c : cases) {
        prefs().remove(kKey);
        auto p = loaded();
        int n = 0;
        for (const auto &[remote, local] : c.used) await(p->add(config(QString::number(n++), remote, local)), 5000);
        EXPECT_EQ(p->suggestRemotePort(), c.suggested);
    }
}

TEST_F(TunnelProviderTest, LiveTunnelsAndChanges) {
    auto p = loaded();
    await(p->add(config("a")), 5000);
    await(p->add(config("b")), 5000);
    EXPECT_EQ(p->existingTunnel("a"), nullptr) << "nothing is made before it is asked for";
    ReverseTunnel *first = p->tunnelFor(p->configs()[0]);
    EXPECT_EQ(p->tunnelFor(config("a")), first) << "by id, whatever object is passed";
    EXPECT_EQ(p->existingTunnel("a"), first);
    EXPECT_EQ(p->activeCount(), 0);

    QSignalSpy notified(p.get(), &Store::changed);
    TunnelConfig changed = config("a");
    changed.label = "Changed";
    await(p->update(changed), 5000);
    EXPECT_EQ(notified.count(), 1);
    EXPECT_EQ(p->configs()[0].label, "Changed");
    EXPECT_EQ(p->existingTunnel("a"), nullptr);
    ReverseTunnel *fresh = p->tunnelFor(changed);
    EXPECT_EQ(fresh->state(), TunnelState::stopped);
    EXPECT_EQ(fresh->config().label, "Changed");

    // An unknown id: no save, no notification.
    const QStringList before = prefs().getStringList(kKey).value_or(QStringList{});
    await(p->update(config("zzz")), 5000);
    EXPECT_EQ(notified.count(), 1);
    EXPECT_EQ(prefs().getStringList(kKey).value_or(QStringList{}), before);
    // Removing an unknown id still saves and notifies.
    prefs().remove(kKey);
    await(p->remove("nobody"), 5000);
    EXPECT_EQ(notified.count(), 2);
    EXPECT_EQ(storedIds(), (QStringList{"a", "b"}));
    await(p->remove("a"), 5000);
    EXPECT_EQ(storedIds(), QStringList{"b"});
    EXPECT_EQ(p->existingTunnel("a"), nullptr);
}

TEST_F(TunnelProviderTest, AFailedWriteReachesTheCallerWithoutNotifying) {
    auto p = loaded();
    QSignalSpy notified(p.get(), &Store::changed);
    QFile blocker(m_prefsDir.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Preferences::setInstanceFile(m_prefsDir.filePath("blocked/prefs.ini"));
    EXPECT_FALSE(testawait::failureOf(p->add(config("a")), 5000).isEmpty());
    EXPECT_EQ(p->configs().size(), 1) << "the change stays in memory";
    EXPECT_EQ(notified.count(), 0);
}

} // namespace

} // namespace tunnel_provider_test
