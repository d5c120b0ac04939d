// The scheduler with an injected clock and timer: which jobs a tick starts, the merge of a
// finished run, the run log, the stored lists, the one-process lock, and shell jobs run by
// the real bash (HOME in a temporary folder).
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "domain/services/task_scheduler/task_scheduler_service.h"
#include "platform/preferences.h"
#include "support/await.h"
#include "support/test_env.h"

namespace task_scheduler_service_test {

namespace {

using testawait::await;
using testawait::failureOf;
using testawait::spinUntil;

[[maybe_unused]] std::ostream &operator<<(std::ostream &os, const QString &s) { return os << s.toStdString(); }

class HandClock : public SchedulerClock {
public:
    QDateTime t = QDateTime(QDate(2026, 5, 4), QTime(10, 0, 0));
    QDateTime now() const override { return t; }
};

class HandTimers : public SchedulerTimerFactory {
public:
    int started = 0;
    std::function<void()> tick;
    std::unique_ptr<QObject> startPeriodic(std::chrono::milliseconds, std::function<void()> f) override {
        ++started;
        tick = std::move(f);
        return std::make_unique<QObject>();
    }
};

ScheduledJob shellJob(const QString &id, const QString &command, int interval = 5, bool enabled = true) {
    ScheduledJob j;
    j.id = id;
    j.name = "job " + id;
    j.type = ScheduledJobType::shellCommand;
    j.payload = command;
    j.intervalMinutes = interval;
    j.enabled = enabled;
    return j;
}

class SchedulerTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        testenv::PreferencesTest::SetUp();
        m_oldHome = qgetenv("HOME");
        qputenv("HOME", m_home.path().toUtf8());
    }
    void TearDown() override {
        qputenv("HOME", m_oldHome);
        testenv::PreferencesTest::TearDown();
    }
    std::unique_ptr<TaskSchedulerService> make(const QString &lockFolder = {}) {
        TaskSchedulerService::Deps d;
        d.clock = clock;
        d.timers = timers;
        d.lockFolder = lockFolder.isEmpty() ? m_lock.path() : lockFolder;
        return std::make_unique<TaskSchedulerService>(d);
    }
    // Waits (bounded) until no job of the service runs.
    static bool settled(TaskSchedulerService &s) {
        return spinUntil([&] {
            for (const ScheduledJob &j : s.jobs())
                if (s.isJobRunning(j.id)) return false;
            return true;
        });
    }
    static QStringList runNames(const TaskSchedulerService &s) {
        QStringList out;
        for (const TaskRun &r : s.runs()) out << r.jobId;
        return out;
    }

    std::shared_ptr<HandClock> clock = std::make_shared<HandClock>();
    std::shared_ptr<HandTimers> timers = std::make_shared<HandTimers>();
    QTemporaryDir m_lock, m_home;
    QByteArray m_oldHome;
};

TEST_F(SchedulerTest, TheTickStartsDueJobsOnly) {
    auto s = make();
    await(s->addJob(shellJob("new", "true")));
    await(s->addJob(shellJob("zero", "true", 0)));
    await(s->addJob(shellJob("off", "true", 5, false)));
    ScheduledJob ran = shellJob("ran", "true", 60);
    ran.lastRun = QDateTime(QDate(2026, 5, 4), QTime(10, 0, 10));
    await(s->addJob(ran));
    await(s->start());
    ASSERT_TRUE(settled(*s));
    EXPECT_EQ(runNames(*s), QStringList{"new"});

    const struct {
        QTime at;
        QStringList expected;
    } ticks[] = {{QTime(11, 0, 9), {"new"}}, {QTime(11, 0, 10), {"ran", "new"}}};
    for (const auto &t : ticks) {
        clock->t = QDateTime(QDate(2026, 5, 4), t.at);
        timers->tick();
        ASSERT_TRUE(settled(*s));
        // "new" ran at 10:00 with interval 5 and is due again at every later tick.
        QStringList newest = runNames(*s).mid(0, t.expected.size());
        newest.sort();
        QStringList expected = t.expected;
        expected.sort();
        EXPECT_EQ(newest, expected);
    }
    // Run now ignores enabled and the interval.
    for (const QString id : {"zero", "off"}) {
        await(s->runNow(id));
        EXPECT_EQ(s->runs().first().jobId, id);
    }
    for (const ScheduledJob &j : s->jobs()) EXPECT_TRUE(j.lastRun) << j.id.toStdString();
}

TEST_F(SchedulerTest, OneTimerAndTheRunningFlag) {
    auto s = make();
    EXPECT_FALSE(s->running());
    await(s->start());
    EXPECT_TRUE(s->running());
    await(s->start());
    EXPECT_EQ(timers->started, 1);
    EXPECT_TRUE(s->running());
}

TEST_F(SchedulerTest, ARunningJobIsNotStartedAgain) {
    auto s = make();
    await(s->addJob(shellJob("slow", "sleep 0.4; echo done")));
    await(s->start());
    ASSERT_TRUE(s->isJobRunning("slow"));
    timers->tick();
    await(s->runNow("slow"));
    ASSERT_TRUE(settled(*s));
    ASSERT_EQ(s->runs().size(), 1);
    EXPECT_EQ(s->runs().first().message, "exit 0 — done");
}

