#include "domain/services/task_scheduler/task_scheduler_service.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/backup/backup_settings.h"
#include "domain/services/db/io/cli_backup.h"
#include "domain/services/db/io/db_cli_commands.h"
#include "domain/services/db/io/db_io_files.h"
#include "domain/services/db/io/db_io_job.h"
#include "domain/services/db/session_pool.h"
#include "platform/app_paths.h"
#include "platform/preferences.h"

namespace {

class SystemSchedulerClock : public SchedulerClock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class QtSchedulerTimers : public SchedulerTimerFactory {
public:
    std::unique_ptr<QObject> startPeriodic(std::chrono::milliseconds every, std::function<void()> tick) override {
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(every);
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(tick));
        timer->start();
        return timer;
    }
};

struct SchedBashResult {
    int exitCode = -1;
    QString out;
    QString err;
    QString startError; // the shell could not be started
};

// "/bin/bash -lc <script>" on the event loop; the result when it ended.
QFuture<SchedBashResult> schedRunBash(QObject *context, const QString &script, const QProcessEnvironment &env) {
    auto promise = async::startedPromise<SchedBashResult>();
    auto *process = new QProcess(context);
    process->setProgram(QStringLiteral("/bin/bash"));
    process->setArguments({QStringLiteral("-lc"), script});
    process->setProcessEnvironment(env);
    auto settle = [process, promise](SchedBashResult r) {
        if (promise->future().isFinished()) return;
        promise->addResult(std::move(r));
        promise->finish();
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::finished, process, [process, settle](int code, QProcess::ExitStatus status) {
        SchedBashResult r;
        r.exitCode = status == QProcess::NormalExit ? code : -1;
        r.out = QString::fromUtf8(process->readAllStandardOutput());
        r.err = QString::fromUtf8(process->readAllStandardError());
        settle(std::move(r));
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, settle](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        SchedBashResult r;
        r.startError = process->errorString();
        settle(std::move(r));
    });
    process->start();
    return promise->future();
}

QProcessEnvironment schedEnvironmentOf(const QMap<QString, QString> &map) {
    QProcessEnvironment env;
    for (auto it = map.cbegin(); it != map.cend(); ++it) env.insert(it.key(), it.value());
    return env;
}

const QRegularExpression &schedStampPattern() {
    static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}\\.sql(\\.gz)?\\z"));
    return re;
}

} // namespace

TaskSchedulerService &TaskSchedulerService::instance() {
    static TaskSchedulerService *service = new TaskSchedulerService;
    return *service;
}

TaskSchedulerService::TaskSchedulerService(Deps deps, QObject *parent) : QObject(parent), m_deps(std::move(deps)) {
    if (!m_deps.clock) m_deps.clock = std::make_shared<SystemSchedulerClock>();
    if (!m_deps.timers) m_deps.timers = std::make_shared<QtSchedulerTimers>();
}

TaskSchedulerService::~TaskSchedulerService() = default;

bool TaskSchedulerService::takeLock() {
    if (m_lock) return !m_lockedOut;
    const QString folder = m_deps.lockFolder.isEmpty() ? AppPaths::applicationSupport() : m_deps.lockFolder;
    QDir().mkpath(folder);
    m_lock = std::make_unique<QLockFile>(folder + QStringLiteral("/task_scheduler.lock"));
    // Only a dead owner makes the lock stale, never its age: the owner holds it for hours.
    m_lock->setStaleLockTime(0);
    m_lockedOut = !m_lock->tryLock(0);
    return !m_lockedOut;
}

QFuture<void> TaskSchedulerService::start() {
    init();
    if (!takeLock()) {
        emit runningChanged();
        return async::ready();
    }
    if (!_timer) {
        _timer = m_deps.timers->startPeriodic(tickInterval, [this] { _onTick(); });
        m_running = true;
        emit runningChanged();
        _onTick();
    } else {
        m_running = true;
        emit runningChanged();
    }
    return async::ready();
}

