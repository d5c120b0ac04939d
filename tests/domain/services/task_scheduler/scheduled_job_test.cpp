// The scheduler's records: the stored form, its lenient defaults and strict types, nextRun
// across a daylight-saving change, and the job editor's opening values.
#include <gtest/gtest.h>

#include <QTimeZone>
#include <cstdlib>
#include <ctime>

#include "domain/services/task_scheduler/scheduled_job.h"
#include "support/time_zone_for_test.h"

namespace scheduled_job_test {

namespace {

[[maybe_unused]] std::ostream &operator<<(std::ostream &os, const QString &s) { return os << s.toStdString(); }

ScheduledJob fullJob() {
    ScheduledJob j;
    j.id = "j1";
    j.name = "Nightly";
    j.type = ScheduledJobType::backupDb;
    j.enabled = false;
    j.connectionId = "c1";
    j.intervalMinutes = 15;
    j.database = "shop";
    j.outputDir = "/tmp/out";
    j.retention = -3;
    j.compress = true;
    j.lastRun = QDateTime(QDate(2026, 3, 7), QTime(9, 5, 0, 250));
    j.lastStatus = false;
    j.lastMessage = "Backup GAGAL (exit 2) — x";
    return j;
}

TEST(ScheduledJobRecord, DecodingTable) {
    struct Case {
        const char *json;
        std::function<void(const ScheduledJob &)> check;
    };
    const Case cases[] = {
        {"{}",
         [](const ScheduledJob &j) {
             EXPECT_EQ(j.id, "");
             EXPECT_EQ(j.name, "Untitled");
             EXPECT_EQ(j.type, ScheduledJobType::sqlQuery);
             EXPECT_TRUE(j.enabled);
             EXPECT_EQ(j.payload, "");
             EXPECT_EQ(j.intervalMinutes, 60);
             EXPECT_EQ(j.retention, 7);
             EXPECT_FALSE(j.compress);
             EXPECT_FALSE(j.lastRun);
             EXPECT_FALSE(j.connectionId);
         }},
        {R"({"type":"backupDb"})", [](const ScheduledJob &j) { EXPECT_EQ(j.type, ScheduledJobType::backupDb); }},
        {R"({"type":"cron"})", [](const ScheduledJob &j) { EXPECT_EQ(j.type, ScheduledJobType::sqlQuery); }},
        {R"({"intervalMinutes":15.9,"retention":-3})",
         [](const ScheduledJob &j) {
             EXPECT_EQ(j.intervalMinutes, 15);
             EXPECT_EQ(j.retention, -3);
         }},
        {R"({"lastRun":"yesterday"})", [](const ScheduledJob &j) { EXPECT_FALSE(j.lastRun); }},
        {R"({"name":null,"enabled":null,"lastRun":null})",
         [](const ScheduledJob &j) {
             EXPECT_EQ(j.name, "Untitled");
             EXPECT_TRUE(j.enabled);
         }},
        {R"({"lastRun":"2026-03-07T09:05:00.250123"})",
         [](const ScheduledJob &j) {
             ASSERT_TRUE(j.lastRun);
             EXPECT_EQ(j.lastRun->time(), QTime(9, 5, 0, 250));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        c.check(ScheduledJob::fromJson(Json::parse(c.json)));
    }
}

TEST(ScheduledJobRecord, RunWithoutTimeGetsTheEpoch) {
    const TaskRun run = TaskRun::fromJson(Json::parse(R"({"jobId":"a","jobName":"A","ok":true,"message":"m"})"));
    EXPECT_EQ(run.time.toMSecsSinceEpoch(), 0);
    EXPECT_EQ(run.jobName, "A");
    EXPECT_TRUE(run.ok);
    EXPECT_EQ(run.message, "m");
    EXPECT_EQ(TaskRun::fromJson(Json::parse(R"({"time":"nope"})")).time.toMSecsSinceEpoch(), 0);
    EXPECT_FALSE(TaskRun::fromJson(Json::object()).ok);
}

TEST(ScheduledJobRecord, EncodingWritesEveryKeyInOrderAndRoundTrips) {
    const ScheduledJob job = fullJob();
    const Json j = job.toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "type", "enabled", "connectionId", "payload", "intervalMinutes",
                                              "database", "outputDir", "retention", "compress", "lastRun", "lastStatus",
                                              "lastMessage"}));
    EXPECT_EQ(j["lastRun"], "2026-03-07T09:05:00.250");
    EXPECT_EQ(j["type"], "backupDb");
    EXPECT_EQ(ScheduledJob::fromJson(j), job);

