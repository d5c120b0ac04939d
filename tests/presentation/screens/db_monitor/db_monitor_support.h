#pragma once
// What the monitor's tests share: a session wrapper over a real one that records, fails,
// empties or holds back statements, and a timer factory the test ticks by hand.
#include <QFuture>
#include <QList>
#include <QPromise>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>

#include "core/utils/async.h"
#include "presentation/screens/db_monitor/db_monitor_session.h"
#include "support/stub_session.h"

namespace dbmon_test {

class ProbeSession : public StubSession {
public:
    explicit ProbeSession(std::shared_ptr<BaseSession> inner) : StubSession(inner->dialect()), m_inner(std::move(inner)) {}
    SessionCapabilities capabilities() const override { return m_inner->capabilities(); }
    QFuture<QStringList> getDatabases() override { return m_inner->getDatabases(); }
    QFuture<Rows> queryData(const QString &sql) override {
        sent << sql;
        if (!failing.isEmpty() && sql.contains(failing)) return async::failed<Rows>(QStringLiteral("probe refused"));
        if (emptyAll) return async::ready(Rows{});
        if (!held) return m_inner->queryData(sql);
        auto promise = std::make_shared<QPromise<Rows>>();
        promise->start();
        pending << Pending{sql, promise};
        return promise->future();
    }
    // Answers the statements held back so far from the real session, in order.
    void releaseHeld() {
        const auto now = pending;
        pending.clear();
        for (const auto &p : now) {
            try {
                p.promise->addResult(async::take(m_inner->queryData(p.sql)));
            } catch (const std::exception &) {
                p.promise->addResult(Rows{});
            }
            p.promise->finish();
        }
    }

    QStringList sent;
    QString failing;        // a statement containing this fails
    bool emptyAll = false;  // every statement answers no rows
    bool held = false;      // statements wait for releaseHeld()
    struct Pending {
        QString sql;
        std::shared_ptr<QPromise<Rows>> promise;
    };
    QList<Pending> pending;

private:
    std::shared_ptr<BaseSession> m_inner;
};

class ManualTimers {
public:
    struct Timer {
        std::chrono::seconds interval{0};
        std::function<void()> tick;
        bool cancelled = false;
    };
    MonitorTimerFactory factory() {
        return [this](std::chrono::seconds interval, std::function<void()> tick) -> std::unique_ptr<MonitorTimer> {
            auto t = std::make_shared<Timer>();
            t->interval = interval;
            t->tick = std::move(tick);
            timers << t;
            return std::make_unique<Handle>(t);
        };
    }
    QList<std::shared_ptr<Timer>> live() const {
        QList<std::shared_ptr<Timer>> out;
        for (const auto &t : timers)
            if (!t->cancelled) out << t;
        return out;
    }
    void tickAll() {
        for (const auto &t : live()) t->tick();
    }
    QList<std::shared_ptr<Timer>> timers;

private:
    class Handle : public MonitorTimer {
    public:
        explicit Handle(std::shared_ptr<Timer> t) : m_t(std::move(t)) {}
        ~Handle() override { m_t->cancelled = true; }
        void cancel() override { m_t->cancelled = true; }

    private:
        std::shared_ptr<Timer> m_t;
    };
};

} // namespace dbmon_test
