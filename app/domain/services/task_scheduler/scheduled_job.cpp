#include "domain/services/task_scheduler/scheduled_job.h"

#include <QTimeZone>
#include <algorithm>
#include <limits>
#include <cmath>

#include "core/utils/app_exception.h"
#include "core/utils/json_strict.h"

namespace {

using json::strict::find;
using json::strict::typeError;

QString schedText(const Json &j, const char *key, const QString &def) {
    const Json *v = find(j, key);
    if (!v) return def;
    if (!v->is_string()) typeError(key, "a text");
    return QString::fromStdString(v->get<std::string>());
}

std::optional<QString> schedOptionalText(const Json &j, const char *key) {
    const Json *v = find(j, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) typeError(key, "a text");
    return QString::fromStdString(v->get<std::string>());
}

bool schedBool(const Json &j, const char *key, bool def) {
    const Json *v = find(j, key);
    if (!v) return def;
    if (!v->is_boolean()) typeError(key, "a boolean");
    return v->get<bool>();
}

std::optional<bool> schedOptionalBool(const Json &j, const char *key) {
    const Json *v = find(j, key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) typeError(key, "a boolean");
    return v->get<bool>();
}

// Any JSON number, cut toward zero and held in an int.
int schedTruncatedInt(const Json &j, const char *key, int def) {
    const Json *v = find(j, key);
    if (!v) return def;
    if (!v->is_number()) typeError(key, "a number");
    if (v->is_number_integer()) {
        const long long n = v->is_number_unsigned() ? static_cast<long long>(std::min<unsigned long long>(
                                                          v->get<unsigned long long>(), std::numeric_limits<long long>::max()))
                                                    : v->get<long long>();
        return static_cast<int>(std::clamp<long long>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    const double d = std::trunc(v->get<double>());
    if (std::isnan(d)) return 0;
    return static_cast<int>(std::clamp(d, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

Json schedOptional(const std::optional<QString> &v) { return v ? Json(v->toStdString()) : Json(nullptr); }

template <typename T, typename Read> void schedDecodeInto(const QString &text, QList<T> &out, Read read) {
    if (text.isEmpty()) return;
    const Json array = Json::parse(text.toStdString());
    if (!array.is_array()) throw AppException(QStringLiteral("not a JSON array"));
    for (const Json &element : array) {
        if (!element.is_object()) throw AppException(QStringLiteral("an element is not an object"));
        out.append(read(element));
    }
}

} // namespace

QString scheduledJobTypeName(ScheduledJobType type) {
    switch (type) {
    case ScheduledJobType::sqlQuery:
        return QStringLiteral("sqlQuery");
    case ScheduledJobType::shellCommand:
        return QStringLiteral("shellCommand");
    case ScheduledJobType::backupDb:
        return QStringLiteral("backupDb");
    }
    return QStringLiteral("sqlQuery");
}

ScheduledJobType scheduledJobTypeFromName(const QString &name) {
    if (name == QLatin1String("shellCommand")) return ScheduledJobType::shellCommand;
    if (name == QLatin1String("backupDb")) return ScheduledJobType::backupDb;
    return ScheduledJobType::sqlQuery;
}

QString scheduledJobTypeText(ScheduledJobType type) { return QStringLiteral("ScheduledJobType.") + scheduledJobTypeName(type); }

std::optional<QDateTime> ScheduledJob::nextRun() const {
    if (!lastRun) return std::nullopt;
    return lastRun->addSecs(qint64(intervalMinutes) * 60);
}

Json ScheduledJob::toJson() const {
    Json j = Json::object();
    j["id"] = id.toStdString();
    j["name"] = name.toStdString();
    j["type"] = scheduledJobTypeName(type).toStdString();
    j["enabled"] = enabled;
    j["connectionId"] = schedOptional(connectionId);
    j["payload"] = payload.toStdString();
    j["intervalMinutes"] = intervalMinutes;
    j["database"] = schedOptional(database);
    j["outputDir"] = schedOptional(outputDir);
    j["retention"] = retention;
    j["compress"] = compress;
    j["lastRun"] = lastRun ? Json(scheduled_records::isoText(*lastRun).toStdString()) : Json(nullptr);
    j["lastStatus"] = lastStatus ? Json(*lastStatus) : Json(nullptr);
    j["lastMessage"] = schedOptional(lastMessage);
    return j;
}

ScheduledJob ScheduledJob::fromJson(const Json &j) {
    ScheduledJob job;
    job.id = schedText(j, "id", QString());
    job.name = schedText(j, "name", QStringLiteral("Untitled"));
    job.type = scheduledJobTypeFromName(schedText(j, "type", QString()));
    job.enabled = schedBool(j, "enabled", true);
    job.connectionId = schedOptionalText(j, "connectionId");
    job.payload = schedText(j, "payload", QString());
    job.intervalMinutes = schedTruncatedInt(j, "intervalMinutes", 60);
    job.database = schedOptionalText(j, "database");
    job.outputDir = schedOptionalText(j, "outputDir");
    job.retention = schedTruncatedInt(j, "retention", 7);
    job.compress = schedBool(j, "compress", false);
    if (const std::optional<QString> last = schedOptionalText(j, "lastRun")) job.lastRun = scheduled_records::parseIso(*last);
    job.lastStatus = schedOptionalBool(j, "lastStatus");
    job.lastMessage = schedOptionalText(j, "lastMessage");
    return job;
}

Json TaskRun::toJson() const {
    Json j = Json::object();
    j["jobId"] = jobId.toStdString();
    j["jobName"] = jobName.toStdString();
    j["time"] = scheduled_records::isoText(time).toStdString();
    j["ok"] = ok;
    j["message"] = message.toStdString();
    return j;
}

TaskRun TaskRun::fromJson(const Json &j) {
    TaskRun run;
    run.jobId = schedText(j, "jobId", QString());
    run.jobName = schedText(j, "jobName", QString());
    const std::optional<QString> time = schedOptionalText(j, "time");
    const std::optional<QDateTime> parsed = time ? scheduled_records::parseIso(*time) : std::nullopt;
    run.time = parsed.value_or(QDateTime::fromMSecsSinceEpoch(0).toLocalTime());
    run.ok = schedBool(j, "ok", false);
    run.message = schedText(j, "message", QString());
    return run;
}

namespace scheduled_records {

QString isoText(const QDateTime &local) {
    // QDateTime holds milliseconds, so the microsecond digits are always zero and never written.
    return local.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

std::optional<QDateTime> parseIso(const QString &text) {
    QDateTime t = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!t.isValid()) return std::nullopt;
    return t.toLocalTime();
}

QString encodeJobs(const QList<ScheduledJob> &jobs) {
    Json array = Json::array();
    for (const ScheduledJob &job : jobs) array.push_back(job.toJson());
    return QString::fromStdString(array.dump());
}

QString encodeRuns(const QList<TaskRun> &runs) {
    Json array = Json::array();
    for (const TaskRun &run : runs) array.push_back(run.toJson());
    return QString::fromStdString(array.dump());
}

void decodeJobsInto(const QString &text, QList<ScheduledJob> &out) { schedDecodeInto(text, out, &ScheduledJob::fromJson); }

void decodeRunsInto(const QString &text, QList<TaskRun> &out) { schedDecodeInto(text, out, &TaskRun::fromJson); }

EditorValues editorValues(const std::optional<ScheduledJob> &job, const std::optional<QString> &firstOfferedId) {
    EditorValues v;
    if (!job) {
        v.interval = QStringLiteral("60");
        v.retention = QStringLiteral("7");
        v.connectionId = firstOfferedId;
        return v;
    }
    v.name = job->name;
    v.payload = job->payload;
    v.interval = QString::number(job->intervalMinutes);
    v.database = job->database.value_or(QString());
    v.retention = QString::number(job->retention);
    v.type = job->type;
    v.connectionId = job->connectionId ? job->connectionId : firstOfferedId;
    v.outputDir = job->outputDir;
    v.compress = job->compress;
    return v;
}

} // namespace scheduled_records