QFuture<void> TaskSchedulerService::init() {
    if (_loaded) return async::ready();
    _loaded = true;
    Preferences &prefs = Preferences::instance();
    const auto logFailure = [] {
        qDebug().noquote() << QStringLiteral("TaskScheduler.init error: ") + exceptionText(std::current_exception());
    };
    // A failure stops the loading where it occurred: what was read before it stays.
    QList<ScheduledJob> jobs;
    try {
        scheduled_records::decodeJobsInto(prefs.getString(QString::fromLatin1(scheduled_records::kJobsKey), QString()), jobs);
    } catch (...) {
        setJobs(std::move(jobs));
        logFailure();
        return async::ready();
    }
    setJobs(std::move(jobs));
    QList<TaskRun> runs;
    try {
        scheduled_records::decodeRunsInto(prefs.getString(QString::fromLatin1(scheduled_records::kRunsKey), QString()), runs);
    } catch (...) {
        setRuns(std::move(runs));
        logFailure();
        return async::ready();
    }
    setRuns(std::move(runs));
    return async::ready();
}

void TaskSchedulerService::setJobs(QList<ScheduledJob> jobs) {
    m_jobs = std::move(jobs);
    emit jobsChanged();
}

void TaskSchedulerService::setRuns(QList<TaskRun> runs) {
    m_runs = std::move(runs);
    emit runsChanged();
}

std::optional<ScheduledJob> TaskSchedulerService::lastWithId(const QString &id) const {
    for (auto it = m_jobs.crbegin(); it != m_jobs.crend(); ++it)
        if (it->id == id) return *it;
    return std::nullopt;
}

QFuture<void> TaskSchedulerService::addJob(const ScheduledJob &job) {
    QList<ScheduledJob> next = m_jobs;
    next.append(job);
    setJobs(std::move(next));
    return _saveJobs();
}

QFuture<void> TaskSchedulerService::deleteJob(const QString &id) {
    QList<ScheduledJob> next;
    for (const ScheduledJob &job : m_jobs)
        if (job.id != id) next.append(job);
    setJobs(std::move(next));
    return _saveJobs();
}

QFuture<void> TaskSchedulerService::updateJob(const ScheduledJob &job) {
    QList<ScheduledJob> next = m_jobs;
    for (ScheduledJob &entry : next)
        if (entry.id == job.id) entry = job;
    setJobs(std::move(next));
    return _saveJobs();
}

QFuture<void> TaskSchedulerService::setEnabled(const QString &id, bool value) {
    std::optional<ScheduledJob> job = lastWithId(id);
    if (!job) return async::ready();
    job->enabled = value;
    return updateJob(*job);
}

QFuture<void> TaskSchedulerService::runNow(const QString &id) {
    if (m_lockedOut) return async::ready();
    const std::optional<ScheduledJob> job = lastWithId(id);
    if (!job || _runningIds.contains(id)) return async::ready();
    return _execute(*job);
}

QFuture<void> TaskSchedulerService::clearRuns() {
    setRuns({});
    return _saveRuns();
}

QFuture<void> TaskSchedulerService::_saveJobs() {
    if (!Preferences::instance().setString(QString::fromLatin1(scheduled_records::kJobsKey), scheduled_records::encodeJobs(m_jobs)))
        qDebug().noquote() << QStringLiteral("TaskScheduler._saveJobs error: ") + Preferences::instance().fileName();
    return async::ready();
}

QFuture<void> TaskSchedulerService::_saveRuns() {
    if (!Preferences::instance().setString(QString::fromLatin1(scheduled_records::kRunsKey), scheduled_records::encodeRuns(m_runs)))
        qDebug().noquote() << QStringLiteral("TaskScheduler._saveRuns error: ") + Preferences::instance().fileName();
    return async::ready();
}

QFuture<void> TaskSchedulerService::_appendRun(const TaskRun &run) {
    QList<TaskRun> next;
    next.reserve(runLogLimit);
    next.append(run);
    for (const TaskRun &old : m_runs) {
        if (next.size() >= runLogLimit) break;
        next.append(old);
    }
    setRuns(std::move(next));
    return _saveRuns();
}

void TaskSchedulerService::_onTick() {
    if (m_lockedOut) return;
    const QDateTime now = m_deps.clock->now();
    const QList<ScheduledJob> snapshot = m_jobs;
    for (const ScheduledJob &job : snapshot) {
        if (_runningIds.contains(job.id) || !job.enabled || job.intervalMinutes <= 0) continue;
        const std::optional<QDateTime> next = job.nextRun();
        if (!next || now >= *next) _execute(job);
    }
}