TEST_F(SchedulerTest, AnEditDuringARunSurvivesAndADeletionOnlyLogs) {
    auto s = make();
    await(s->addJob(shellJob("a", "sleep 0.3")));
    await(s->addJob(shellJob("b", "sleep 0.3")));
    await(s->start());
    ASSERT_TRUE(s->isJobRunning("a") && s->isJobRunning("b"));
    ScheduledJob edited = s->jobs()[0];
    edited.name = "renamed";
    edited.payload = "echo changed";
    await(s->updateJob(edited));
    await(s->deleteJob("b"));
    ASSERT_TRUE(settled(*s));
    ASSERT_TRUE(spinUntil([&] { return s->runs().size() == 2; }));
    ASSERT_EQ(s->jobs().size(), 1);
    const ScheduledJob &a = s->jobs()[0];
    EXPECT_EQ(a.name, "renamed");
    EXPECT_EQ(a.payload, "echo changed");
    EXPECT_EQ(a.lastStatus, true);
    EXPECT_EQ(a.lastMessage, QString("exit 0 — (no output)"));
    EXPECT_EQ(a.lastRun, clock->t);
    QStringList logged = runNames(*s);
    logged.sort();
    EXPECT_EQ(logged, (QStringList{"a", "b"}));
}

TEST_F(SchedulerTest, TheLogKeepsTheNewestHundredAndTheListsPersist) {
    {
        auto s = make();
        await(s->addJob(shellJob("a", "true", 0)));
        for (int i = 0; i < 101; ++i) {
            clock->t = clock->t.addSecs(1);
            await(s->runNow("a"));
        }
        ASSERT_EQ(s->runs().size(), 100);
        EXPECT_EQ(s->runs().first().time, clock->t);
    }
    auto again = make();
    await(again->init());
    ASSERT_EQ(again->jobs().size(), 1);
    EXPECT_EQ(again->jobs()[0].lastRun, clock->t);
    ASSERT_EQ(again->runs().size(), 100);
    EXPECT_EQ(again->runs().first().time, clock->t);
    await(again->clearRuns());
    auto third = make();
    await(third->init());
    EXPECT_TRUE(third->runs().isEmpty());
}

TEST_F(SchedulerTest, AStoredListBadHalfWayKeepsItsFirstPart) {
    Preferences::instance().setString("scheduled_jobs_v1", R"([{"id":"a"},{"id":7},{"id":"c"}])");
    Preferences::instance().setString("scheduled_runs_v1", R"([{"jobId":"a"}])");
    auto s = make();
    await(s->init());
    ASSERT_EQ(s->jobs().size(), 1);
    EXPECT_EQ(s->jobs()[0].id, "a");
    // Loading stopped at the failure: the run log is not read.
    EXPECT_TRUE(s->runs().isEmpty());
}

TEST_F(SchedulerTest, ASecondProcessOnTheSameFolderNeverRuns) {
    auto first = make();
    await(first->start());
    auto otherClock = std::make_shared<HandClock>();
    auto otherTimers = std::make_shared<HandTimers>();
    TaskSchedulerService::Deps d;
    d.clock = otherClock;
    d.timers = otherTimers;
    d.lockFolder = m_lock.path();
    TaskSchedulerService second(d);
    await(second.addJob(shellJob("x", "true")));
    await(second.start());
    EXPECT_TRUE(second.lockedOut());
    EXPECT_FALSE(second.running());
    EXPECT_EQ(otherTimers->started, 0);
    await(second.runNow("x"));
    EXPECT_TRUE(second.runs().isEmpty());
    EXPECT_FALSE(first->lockedOut());
}

TEST_F(SchedulerTest, ShellJobOutcomes) {
    auto s = make();
    const struct {
        const char *what;
        QString command;
        bool ok;
        QString message;
    } cases[] = {
        {"no output", "true", true, "exit 0 — (no output)"},
        {"error output only", "echo ' bad ' >&2; exit 3", false, "exit 3 — stderr: bad"},
        {"both", "echo out; echo err >&2", true, "exit 0 — out\nstderr: err"},
        {"long output", "printf 'x%.0s' $(seq 600)", true, "exit 0 — " + QString(500, 'x') + "…"},
        {"blank command", "   ", false, "Perintah kosong"},
        {"home is the test's", "cd; pwd", true, "exit 0 — " + QDir(m_home.path()).canonicalPath()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const SchedulerOutcome o = await(s->_runShell(shellJob("s", c.command)));
        EXPECT_EQ(o.ok, c.ok);
        EXPECT_EQ(o.message, c.message);
    }
}

TEST(SchedulerHelpers, QuotingCuttingAndSizes) {
    EXPECT_EQ(TaskSchedulerService::_shq("it's"), "'it'\\''s'");
    EXPECT_EQ(TaskSchedulerService::_truncate("abcdef", 3), "abc…");
    EXPECT_EQ(TaskSchedulerService::_truncate("abc", 3), "abc");
    const struct {
        qint64 bytes;
        const char *text;
    } sizes[] = {{512, "512 B"}, {1536, "1.5 KB"}, {20 * 1048576LL, "20.0 MB"}, {1342177280LL, "1.25 GB"}};
    for (const auto &c : sizes) EXPECT_EQ(TaskSchedulerService::sizeText(c.bytes), c.text);
}

} // namespace

} // namespace task_scheduler_service_test
