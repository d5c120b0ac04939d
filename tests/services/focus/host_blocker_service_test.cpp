// The hosts-file blocker: its text functions as one table, then real writes to a hosts file
// under the test's root through the installed helper (the real script under bash and a fake
// sudo) and through the prompt (a fake elevator).
#include <QFile>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "services/focus/host_blocker_service.h"
#include "services/focus/hosts_root.h"

namespace host_blocker_service_test {

namespace {

using adminfakes::FakeElevator;

const QString S = HostBlockerService::kStartMarker;
const QString E = HostBlockerService::kEndMarker;

QString blockOf(const QStringList &domains) { return HostBlockerService::_buildBlock(domains); }

TEST(HostBlockerText, NormalizeKeepsBareLowerCaseDomains) {
    const struct {
        QStringList raw;
        QStringList clean;
    } cases[] = {
        {{"YouTube.COM"}, {"youtube.com"}},
        {{"https://reddit.com", "http://x.com"}, {"reddit.com", "x.com"}},
        {{"www.twitch.tv"}, {"twitch.tv"}},
        {{"news.site.org/path/page?q=1"}, {"news.site.org"}},
        {{"example.com/"}, {"example.com"}},
        {{"localhost", "", "   ", "http://"}, {}},
        {{".lead.com", "trail.com."}, {}},
        {{"b.com", "a.com", "B.com", " https://www.a.com/x "}, {"a.com", "b.com"}},
        {{"example.com:8080"}, {"example.com8080"}},
        {{"ex ample.com", "bad_name.com", "ünï.com"}, {"badname.com", "example.com", "n.com"}},
        // One "www." only, after the scheme and before the path.
        {{"HTTPS://WWW.WWW.Site.io/a/b"}, {"www.site.io"}},
    };
    for (const auto &c : cases) EXPECT_EQ(HostBlockerService::_normalize(c.raw), c.clean) << c.raw.join('|').toStdString();
}

TEST(HostBlockerText, BlockLayout) {
    EXPECT_EQ(S, QStringLiteral("# === TESSMARK_FOCUS_START (managed \u2014 do not edit) ==="));
    EXPECT_EQ(blockOf({"a.com", "b.org"}), S + "\n"
                                               "127.0.0.1\ta.com\n127.0.0.1\twww.a.com\n::1\ta.com\n::1\twww.a.com\n"
                                               "127.0.0.1\tb.org\n127.0.0.1\twww.b.org\n::1\tb.org\n::1\twww.b.org\n" +
                                               E);
}

TEST(HostBlockerText, ExtractAndStrip) {
    const QString lines = QStringLiteral("127.0.0.1\ta.com\n");
    const struct {
        const char *name;
        QString hosts;
        std::optional<QString> block;
        QString stripped;
    } cases[] = {
        {"no block", "127.0.0.1 localhost\n\n\n", std::nullopt, "127.0.0.1 localhost\n"},
        {"empty file", "", std::nullopt, "\n"},
        {"one block", "127.0.0.1 localhost\n\n" + S + "\n" + lines + E + "\n", "\n" + lines,
         "127.0.0.1 localhost\n"},
        {"lines after the block", "a\n  \n" + S + "\n" + lines + E + "\n\n  b\n", "\n" + lines, "a\nb\n"},
        {"a start marker alone", "a\n" + S + "\n", std::nullopt, "a\n"},
        {"an end marker before the start marker", "a\n" + E + "\nb\n" + S + "\nc\n", std::nullopt,
         "a\n" + E + "\nb\nc\n"},
        // The lone marker goes as one line; the user's lines after it stay, the block goes.
        {"a dangling marker with user lines after it",
         "a\n" + S + "\n10.0.0.1 router\n10.0.0.2 printer\n\n" + S + "\n" + lines + E + "\n", "\n" + lines,
         "a\n10.0.0.1 router\n10.0.0.2 printer\n"},
        {"two blocks", "a\n" + S + "\n1 x.com\n" + E + "\nb\n" + S + "\n" + lines + E + "\nc", "\n1 x.com\n",
         "a\nb\nc\n"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(HostBlockerService::_extractBlock(c.hosts), c.block) << c.name;
        EXPECT_EQ(HostBlockerService::_stripBlock(c.hosts), c.stripped) << c.name;
    }
}

TEST(HostBlockerText, ApplyLeavesOneBlockAtTheEnd) {
    const QString old = "127.0.0.1 localhost\n" + S + "\n127.0.0.1\told.com\n" + E + "\n# mine\n\n\n\t";
    const QString applied = HostBlockerService::_appliedText(old, {"a.com"});
    EXPECT_EQ(applied, "127.0.0.1 localhost\n# mine\n\n" + blockOf({"a.com"}) + "\n");
    EXPECT_EQ(applied.count(S), 1);
    // Applying again replaces the block; the file ends in exactly one line break.
    const QString again = HostBlockerService::_appliedText(applied, {"b.com"});
    EXPECT_EQ(again, "127.0.0.1 localhost\n# mine\n\n" + blockOf({"b.com"}) + "\n");
    EXPECT_EQ(HostBlockerService::_parseDomains(*HostBlockerService::_extractBlock(again)), QStringList{"b.com"});
    EXPECT_EQ(HostBlockerService::_stripBlock(again), "127.0.0.1 localhost\n# mine\n");
}

TEST(HostBlockerText, ParseDomains) {
    const QString block = "\n# a comment\n  \n127.0.0.1   WWW.Z.com\nbare\n::1\tz.com extra\n0.0.0.0 www.a.com\n";
    EXPECT_EQ(HostBlockerService::_parseDomains(block), (QStringList{"a.com", "z.com"}));
}

class HostBlockerWrites : public ::testing::Test {
protected:
    void SetUp() override { hosts.place(kOriginal); }
    void TearDown() override { hosts.restore(); }
    static QString failureOf(QFuture<void> f) {
        const QString message = testawait::failureOf(std::move(f), 20000);
        return message.isEmpty() ? QStringLiteral("<no failure>") : message;
    }
    static bool isBlockerError(QFuture<void> f) {
        if (!async::waitFor(f, 20000)) return false;
        try {
            f.waitForFinished();
        } catch (const HostBlockerException &) {
            return true;
        } catch (...) {
        }
        return false;
    }
    static constexpr const char *kOriginal = "127.0.0.1\tlocalhost\n::1\tlocalhost\n";
    hostsroot::HostsRoot hosts;
};

TEST_F(HostBlockerWrites, ApplyAndClearThroughTheHelperAndThePrompt) {
    const QStringList typed{"https://www.YouTube.com/watch", "x.com", "nodot"};
    const QByteArray applied = (QString(kOriginal) + "\n" + blockOf({"x.com", "youtube.com"}) + "\n").toUtf8();
    for (const bool helper : {false, true}) {
        SCOPED_TRACE(helper ? "helper" : "prompt");
        if (helper) hosts.installHelper();
        ASSERT_EQ(testawait::await(PrivilegedHelper::isReady(), 10000), helper);
        ::chmod(hosts.paths.hosts.toUtf8().constData(), 0600);
        FakeElevator elevator;
        EXPECT_EQ(testawait::failureOf(HostBlockerService::applyBlock(typed), 20000), "");
        EXPECT_EQ(hosts.hosts(), applied);
        EXPECT_EQ(hosts.hostsMode(), 0644u);
        EXPECT_TRUE(HostBlockerService::isBlocking());
        EXPECT_EQ(HostBlockerService::activeDomains(), (QStringList{"x.com", "youtube.com"}));
        EXPECT_EQ(hosts.leftovers(), QStringList());

        EXPECT_EQ(testawait::failureOf(HostBlockerService::clearBlock(), 20000), "");
        EXPECT_EQ(hosts.hosts(), kOriginal);
        EXPECT_FALSE(HostBlockerService::isBlocking());
        EXPECT_EQ(HostBlockerService::activeDomains(), QStringList());
        EXPECT_EQ(hosts.leftovers(), QStringList());
        // The helper needs no prompt; the prompt path asks once per write.
        EXPECT_EQ(elevator.logged().count('\n'), helper ? 0 : 2) << elevator.logged().toStdString();
    }
}

TEST_F(HostBlockerWrites, ClearWithoutABlockStillWrites) {
    hosts.setHosts("127.0.0.1 localhost\n\n\n");
    FakeElevator elevator;
    EXPECT_EQ(testawait::failureOf(HostBlockerService::clearBlock(), 20000), "");
    EXPECT_EQ(hosts.hosts(), "127.0.0.1 localhost\n");
    EXPECT_TRUE(elevator.logged().contains("cp '")) << elevator.logged().toStdString();
    EXPECT_TRUE(elevator.logged().contains("chmod 644 '" + hosts.paths.hosts + "'"));
}

TEST_F(HostBlockerWrites, RefusalsLeaveTheFileUnchanged) {
    for (const char *answer : {"126", "127"}) {
        FakeElevator elevator(answer);
        EXPECT_EQ(failureOf(HostBlockerService::applyBlock({"a.com"})), "Dibatalkan — password admin tidak dimasukkan.")
            << answer;
        EXPECT_EQ(failureOf(HostBlockerService::clearBlock()), "Dibatalkan — password admin tidak dimasukkan.") << answer;
    }
    {
        FakeElevator elevator("1", "echo 'cp: cannot create regular file: Read-only file system' >&2");
        EXPECT_EQ(failureOf(HostBlockerService::applyBlock({"a.com"})),
                  "Gagal menulis /etc/hosts: cp: cannot create regular file: Read-only file system");
    }
    {
        FakeElevator elevator;
        EXPECT_EQ(failureOf(HostBlockerService::applyBlock({"localhost", " ", "http://", ".com"})),
                  "Tidak ada domain untuk diblokir.");
        EXPECT_EQ(elevator.logged(), "") << "no prompt";
    }
    EXPECT_EQ(hosts.hosts(), kOriginal);
    EXPECT_EQ(hosts.leftovers(), QStringList());
}

TEST_F(HostBlockerWrites, HelperRefusalKeepsItsMessage) {
    hosts.installHelper();
    // Ready, but the installed script turns every hosts-apply down.
    adminfakes::writeScript(hosts.paths.script,
                            "#!/bin/sh\ncase \"$1\" in version) echo 1 ;; *) echo 'ERR missing-src'; exit 1 ;; esac\n");
    FakeElevator elevator;
    QFuture<void> apply = HostBlockerService::applyBlock({"a.com"});
    const QString message = failureOf(apply);
    EXPECT_TRUE(message.startsWith("Helper gagal (hosts-apply " + hosts.tempFolder() + "/")) << message.toStdString();
    EXPECT_TRUE(message.contains("/tessmark_hosts_")) << message.toStdString();
    EXPECT_TRUE(message.endsWith(".tmp): ERR missing-src")) << message.toStdString();
    EXPECT_TRUE(isBlockerError(apply));
    EXPECT_EQ(elevator.logged(), "") << "no prompt";
    EXPECT_EQ(hosts.hosts(), kOriginal);
    EXPECT_EQ(hosts.leftovers(), QStringList());
}

TEST_F(HostBlockerWrites, UnreadableHostsFileFailsWithTheFileSystemsError) {
    FakeElevator elevator;
    const struct {
        const char *name;
        std::function<void()> make;
    } cases[] = {
        {"missing", [&] { QFile::remove(hosts.paths.hosts); }},
        {"a folder", [&] { QDir().mkpath(hosts.paths.hosts); }},
    };
    for (const auto &c : cases) {
        c.make();
        for (QFuture<void> write : {HostBlockerService::applyBlock({"a.com"}), HostBlockerService::clearBlock()}) {
            const QString message = failureOf(write);
            EXPECT_TRUE(message.startsWith(hosts.paths.hosts + ": ")) << c.name << ": " << message.toStdString();
            EXPECT_FALSE(isBlockerError(write)) << c.name;
        }
        EXPECT_FALSE(HostBlockerService::isBlocking()) << c.name;
        EXPECT_EQ(HostBlockerService::activeDomains(), QStringList()) << c.name;
    }
    EXPECT_EQ(elevator.logged(), "") << "no prompt";
}

} // namespace

} // namespace host_blocker_service_test
