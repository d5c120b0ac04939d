#include "domain/services/local_terminal/job_watch.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "domain/services/local_terminal/tab.h"
#include "local_terminal_fakes.h"
#include "platform/preferences.h"
#include "support/test_env.h"

namespace job_watch_test {

using namespace lterm;

struct Proc {
    qint64 pid, parent;
    QString name;
};

ProcessTable tableOf(const QList<Proc> &procs) {
    ProcessTable t;
    for (const Proc &p : procs) {
        t.names.insert(p.pid, p.name);
        t.children[p.parent].append(p.pid);
    }
    return t;
}

TEST(JobWatchForegroundTest, FindsTheFirstProgramBelowTheShells) {
    struct Case {
        const char *what;
        QList<Proc> procs;
        const char *job; // "" for none
    } cases[] = {
        {"nothing runs", {}, ""},
        {"a shell under the login shell", {{2, 1, "-bash"}}, ""},
        {"vim in the inner shell", {{2, 1, "-zsh"}, {3, 2, "bash"}, {4, 3, "vim"}}, "vim"},
        {"a full path", {{2, 1, "/usr/bin/make"}}, "make"},
        {"dashes kept", {{2, 1, "docker-compose"}}, "docker-compose"},
        {"lookup tools skipped", {{2, 1, "ps"}, {3, 1, "lsof"}, {4, 1, "fish"}, {5, 4, "node"}}, "node"},
        {"siblings in listing order", {{7, 1, "npm"}, {5, 1, "git"}}, "npm"},
        {"nearest first", {{2, 1, "sh"}, {3, 1, "dash"}, {4, 2, "deep"}, {5, 3, "deeper"}}, "deep"},
        {"an unnamed child is no job", {{2, 1, ""}}, ""},
    };
    for (const Case &c : cases) {
        ProcessTable t = tableOf(c.procs);
        if (QString(c.what) == "an unnamed child is no job") t.names.clear();
        EXPECT_EQ(JobWatch::foregroundJob(1, t).value_or(QString()), QString::fromLatin1(c.job)) << c.what;
    }
    // The walk stops after 200 processes: a job 201 shells down is not found.
    QList<Proc> chain;
    for (int i = 0; i < 200; ++i) chain.append({i + 2, i + 1, "sh"});
    chain.append({202, 201, "top"});
    EXPECT_FALSE(JobWatch::foregroundJob(1, tableOf(chain)));
    chain.removeAt(199);
    chain.last().parent = 200;
    EXPECT_EQ(JobWatch::foregroundJob(1, tableOf(chain)), "top");
}

TEST(JobWatchDurationTest, Texts) {
    struct Case {
        qint64 seconds;
        const char *text;
    } cases[] = {{0, "0s"}, {45, "45s"}, {61, "1m 1s"}, {95, "1m 35s"}, {3599, "59m 59s"}, {3600, "1j 0m"}, {3725, "1j 2m"}};
    for (const Case &c : cases) EXPECT_EQ(JobWatch::fmtDur(c.seconds * 1000 + 999), c.text) << c.seconds;
}

class JobWatchTest : public testenv::PreferencesTest {
protected:
    std::shared_ptr<ltermtest::FakePtyLog> log = std::make_shared<ltermtest::FakePtyLog>();
    std::vector<std::unique_ptr<Tab>> tabs;
    Tab *selected = nullptr;
    QList<Proc> procs;
    QDateTime now = QDateTime(QDate(2026, 1, 5), QTime(9, 0));
    QStringList toasts;
    QStringList notified; // "id|title|body"
    int rebuilds = 0;
    std::optional<QString> folder;
    int folderLookups = 0;
    std::unique_ptr<JobWatch> watch;