QFuture<void> TaskSchedulerService::_execute(const ScheduledJob &job) {
    _runningIds.insert(job.id);
    QFuture<SchedulerOutcome> outcome;
    switch (job.type) {
    case ScheduledJobType::backupDb:
        outcome = _runBackup(job);
        break;
    case ScheduledJobType::shellCommand:
        outcome = _runShell(job);
        break;
    case ScheduledJobType::sqlQuery: {
        const QFuture<QString> sql = _runSql(job);
        outcome = async::ended(sql).then(this, [sql] { return SchedulerOutcome{true, QFuture<QString>(sql).result()}; });
        break;
    }
    }
    auto done = async::startedPromise<void>();
    async::ended(outcome).then(this, [this, job, outcome, done] {
        SchedulerOutcome result;
        try {
            result = QFuture<SchedulerOutcome>(outcome).result();
        } catch (...) {
            result = {false, QStringLiteral("Error: ") + exceptionText(std::current_exception())};
        }
        try {
            const QDateTime finished = m_deps.clock->now();
            std::optional<ScheduledJob> current;
            for (const ScheduledJob &entry : m_jobs)
                if (entry.id == job.id) current = entry;
            if (current) {
                current->lastRun = finished;
                current->lastStatus = result.ok;
                current->lastMessage = result.message;
                updateJob(*current);
            }
            _appendRun({job.id, job.name, finished, result.ok, result.message});
        } catch (...) {
            qDebug().noquote() << QStringLiteral("TaskScheduler record error: ") + exceptionText(std::current_exception());
        }
        _runningIds.remove(job.id);
        done->finish();
    });
    return done->future();
}

QFuture<QString> TaskSchedulerService::_runSql(const ScheduledJob &job) {
    const QString sql = job.payload.trimmed();
    if (sql.isEmpty()) return async::failed<QString>(QStringLiteral("SQL kosong"));
    if (job.connectionId.value_or(QString()).isEmpty()) return async::failed<QString>(QStringLiteral("Belum ada koneksi dipilih"));
    if (!profileResolver) return async::failed<QString>(QStringLiteral("Profile resolver belum di-set"));
    const std::optional<ConnectionProfile> profile = profileResolver(*job.connectionId);
    if (!profile) return async::failed<QString>(QStringLiteral("Koneksi tidak ditemukan (mungkin sudah dihapus)"));
    SessionPool *pool = m_deps.pool ? m_deps.pool : &SessionPool::instance();
    auto result = async::startedPromise<QString>();
    const QFuture<SessionLease> acquired = pool->acquire(*profile);
    const QString alias = profile->alias;
    async::ended(acquired).then(this, [this, pool, acquired, sql, alias, result] {
        SessionLease lease;
        try {
            lease = QFuture<SessionLease>(acquired).result();
        } catch (...) {
            result->setException(std::current_exception());
            result->finish();
            return;
        }
        QFuture<Rows> rows;
        try {
            rows = lease->queryData(sql);
        } catch (...) {
            pool->release(lease);
            result->setException(std::current_exception());
            result->finish();
            return;
        }
        async::ended(rows).then(this, [pool, lease, rows, alias, result] {
            pool->release(lease);
            try {
                const qsizetype count = QFuture<Rows>(rows).result().size();
                result->addResult(QStringLiteral("OK — ") + QString::number(count) + QStringLiteral(" baris (") + alias + u')');
            } catch (...) {
                result->setException(std::current_exception());
            }
            result->finish();
        });
    });
    return result->future();
}