    ScheduledJob bare;
    bare.id = "b";
    const Json b = bare.toJson();
    EXPECT_TRUE(b["lastRun"].is_null());
    EXPECT_TRUE(b["connectionId"].is_null());
    EXPECT_TRUE(b["lastStatus"].is_null());
    EXPECT_EQ(ScheduledJob::fromJson(b), bare);

    const TaskRun run{"j1", "Nightly", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), true, "OK"};
    const QString text = scheduled_records::encodeRuns({run});
    QList<TaskRun> back;
    scheduled_records::decodeRunsInto(text, back);
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0], run);
    EXPECT_EQ(scheduledJobTypeText(ScheduledJobType::shellCommand), "ScheduledJobType.shellCommand");
}

TEST(ScheduledJobRecord, WrongTypeFailsTheListKeepingWhatCameBefore) {
    const char *bad[] = {R"([{"id":"a"},{"name":5}])", R"([{"id":"a"},{"enabled":"yes"}])", R"([{"id":"a"},{"intervalMinutes":"5"}])",
                         R"([{"id":"a"},3])"};
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        QList<ScheduledJob> jobs;
        EXPECT_ANY_THROW(scheduled_records::decodeJobsInto(QString::fromUtf8(text), jobs));
        ASSERT_EQ(jobs.size(), 1);
        EXPECT_EQ(jobs[0].id, "a");
    }
    QList<TaskRun> runs;
    EXPECT_ANY_THROW(scheduled_records::decodeRunsInto(R"([{"ok":"true"}])", runs));
    EXPECT_ANY_THROW(scheduled_records::decodeRunsInto(R"({"a":1})", runs));
    QList<ScheduledJob> none;
    scheduled_records::decodeJobsInto(QString(), none);
    EXPECT_TRUE(none.isEmpty());
}

// Sets TZ for the test and back after it.
class ScheduledJobZone : public ::testing::Test {
protected:
    TimeZoneForTest zone{"Europe/Berlin"};
};

TEST_F(ScheduledJobZone, NextRunIsOnTheAbsoluteTimeLine) {
    ScheduledJob job;
    EXPECT_FALSE(job.nextRun());
    job.intervalMinutes = 90;
    job.lastRun = QDateTime(QDate(2026, 6, 1), QTime(10, 0));
    EXPECT_EQ(job.nextRun()->time(), QTime(11, 30));
    // Clocks go forward at 02:00 on 29 March 2026 in Berlin: 01:30 + 90 minutes is 04:00.
    job.lastRun = QDateTime(QDate(2026, 3, 29), QTime(1, 30));
    const QDateTime next = *job.nextRun();
    EXPECT_EQ(next.time(), QTime(4, 0));
    EXPECT_EQ(job.lastRun->secsTo(next), 90 * 60);
}

TEST(ScheduledJobRecord, EditorOpeningValues) {
    using scheduled_records::EditorValues;
    EditorValues fresh;
    fresh.interval = "60";
    fresh.retention = "7";
    fresh.connectionId = QString("first");
    EXPECT_EQ(scheduled_records::editorValues(std::nullopt, QString("first")), fresh);
    EXPECT_FALSE(scheduled_records::editorValues(std::nullopt, std::nullopt).connectionId);

    ScheduledJob job = fullJob();
    EditorValues edited = scheduled_records::editorValues(job, QString("first"));
    EXPECT_EQ(edited.name, "Nightly");
    EXPECT_EQ(edited.interval, "15");
    EXPECT_EQ(edited.retention, "-3");
    EXPECT_EQ(edited.connectionId, QString("c1"));
    EXPECT_EQ(edited.outputDir, QString("/tmp/out"));
    EXPECT_TRUE(edited.compress);
    job.connectionId.reset();
    job.database.reset();
    edited = scheduled_records::editorValues(job, QString("first"));
    EXPECT_EQ(edited.connectionId, QString("first"));
    EXPECT_EQ(edited.database, "");
}

} // namespace

} // namespace scheduled_job_test