    void SetUp() override {
        testenv::PreferencesTest::SetUp();
        JobWatch::Hooks h;
        h.tabs = [this] {
            QList<Tab *> out;
            for (auto &t : tabs) out << t.get();
            return out;
        };
        h.selectedTab = [this] { return selected; };
        h.toast = [this](const QString &t) { toasts << t; };
        h.rebuild = [this] { ++rebuilds; };
        h.notify = [this](const QString &id, const QString &title, const QString &body) { notified << id + "|" + title + "|" + body; };
        watch = std::make_unique<JobWatch>(h);
        JobWatch::Sources s;
        s.processTable = [this] { return async::ready(std::optional<ProcessTable>(tableOf(procs))); };
        s.currentFolder = [this](qint64) {
            ++folderLookups;
            return async::ready(folder);
        };
        s.now = [this] { return now; };
        watch->setSources(s);
    }
    Tab *addTab(const QString &name) {
        tabs.push_back(std::make_unique<Tab>(name, std::nullopt, ltermtest::fakeContext(log)));
        if (!selected) selected = tabs.back().get();
        return tabs.back().get();
    }
    qint64 shellOf(Tab *t, const QString &pane) { return t->pane(pane)->pty()->processId(); }
    void poll(int atSeconds) {
        now = QDateTime(QDate(2026, 1, 5), QTime(9, 0)).addSecs(atSeconds);
        QFuture<void> f = watch->pollProcs();
        ASSERT_TRUE(async::waitFor(f, 5000));
        ASSERT_FALSE(watch->isPolling());
    }
};

TEST_F(JobWatchTest, LongJobsAreAnnouncedShortOnesAreNot) {
    struct Case {
        int seconds;
        bool notifyOn;
        int toasts, notifications;
    } cases[] = {{19, true, 0, 0}, {20, true, 1, 1}, {95, true, 1, 1}, {20, false, 1, 0}};
    for (const Case &c : cases) {
        tabs.clear();
        selected = nullptr;
        toasts.clear();
        notified.clear();
        if (watch->notifyDone() != c.notifyOn) watch->toggleNotifyDone();
        Tab *t = addTab("api");
        t->customName = true;
        procs = {{900, shellOf(t, "t0"), "npm"}};
        poll(0);
        EXPECT_EQ(watch->jobOf(*t, "t0").value().name, "npm");
        procs.clear();
        poll(c.seconds);
        EXPECT_EQ(toasts.size(), c.toasts) << c.seconds;
        EXPECT_EQ(notified.size(), c.notifications) << c.seconds;
        EXPECT_EQ(t->jobDone, c.toasts > 0);
        if (c.seconds == 95) {
            EXPECT_EQ(toasts.value(0), "✅ Command finished — npm · api · A · 1m 35s");
            ASSERT_EQ(notified.size(), 1);
            const QStringList parts = notified[0].split('|');
            EXPECT_TRUE(parts[0].startsWith("lterm_"));
            EXPECT_GT(parts[0].mid(6).toLongLong(), 1700000000000000LL) << "microseconds since the epoch";
            EXPECT_EQ(parts[1], "Command finished");
            EXPECT_EQ(parts[2], "npm · api · A · 1m 35s");
        }
    }
}

TEST_F(JobWatchTest, ANotifySwitchIsStoredAndReadAtStart) {
    EXPECT_TRUE(watch->notifyDone());
    watch->toggleNotifyDone();
    EXPECT_FALSE(watch->notifyDone());
    EXPECT_EQ(Preferences::instance().getBool(JobWatch::kNotifyDoneKey), false);
    JobWatch fresh(JobWatch::Hooks{});
    fresh.setPeriodMs(60000);
    fresh.start();
    EXPECT_FALSE(fresh.notifyDone());
    EXPECT_TRUE(fresh.isRunning());
    fresh.stop();
}

TEST_F(JobWatchTest, AReplacedJobRestartsTheClock) {
    Tab *t = addTab("zsh");
    const qint64 shell = shellOf(t, "t0");
    procs = {{901, shell, "sleep"}};
    poll(0);
    procs = {{902, shell, "make"}};
    poll(15);
    EXPECT_EQ(watch->jobOf(*t, "t0").value().started, now);
    procs.clear();
    poll(30);
    EXPECT_TRUE(toasts.isEmpty()) << "make ran 15 s, sleep was replaced";
    procs = {{903, shell, "make"}};
    poll(33);
    procs.clear();
    poll(60);
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_TRUE(toasts[0].contains("make · make · A · 27s")) << toasts[0].toStdString();
}

TEST_F(JobWatchTest, PanesOfTwoTabsWithTheSameIdAreApart) {
    Tab *a = addTab("a");
    Tab *b = addTab("b");
    procs = {{910, shellOf(a, "t0"), "cargo"}, {911, shellOf(b, "t0"), "pytest"}};
    poll(0);
    EXPECT_EQ(a->name, "cargo");
    EXPECT_EQ(b->name, "pytest");
    EXPECT_GE(rebuilds, 1);
    procs = {{910, shellOf(a, "t0"), "cargo"}};
    poll(25);
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_TRUE(toasts[0].contains("pytest · pytest · A · 25s"));
    EXPECT_FALSE(a->jobDone);
    EXPECT_TRUE(b->jobDone);
    EXPECT_EQ(b->name, "pytest") << "the title stays after the job ends while another tab is selected";
}

TEST_F(JobWatchTest, ClosedReplacedAndSshPanesAnnounceNothing) {
    ltermtest::FakeSshFactory ssh;
    Tab *t = addTab("work");
    t->split("t0", Dir::right);
    t->split("t0", Dir::bottom);
    procs = {{920, shellOf(t, "t1"), "rsync"}, {921, shellOf(t, "t2"), "vim"}};
    poll(0);
    ConnectionProfile p("p1", "", "", "", 0, "", "");
    p.engine = "SSH Only";
    p.host = "h";
    t->close("t1");
    t->replacePane("t2", p, QString("ssh_1"));
    procs.clear();
    poll(40);
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_FALSE(watch->jobOf(*t, "t1"));
    EXPECT_FALSE(watch->jobOf(*t, "t2"));
    // An SSH pane is skipped however its process looks.
    t->split("t0", Dir::right, std::nullopt, p, QString("ssh_1"));
    poll(43);
    EXPECT_FALSE(watch->jobOf(*t, t->lastSplitPaneId.value()));

    // A pane replaced by a new local shell under the same id starts without the old job.
    Tab *u = addTab("u");
    procs = {{930, shellOf(u, "t0"), "make"}};
    poll(50);
    u->replacePane("t0");
    procs = {{931, shellOf(u, "t0"), "make"}};
    poll(80);
    EXPECT_EQ(watch->jobOf(*u, "t0").value().started, now);
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(JobWatchTest, FolderTitlesEveryFourthPollForTheSelectedTab) {
    Tab *t = addTab("zsh");
    Tab *fixed = addTab("mine");
    fixed->customName = true;
    procs = {{940, shellOf(fixed, "t0"), "htop"}};
    struct Case {
        std::optional<QString> folder;
        const char *title;
    } cases[] = {{QString("/Users/me/api"), "api"}, {QString("/"), "/"}, {QString("/srv/app/"), "/srv/app/"}, {std::nullopt, "/srv/app/"}};
    for (const Case &c : cases) {
        folder = c.folder;
        const int before = folderLookups;
        for (int i = 0; i < JobWatch::kFolderEvery; ++i) poll(i);
        EXPECT_EQ(folderLookups, before + 1) << "once in four polls";
        EXPECT_EQ(t->name, c.title);
    }
    EXPECT_EQ(fixed->name, "mine");

    // A job names the tab instead, and no folder is looked up.
    procs << Proc{941, shellOf(t, "t0"), "node"};
    const int before = folderLookups;
    for (int i = 0; i < JobWatch::kFolderEvery; ++i) poll(i);
    EXPECT_EQ(t->name, "node");
    EXPECT_EQ(folderLookups, before);
}

TEST_F(JobWatchTest, PollGuardsAndFailures) {
    EXPECT_TRUE(async::waitFor(watch->pollProcs(), 1000)) << "no tabs: nothing to do";
    EXPECT_EQ(watch->pollTick(), 0);
    Tab *t = addTab("x");
    auto pending = std::make_shared<QPromise<std::optional<ProcessTable>>>();
    JobWatch::Sources s;
    s.processTable = [pending] {
        pending->start();
        return pending->future();
    };
    watch->setSources(s);
    QFuture<void> first = watch->pollProcs();
    EXPECT_TRUE(watch->isPolling());
    EXPECT_TRUE(watch->pollProcs().isFinished()) << "a tick during a poll does nothing";
    pending->addResult(std::nullopt);
    pending->finish();
    ASSERT_TRUE(async::waitFor(first, 2000));
    EXPECT_FALSE(watch->isPolling());
    EXPECT_EQ(watch->pollTick(), 0) << "a failed listing is not counted";
    s.processTable = []() -> QFuture<std::optional<ProcessTable>> { throw std::runtime_error("no /proc"); };
    watch->setSources(s);
    ASSERT_TRUE(async::waitFor(watch->pollProcs(), 2000));
    EXPECT_FALSE(watch->isPolling());
    EXPECT_EQ(t->name, "x");
}

TEST_F(JobWatchTest, ActivePaneFollowsFocus) {
    EXPECT_EQ(watch->activePty(), nullptr);
    Tab *t = addTab("x");
    t->split("t0", Dir::left);
    EXPECT_EQ(watch->activePty(), t->pane("t1")) << "the first leaf";
    t->pane("t0")->focusNode()->setHasFocus(true);
    EXPECT_EQ(watch->activePty(), t->pane("t0"));
    // The focus moves on to t1, then into a bar's field: t1 stays the active pane.
    t->pane("t0")->focusNode()->setHasFocus(false);
    t->pane("t1")->focusNode()->setHasFocus(true);
    t->pane("t1")->focusNode()->setHasFocus(false);
    EXPECT_EQ(watch->activePty(), t->pane("t1"));
    t->pane("t0")->focusNode()->setHasFocus(true);
    t->pane("t0")->focusNode()->setHasFocus(false);
    EXPECT_EQ(watch->activePty(), t->pane("t0"));
    t->close("t0");
    EXPECT_EQ(watch->activePty(), t->pane("t1")) << "a closed pane is not remembered";
}

} // namespace job_watch_test