QFuture<SchedulerOutcome> TaskSchedulerService::_runShell(const ScheduledJob &job) {
    const QString command = job.payload.trimmed();
    if (command.isEmpty()) return async::ready(SchedulerOutcome{false, QStringLiteral("Perintah kosong")});
    const QFuture<SchedBashResult> run = schedRunBash(this, command, QProcessEnvironment::systemEnvironment());
    return QFuture<SchedBashResult>(run).then(this, [](const SchedBashResult &r) {
        if (!r.startError.isEmpty()) throw AppException(r.startError);
        QStringList parts;
        const QString out = r.out.trimmed(), err = r.err.trimmed();
        if (!out.isEmpty()) parts << out;
        if (!err.isEmpty()) parts << QStringLiteral("stderr: ") + err;
        const QString text = parts.isEmpty() ? QStringLiteral("(no output)") : parts.join(u'\n');
        return SchedulerOutcome{r.exitCode == 0,
                                QStringLiteral("exit ") + QString::number(r.exitCode) + QStringLiteral(" — ") + _truncate(text, 500)};
    });
}

QFuture<SchedulerOutcome> TaskSchedulerService::_runBackup(const ScheduledJob &job) {
    const auto refuse = [](const QString &message) { return async::ready(SchedulerOutcome{false, message}); };
    if (job.connectionId.value_or(QString()).isEmpty()) return refuse(QStringLiteral("Belum ada koneksi dipilih"));
    if (!profileResolver) return refuse(QStringLiteral("Profile resolver belum di-set"));
    const std::optional<ConnectionProfile> profile = profileResolver(*job.connectionId);
    if (!profile) return refuse(QStringLiteral("Koneksi tidak ditemukan (mungkin sudah dihapus)"));
    if (cli_backup::overSsh(*profile) || profile->engine == QLatin1String("SSH Only"))
        return refuse(QStringLiteral(
            "Koneksi SSH-tunneled belum didukung di scheduler backup (v1). Gunakan koneksi direct-reachable."));
    const QString database = job.database.value_or(QString()).trimmed().isEmpty() ? profile->dbName.value_or(QString()).trimmed()
                                                                                  : job.database->trimmed();
    if (database.isEmpty()) return refuse(QStringLiteral("Nama database belum diisi"));
    const QString folder = job.outputDir.value_or(QString()).trimmed();
    if (folder.isEmpty()) return refuse(QStringLiteral("Folder output belum dipilih"));
    const std::optional<db_cli::Family> family = db_cli::familyFor(profile->engine);
    if (!family)
        return refuse(QStringLiteral("Engine \"") + profile->engine + QStringLiteral("\" tidak didukung untuk backup terjadwal"));
    if (!QDir().mkpath(folder)) return refuse(QStringLiteral("Gagal membuat folder output: ") + folder);

    BackupSettings *settings = m_deps.backupSettings ? m_deps.backupSettings : &BackupSettings::instance();
    auto result = async::startedPromise<SchedulerOutcome>();
    ScheduledJob resolved = job;
    resolved.database = database;
    resolved.outputDir = folder;
    const ConnectionProfile p = *profile;
    const auto fail = [result](std::exception_ptr e) {
        result->setException(e);
        result->finish();
    };
    async::ended(settings->init()).then(this, [this, settings, family, resolved, p, result, fail] {
        const QFuture<QString> program =
            *family == db_cli::Family::postgres ? settings->resolvedPgDump() : settings->resolvedMysqlDump();
        async::ended(program).then(this, [this, program, family, resolved, p, result, fail] {
            QString path;
            try {
                path = QFuture<QString>(program).result();
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            // mysqldump has no connect limit of its own: the server is reached first within ours.
            const QFuture<void> reached = *family == db_cli::Family::mysql
                                              ? db_io::runTask([p] { cli_backup::checkMysqlReachable(p); })
                                              : async::ready();
            async::ended(reached).then(this, [this, reached, resolved, p, path, result] {
                try {
                    QFuture<void>(reached).waitForFinished();
                } catch (...) {
                    // The program never ran: the check's error stands for its output.
                    result->addResult(SchedulerOutcome{
                        false, QStringLiteral("Backup GAGAL (exit -1) — ") + _truncate(displayMessage(std::current_exception()), 300)});
                    result->finish();
                    return;
                }
                const QFuture<SchedulerOutcome> dump = dumpWith(resolved, p, path);
                async::ended(dump).then(this, [dump, result] { async::settle(*result, dump); });
            });
        });
    });
    return result->future();
}

QFuture<SchedulerOutcome> TaskSchedulerService::dumpWith(const ScheduledJob &job, const ConnectionProfile &profile,
                                                         const QString &program) {
    const db_cli::Family family = *db_cli::familyFor(profile.engine);
    db_cli::Target target = db_cli::targetOf(profile);
    const QString database = *job.database;
    db_cli::DumpRequest request;
    request.compress = job.compress;
    request.connectTimeoutSeconds = cli_backup::limits().connectSeconds;
    request.database = database;
    // A PostgreSQL-family profile that names its database: the job names a schema of it; the
    // database's own name means the whole database.
    if (family == db_cli::Family::postgres && !target.dbName.isEmpty() && database == target.dbName) target.dbName.clear();
    const QString prefix = db_io::safeFileComponent(database) + u'_';
    const QString folder = *job.outputDir;
    const QString finalPath = folder + u'/' + prefix + _timestamp() + (job.compress ? QStringLiteral(".sql.gz") : QStringLiteral(".sql"));
    const QString partial = finalPath + QStringLiteral(".partial");
    const QString script =
        QStringLiteral("set -o pipefail; ") + db_cli::backupDumpCommand(family, program, target, request, partial);
    const QProcessEnvironment env =
        schedEnvironmentOf(db_cli::childEnvironment(db_cli::processEnvironment(), family, target.password));
    const QFuture<SchedBashResult> run = schedRunBash(this, script, env);
    const int retention = job.retention;
    return QFuture<SchedBashResult>(run).then(this, [=, this](const SchedBashResult &r) {
        if (!r.startError.isEmpty()) throw AppException(r.startError);
        const QFileInfo file(partial);
        const bool exists = file.exists();
        const qint64 size = exists ? file.size() : 0;
        if (r.exitCode == 0 && exists && size != 0) {
            QFile::remove(finalPath);
            if (!QFile::rename(partial, finalPath)) throw AppException(QFile(partial).errorString());
            int removed = 0;
            try {
                removed = _applyRetention(folder, prefix, retention);
            } catch (const std::exception &e) {
                qDebug().noquote() << QStringLiteral("TaskScheduler retention error: ") + QString::fromUtf8(e.what());
            }
            const QString note = removed > 0 ? QStringLiteral(", ") + QString::number(removed) + QStringLiteral(" lama dihapus") : QString();
            return SchedulerOutcome{true, QStringLiteral("OK — ") + finalPath + QStringLiteral(" (") + sizeText(size) + u')' + note};
        }
        if (exists && size == 0) QFile::remove(partial);
        const QString err = r.err.trimmed();
        QString detail;
        if (!err.isEmpty())
            detail = _truncate(err, 300);
        else if (r.exitCode == 127)
            detail = QStringLiteral("binary tidak ditemukan: ") + program;
        else
            detail = QStringLiteral("file kosong");
        return SchedulerOutcome{false, QStringLiteral("Backup GAGAL (exit ") + QString::number(r.exitCode) + QStringLiteral(") — ") + detail};
    });
}

int TaskSchedulerService::_applyRetention(const QString &folder, const QString &prefix, int keep) {
    if (keep <= 0) return 0;
    const QDir dir(folder);
    if (!dir.exists()) return 0;
    QFileInfoList dumps;
    for (const QFileInfo &entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString name = entry.fileName();
        if (!name.startsWith(prefix)) continue;
        if (schedStampPattern().match(name.mid(prefix.size())).hasMatch()) dumps.append(entry);
    }
    if (dumps.size() <= keep) return 0;
    std::sort(dumps.begin(), dumps.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() > b.lastModified(); });
    int removed = 0;
    for (qsizetype i = keep; i < dumps.size(); ++i)
        if (QFile::remove(dumps[i].filePath())) ++removed;
    return removed;
}

QString TaskSchedulerService::_shq(const QString &text) { return db_cli::sh(text); }

QString TaskSchedulerService::_truncate(const QString &text, int max) {
    if (text.size() <= max) return text;
    return text.left(max) + QStringLiteral("…");
}

QString TaskSchedulerService::_timestamp() const {
    return m_deps.clock->now().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
}

QString TaskSchedulerService::sizeText(qint64 bytes) {
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576) return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    if (bytes >= 1073741824) return QString::number(double(bytes) / 1073741824.0, 'f', 2) + QStringLiteral(" GB");
    return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}
