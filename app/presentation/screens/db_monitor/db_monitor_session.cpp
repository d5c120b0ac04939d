#include "presentation/screens/db_monitor/db_monitor_session.h"

#include <QPointer>
#include <QTimer>

#include "domain/services/db/base_session.h"
#include "presentation/widgets/table_tool_support.h"

namespace {

class DbMonitorQtTimer : public MonitorTimer {
public:
    DbMonitorQtTimer(std::chrono::seconds interval, std::function<void()> tick) {
        m_timer.setInterval(interval);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(tick));
        m_timer.start();
    }
    void cancel() override { m_timer.stop(); }

private:
    QTimer m_timer;
};

struct DbMonitorJob {
    std::shared_ptr<BaseSession> session;
    MonitorReadings readings;
    struct Step {
        QString sql;
        std::function<void(MonitorReadings &, const Rows &)> take;
    };
    QList<Step> steps;
    QList<QFuture<Rows>> answers;
    std::function<void(MonitorReadings)> done;
    std::function<void(int)> run;
};

} // namespace

MonitorTimerFactory defaultMonitorTimerFactory() {
    return [](std::chrono::seconds interval, std::function<void()> tick) -> std::unique_ptr<MonitorTimer> {
        return std::make_unique<DbMonitorQtTimer>(interval, std::move(tick));
    };
}

void collectMonitorReadings(QObject *context, const std::shared_ptr<BaseSession> &session,
                            const std::optional<ConnectionProfile> &profile, const QString &database,
                            std::function<void(MonitorReadings)> done) {
    using namespace MonitorSql;
    const Family family = MonitorSql::family(session->dialect());
    auto job = std::make_shared<DbMonitorJob>();
    job->session = session;
    job->done = std::move(done);
    for (const Figure &figure : figures(family, database))
        job->steps.append(DbMonitorJob::Step{figure.sql, [figure](MonitorReadings &r, const Rows &rows) {
                               r.info.append({figure.label, MonitorFigures::figureValue(figure, rows)});
                           }});
    if (family != Family::none) {
        job->steps.append(DbMonitorJob::Step{tableSizes(family, database), [](MonitorReadings &r, const Rows &rows) { r.tables = rows; }});
        job->steps.append(DbMonitorJob::Step{processes(family), [](MonitorReadings &r, const Rows &rows) { r.processes = rows; }});
    }
    if (family == Family::mySql)
        job->steps.append(DbMonitorJob::Step{status(family), [](MonitorReadings &r, const Rows &rows) { r.status = MonitorFigures::statusEntries(rows); }});

    const std::optional<ConnectionProfile> who = profile;
    const auto finish = [who, database](const std::shared_ptr<DbMonitorJob> &j) {
        auto &info = j->readings.info;
        info.append({QStringLiteral("Engine"), who ? who->engine.toUpper() : QStringLiteral("-")});
        info.append({QStringLiteral("Host"), who ? who->host : QStringLiteral("-")});
        info.append({QStringLiteral("Database"), database.isEmpty() ? QStringLiteral("-") : database});
        const auto done = std::move(j->done);
        MonitorReadings readings = std::move(j->readings);
        done(std::move(readings));
    };
    QPointer<QObject> guard(context);
    const std::weak_ptr<DbMonitorJob> weak = job;
    job->run = [guard, weak, finish](int i) {
        const auto j = weak.lock();
        if (!j) return;
        if (!guard) return;
        if (i >= j->steps.size()) return finish(j);
        ++j->readings.sent;
        table_tools::onSettled(
            guard.data(), j->answers[i],
            [j, i](const Rows &rows) {
                j->steps[i].take(j->readings, rows);
                j->run(i + 1);
            },
            [j, i](const QString &message) {
                ++j->readings.failed;
                if (j->readings.firstError.isEmpty()) j->readings.firstError = message;
                j->run(i + 1);
            });
    };
    // All statements go to the session's worker at once: it runs them strictly one after
    // another on the one connection, without a trip through the event loop between two.
    for (const auto &step : job->steps) job->answers.append(session->queryData(step.sql));
    job->run(0);
}
