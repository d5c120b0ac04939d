#pragma once
// One connection of the Redis client tool, on the thread that opens it (the user-interface
// event loop): hiredis's asynchronous interface through the "wrenfold_redis" module.
//
// - open(): the TCP connect, then AUTH when the password is not empty (sent as it is, not
//   trimmed), SELECT when the index is not 0, and PING, one after the other; the whole within
//   `connectMs`. The first failure fails it with the client's or the server's text, and what
//   the attempt opened is closed.
// - command(): an argument vector; replies come in command order. An error reply fails the
//   command with the server's error line. Each command has `replyMs` for its reply, plus what a
//   blocking command asks to wait (RedisReplies::blockingWaitMs; none for a wait of 0); a
//   command queued behind another cannot be late before it.
// - Past a limit the connection is closed at once (later replies would be out of order): every
//   pending command fails with the time-out text `redis_timed_out` and ended() follows.
// - ended(reason): the connection ended other than by close() (the server closed it, a read or
//   write failed, a limit passed). Pending commands fail first.
// - Commands that turn the connection into a stream of messages (SUBSCRIBE and its kin,
//   MONITOR) are refused with `redis_command_not_supported`: they need a connection of their own.
// - close() waits for the pending replies, then closes; destroying the client closes at once.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

#include "domain/services/redis/redis_value.h"

class RedisLink;

struct RedisLimits {
    int connectMs = 15000; // from the TCP connect to the PING answer
    int replyMs = 30000;
};

class RedisClient : public QObject {
    Q_OBJECT
public:
    using Limits = RedisLimits;
    explicit RedisClient(Limits limits = {}, QObject *parent = nullptr);
    ~RedisClient() override;

    QFuture<void> open(const QString &host, int port, const QString &password, int dbIndex);
    // The same with an AUTH of the caller's arguments (user and password, or the password
    // alone) before the PING; none when `auth` is empty.
    QFuture<void> openWithAuth(const QString &host, int port, const QList<QByteArray> &auth);
    QFuture<RedisValue> command(const QList<QByteArray> &args);
    QFuture<void> close();
    // Closes at once: every pending command fails with `reason`; ended() does not follow.
    void closeNow(const QString &reason);
    bool isOpen() const { return m_open; }

    static QString timeoutText();
    static bool changesTheConnectionsMode(const QList<QByteArray> &args);

signals:
    void ended(const QString &reason);

private:
    using Done = std::function<void(const RedisValue &, const QString &failure)>;
    struct Pending {
        Done done;
        qint64 deadline; // ms on m_clock; -1: none
    };
    void send(const QList<QByteArray> &args, Done done);
    void greet(QList<QList<QByteArray>> steps);
    QFuture<void> openSteps(const QString &host, int port, QList<QList<QByteArray>> steps);
    void onReply(const RedisValue &reply, const QString &failure);
    void onEnded(const QString &reason);
    void expire();
    void arm();
    void failOpen(const QString &failure);
    void drop(const QString &failure);

    Limits m_limits;
    std::unique_ptr<RedisLink> m_link;
    std::deque<Pending> m_pending;
    QElapsedTimer m_clock;
    QTimer m_timer;
    bool m_open = false;
    bool m_greeting = false;
    qint64 m_greetDeadline = -1;
    std::shared_ptr<QPromise<void>> m_openPromise;
    std::shared_ptr<QPromise<void>> m_closePromise;
};
