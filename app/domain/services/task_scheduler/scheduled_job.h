#pragma once
// The scheduler's two records and their stored form: the jobs the user defined
// (ScheduledJob) and the log of their runs (TaskRun), kept as JSON array texts under
// "scheduled_jobs_v1" and "scheduled_runs_v1".
//
// Decoding is lenient about absent keys (each has a default) and strict about types: a present
// value of another JSON type throws AppException, and the caller drops the rest of the list.
// Times are local date-times written as ISO-8601 without a zone, milliseconds always.
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "core/utils/json.h"

enum class ScheduledJobType { sqlQuery, shellCommand, backupDb };

// "sqlQuery", "shellCommand", "backupDb": the stored form.
QString scheduledJobTypeName(ScheduledJobType type);
// The value of that name; sqlQuery for any other text.
ScheduledJobType scheduledJobTypeFromName(const QString &name);
// "ScheduledJobType." + the name (never stored).
QString scheduledJobTypeText(ScheduledJobType type);

struct ScheduledJob {
    QString id;
    QString name;
    ScheduledJobType type = ScheduledJobType::sqlQuery;
    bool enabled = true;
    std::optional<QString> connectionId;
    QString payload;
    int intervalMinutes = 60;
    std::optional<QString> database;
    std::optional<QString> outputDir;
    int retention = 7;
    bool compress = false;
    std::optional<QDateTime> lastRun;
    std::optional<bool> lastStatus;
    std::optional<QString> lastMessage;

    // lastRun + intervalMinutes on the absolute time line; none when it never ran.
    std::optional<QDateTime> nextRun() const;

    Json toJson() const;
    static ScheduledJob fromJson(const Json &j);
    bool operator==(const ScheduledJob &other) const = default;
};

struct TaskRun {
    QString jobId;
    QString jobName;
    QDateTime time;
    bool ok = false;
    QString message;

    Json toJson() const;
    static TaskRun fromJson(const Json &j);
    bool operator==(const TaskRun &other) const = default;
};

namespace scheduled_records {

inline constexpr const char *kJobsKey = "scheduled_jobs_v1";
inline constexpr const char *kRunsKey = "scheduled_runs_v1";

// The ISO-8601 text of a local time: milliseconds always, no zone.
QString isoText(const QDateTime &local);
// A parsed ISO-8601 time as local time; none when the text is not one.
std::optional<QDateTime> parseIso(const QString &text);

QString encodeJobs(const QList<ScheduledJob> &jobs);
QString encodeRuns(const QList<TaskRun> &runs);

// Decodes an array text element by element into `out`; the elements read before a failure
// stay in `out`. Throws AppException (or a JSON parse error) at the first failure.
void decodeJobsInto(const QString &text, QList<ScheduledJob> &out);
void decodeRunsInto(const QString &text, QList<TaskRun> &out);

// The job editor's fields when it opens, for an existing job or a new one (none);
// `firstOfferedId` is the first connection the editor offers.
struct EditorValues {
    QString name;
    QString payload;
    QString interval;
    QString database;
    QString retention;
    ScheduledJobType type = ScheduledJobType::sqlQuery;
    std::optional<QString> connectionId;
    std::optional<QString> outputDir;
    bool compress = false;
    bool operator==(const EditorValues &other) const = default;
};
EditorValues editorValues(const std::optional<ScheduledJob> &job, const std::optional<QString> &firstOfferedId);

} // namespace scheduled_records
