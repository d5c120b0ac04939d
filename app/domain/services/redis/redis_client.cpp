#include "domain/services/redis/redis_client.h"

#include <algorithm>
#include <climits>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/redis/redis_driver.h"

RedisClient::RedisClient(Limits limits, QObject *parent) : QObject(parent), m_limits(limits) {
    m_clock.start();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RedisClient::expire);
}

RedisClient::~RedisClient() {
    // Without waiting: hiredis drops the pending callbacks.
    m_link.reset();
}

QString RedisClient::timeoutText() { return AppStrings::of(QStringLiteral("redis_timed_out")); }

QFuture<void> RedisClient::open(const QString &host, int port, const QString &password, int dbIndex) {
    QList<QList<QByteArray>> steps;
    if (!password.isEmpty()) steps.append({"AUTH", password.toUtf8()});
    if (dbIndex != 0) steps.append({"SELECT", QByteArray::number(dbIndex)});
    steps.append({"PING"});
    return openSteps(host, port, std::move(steps));
}

QFuture<void> RedisClient::openWithAuth(const QString &host, int port, const QList<QByteArray> &auth) {
    QList<QList<QByteArray>> steps;
    if (!auth.isEmpty()) steps.append(QList<QByteArray>{"AUTH"} + auth);
    steps.append({"PING"});
    return openSteps(host, port, std::move(steps));
}

QFuture<void> RedisClient::openSteps(const QString &host, int port, QList<QList<QByteArray>> steps) {
    if (m_link) return async::failed(QStringLiteral("Redis connection already open"));
    m_openPromise = async::startedPromise<void>();
    QFuture<void> result = m_openPromise->future();
    m_greeting = true;
    m_greetDeadline = m_clock.elapsed() + m_limits.connectMs;
    RedisLink::Events events;
    events.connected = [this, steps](const QString &failure) {
        if (!failure.isEmpty())
            failOpen(failure);
        else
            greet(steps);
    };
    events.ended = [this](const QString &reason) { onEnded(reason); };
    try {
        m_link = RedisDrivers::driver().open(host, port, std::move(events));
    } catch (const AppException &e) {
        failOpen(e.message());
        return result;
    }
    arm();
    return result;
}

void RedisClient::greet(QList<QList<QByteArray>> steps) {
    if (steps.isEmpty()) {
        m_greeting = false;
        m_open = true;
        auto promise = std::move(m_openPromise);
        arm();
        promise->finish();
        return;
    }
    const QList<QByteArray> step = steps.takeFirst();
    send(step, [this, steps](const RedisValue &reply, const QString &failure) {
        if (!failure.isEmpty())
            failOpen(failure);
        else if (reply.kind == RedisValue::Kind::Error)
            failOpen(reply.text);
        else
            greet(steps);
    });
}

void RedisClient::failOpen(const QString &failure) {
    auto promise = std::move(m_openPromise);
    drop(failure);
    m_greeting = false;
    if (promise) {
        promise->setException(std::make_exception_ptr(AppException(failure)));
        promise->finish();
    }
}

bool RedisClient::changesTheConnectionsMode(const QList<QByteArray> &args) {
    if (args.isEmpty()) return false;
    static const QList<QByteArray> modes{"SUBSCRIBE", "PSUBSCRIBE", "SSUBSCRIBE", "UNSUBSCRIBE", "PUNSUBSCRIBE", "SUNSUBSCRIBE", "MONITOR"};
    return modes.contains(args.first().toUpper());
}

QFuture<RedisValue> RedisClient::command(const QList<QByteArray> &args) {
    // hiredis would answer such a command's stream of messages through one callback; the
    // console has one reply per command.
    if (changesTheConnectionsMode(args)) return async::failed<RedisValue>(AppStrings::of(QStringLiteral("redis_command_not_supported")));
    auto promise = async::startedPromise<RedisValue>();
    QFuture<RedisValue> result = promise->future();
    send(args, [promise](const RedisValue &reply, const QString &failure) {
        if (!failure.isEmpty())
            promise->setException(std::make_exception_ptr(AppException(failure)));
        else if (reply.kind == RedisValue::Kind::Error)
            promise->setException(std::make_exception_ptr(AppException(reply.text)));
        else
            promise->addResult(reply);
        promise->finish();
    });
    return result;
}

void RedisClient::send(const QList<QByteArray> &args, Done done) {
    if (!m_link) {
        done(RedisValue::nil(), QStringLiteral("Server closed the connection"));
        return;
    }
    qint64 deadline = -1;
    if (m_greeting) {
        deadline = m_greetDeadline;
    } else {
        const std::optional<qint64> wait = RedisReplies::blockingWaitMs(args);
        if (!wait || *wait >= 0) deadline = m_clock.elapsed() + m_limits.replyMs + wait.value_or(0);
    }
    // Behind a command that may wait longer, a reply cannot come sooner than that one's.
    if (!m_pending.empty()) {
        const qint64 before = m_pending.back().deadline;
        if (before < 0 || deadline < 0)
            deadline = -1;
        else
            deadline = std::max(deadline, before);
    }
    m_pending.push_back({std::move(done), deadline});
    arm();
    m_link->send(args, [this](const RedisValue &reply, const QString &failure) { onReply(reply, failure); });
}

void RedisClient::onReply(const RedisValue &reply, const QString &failure) {
    if (m_pending.empty()) return;
    Pending p = std::move(m_pending.front());
    m_pending.pop_front();
    arm();
    p.done(reply, failure);
}

void RedisClient::onEnded(const QString &reason) {
    // The context is already freed by hiredis; the link only has to go.
    const bool wasOpen = m_open;
    const bool closing = m_closePromise != nullptr;
    drop(reason.isEmpty() ? QStringLiteral("Server closed the connection") : reason);
    if (m_openPromise) {
        failOpen(reason.isEmpty() ? QStringLiteral("Server closed the connection") : reason);
    } else if (wasOpen && !closing) {
        emit ended(reason.isEmpty() ? QStringLiteral("Server closed the connection") : reason);
    }
}

void RedisClient::drop(const QString &failure) {
    m_link.reset();
    m_open = false;
    m_timer.stop();
    std::deque<Pending> pending;
    pending.swap(m_pending);
    for (Pending &p : pending) p.done(RedisValue::nil(), failure);
    if (auto close = std::move(m_closePromise)) close->finish();
}

void RedisClient::arm() {
    qint64 deadline = -1;
    if (m_greeting) deadline = m_greetDeadline;
    else if (!m_pending.empty()) deadline = m_pending.front().deadline;
    if (deadline < 0) {
        m_timer.stop();
        return;
    }
    m_timer.start(int(std::clamp<qint64>(deadline - m_clock.elapsed(), 0, INT_MAX)));
}

void RedisClient::expire() {
    const bool wasOpen = m_open;
    const QString text = timeoutText();
    if (m_openPromise) {
        failOpen(text);
        return;
    }
    const bool closing = m_closePromise != nullptr;
    drop(text);
    if (wasOpen && !closing) emit ended(text);
}

void RedisClient::closeNow(const QString &reason) {
    if (m_openPromise) return failOpen(reason);
    drop(reason);
}

QFuture<void> RedisClient::close() {
    if (!m_link) return async::ready();
    if (!m_closePromise) m_closePromise = async::startedPromise<void>();
    QFuture<void> result = m_closePromise->future();
    m_link->close();
    return result;
}
