#include "domain/services/streaming/amqp/amqp_link.h"

#include <QMetaObject>
#include <QMutex>
#include <QPromise>
#include <QWaitCondition>
#include <amqp.h>
#include <amqp_tcp_socket.h>
#include <deque>
#include <sys/time.h>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"

namespace {

constexpr amqp_channel_t kAmqpChannel = 1;

timeval amqpTimeval(int ms) { return timeval{ms / 1000, (ms % 1000) * 1000}; }

amqp_bytes_t amqpBytes(const QByteArray &b) { return amqp_bytes_t{size_t(b.size()), const_cast<char *>(b.constData())}; }

QString amqpText(amqp_bytes_t b) { return QString::fromUtf8(static_cast<const char *>(b.bytes), qsizetype(b.len)); }

// The text of a close method the broker sent: its code and its reply text.
QString amqpCloseText(const amqp_method_t &method) {
    if (method.id == AMQP_CONNECTION_CLOSE_METHOD) {
        auto *m = static_cast<amqp_connection_close_t *>(method.decoded);
        return QString::number(m->reply_code) + QLatin1Char(' ') + amqpText(m->reply_text);
    }
    if (method.id == AMQP_CHANNEL_CLOSE_METHOD) {
        auto *m = static_cast<amqp_channel_close_t *>(method.decoded);
        return QString::number(m->reply_code) + QLatin1Char(' ') + amqpText(m->reply_text);
    }
    return QString::fromLatin1(amqp_method_name(method.id));
}

} // namespace

struct AmqpLink::Worker {
    QMutex mutex;
    QWaitCondition wake;
    std::deque<std::function<void(Worker &)>> jobs;
    bool quit = false;
    AmqpLink *owner = nullptr; // null once the link goes

    // Owned by the thread alone.
    amqp_connection_state_t conn = nullptr;
    bool channelOpen = false;
    bool consuming = false;
    bool established = false;

    void post(std::function<void(AmqpLink *)> call) {
        QMutexLocker lock(&mutex);
        if (!owner) return;
        AmqpLink *o = owner;
        QMetaObject::invokeMethod(o, [o, call = std::move(call)] { call(o); }, Qt::QueuedConnection);
    }

    // The reply's failure text, or nothing when it is normal. A channel or connection the
    // broker closed is answered and marked.
    QString check(const amqp_rpc_reply_t &reply) {
        switch (reply.reply_type) {
        case AMQP_RESPONSE_NORMAL:
            return {};
        case AMQP_RESPONSE_NONE:
            return QStringLiteral("missing RPC reply type");
        case AMQP_RESPONSE_LIBRARY_EXCEPTION:
        {
            // Also after a time-out: a late answer would arrive out of order.
            const QString text = QString::fromUtf8(amqp_error_string2(reply.library_error));
            endConnection(text);
            return text;
        }
        case AMQP_RESPONSE_SERVER_EXCEPTION:
            if (reply.reply.id == AMQP_CHANNEL_CLOSE_METHOD) {
                amqp_channel_close_ok_t ok{};
                amqp_send_method(conn, kAmqpChannel, AMQP_CHANNEL_CLOSE_OK_METHOD, &ok);
                channelOpen = false;
                consuming = false;
            } else if (reply.reply.id == AMQP_CONNECTION_CLOSE_METHOD) {
                amqp_connection_close_ok_t ok{};
                amqp_send_method(conn, 0, AMQP_CONNECTION_CLOSE_OK_METHOD, &ok);
                endConnection(amqpCloseText(reply.reply));
            }
            return amqpCloseText(reply.reply);
        }
        return {};
    }

    void dropConnection() {
        if (!conn) return;
        amqp_destroy_connection(conn);
        conn = nullptr;
        channelOpen = false;
        consuming = false;
    }

    void requireChannel() {
        if (!conn) throw AppException(AppStrings::of(QStringLiteral("stream_amqp_not_connected")));
        if (!channelOpen) throw AppException(AppStrings::of(QStringLiteral("stream_amqp_channel_closed")));
    }

    // Waits a little for a delivery or a frame of the broker's own.
    void idle() {
        if (!conn) return;
        timeval tv = amqpTimeval(50);
        if (consuming) {
            amqp_maybe_release_buffers(conn);
            amqp_envelope_t env;
            const amqp_rpc_reply_t r = amqp_consume_message(conn, &env, &tv, 0);
            if (r.reply_type == AMQP_RESPONSE_NORMAL) {
                const QString key = amqpText(env.routing_key);
                const QByteArray body(static_cast<const char *>(env.message.body.bytes), qsizetype(env.message.body.len));
                amqp_destroy_envelope(&env);
                post([key, body](AmqpLink *o) { emit o->delivery(key, body); });
                return;
            }
            if (r.reply_type == AMQP_RESPONSE_LIBRARY_EXCEPTION && r.library_error == AMQP_STATUS_TIMEOUT) return;
            if (r.reply_type == AMQP_RESPONSE_LIBRARY_EXCEPTION && r.library_error == AMQP_STATUS_UNEXPECTED_STATE) {
                amqp_frame_t frame;
                if (amqp_simple_wait_frame_noblock(conn, &frame, &tv) == AMQP_STATUS_OK) onFrame(frame);
                return;
            }
            lost(r.reply_type == AMQP_RESPONSE_LIBRARY_EXCEPTION ? QString::fromUtf8(amqp_error_string2(r.library_error))
                                                                  : QStringLiteral("connection error"));
            return;
        }
        amqp_frame_t frame;
        const int rc = amqp_simple_wait_frame_noblock(conn, &frame, &tv);
        if (rc == AMQP_STATUS_TIMEOUT) return;
        if (rc == AMQP_STATUS_OK) return onFrame(frame);
        lost(QString::fromUtf8(amqp_error_string2(rc)));
    }

    void onFrame(const amqp_frame_t &frame) {
        if (frame.frame_type != AMQP_FRAME_METHOD) return;
        const amqp_method_t &m = frame.payload.method;
        if (m.id == AMQP_CHANNEL_CLOSE_METHOD) {
            amqp_channel_close_ok_t ok{};
            amqp_send_method(conn, kAmqpChannel, AMQP_CHANNEL_CLOSE_OK_METHOD, &ok);
            channelOpen = false;
            consuming = false;
        } else if (m.id == AMQP_CONNECTION_CLOSE_METHOD) {
            const QString text = amqpCloseText(m);
            amqp_connection_close_ok_t ok{};
            amqp_send_method(conn, 0, AMQP_CONNECTION_CLOSE_OK_METHOD, &ok);
            lost(text);
        }
    }

    void lost(const QString &reason) {
        dropConnection();
        established = false;
        post([reason](AmqpLink *o) { emit o->ended(reason); });
    }

    // A connection that ends inside a call: ended() follows only once it had been made.
    void endConnection(const QString &reason) {
        if (established) lost(reason);
        else dropConnection();
    }

    void run() {
        for (;;) {
            std::function<void(Worker &)> job;
            {
                QMutexLocker lock(&mutex);
                if (jobs.empty() && !quit && !conn) wake.wait(&mutex, 200);
                if (!jobs.empty()) {
                    job = std::move(jobs.front());
                    jobs.pop_front();
                } else if (quit) {
                    break;
                }
            }
            if (job) job(*this);
            else idle();
        }
        if (conn) {
            amqp_connection_close(conn, AMQP_REPLY_SUCCESS);
            dropConnection();
        }
    }
};

AmqpLink::AmqpLink(QObject *parent) : QObject(parent), m_worker(std::make_shared<Worker>()) {
    m_worker->owner = this;
    std::shared_ptr<Worker> worker = m_worker;
    m_thread = std::thread([worker] { worker->run(); });
}

AmqpLink::~AmqpLink() {
    {
        QMutexLocker lock(&m_worker->mutex);
        m_worker->owner = nullptr;
        m_worker->quit = true;
        m_worker->wake.wakeAll();
    }
    // Not joined: the thread closes the connection within its call limit and ends alone.
    m_thread.detach();
}

QFuture<void> AmqpLink::submit(std::function<void(Worker &)> job) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> result = promise->future();
    QMutexLocker lock(&m_worker->mutex);
    m_worker->jobs.push_back([promise, job = std::move(job)](Worker &w) {
        try {
            job(w);
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    m_worker->wake.wakeAll();
    return result;
}

QFuture<void> AmqpLink::connect(const AmqpSettings &settings) {
    return submit([settings](Worker &w) {
        if (w.conn) throw AppException(QStringLiteral("AMQP connection already open"));
        amqp_connection_state_t conn = amqp_new_connection();
        amqp_socket_t *socket = amqp_tcp_socket_new(conn);
        if (!socket) {
            amqp_destroy_connection(conn);
            throw AppException(QString::fromUtf8(amqp_error_string2(AMQP_STATUS_NO_MEMORY)));
        }
        timeval connectTv = amqpTimeval(settings.connectMs);
        const int rc = amqp_socket_open_noblock(socket, settings.host.toUtf8().constData(), settings.port, &connectTv);
        if (rc != AMQP_STATUS_OK) {
            amqp_destroy_connection(conn);
            throw AppException(QString::fromUtf8(amqp_error_string2(rc)));
        }
        timeval rpcTv = amqpTimeval(settings.rpcMs);
        amqp_set_handshake_timeout(conn, &rpcTv);
        amqp_set_rpc_timeout(conn, &rpcTv);
        w.conn = conn;
        const QByteArray vhost = settings.vhost.toUtf8(), user = settings.user.toUtf8(), pass = settings.password.toUtf8();
        QString failure = w.check(amqp_login(conn, vhost.constData(), 0, 131072, 0, AMQP_SASL_METHOD_PLAIN, user.constData(), pass.constData()));
        if (failure.isEmpty() && w.conn) {
            amqp_channel_open(w.conn, kAmqpChannel);
            failure = w.check(amqp_get_rpc_reply(w.conn));
        }
        if (!failure.isEmpty()) {
            w.dropConnection();
            throw AppException(failure);
        }
        w.channelOpen = true;
        w.established = true;
    });
}

QFuture<void> AmqpLink::declare(const QString &queue) {
    const QByteArray name = queue.toUtf8();
    return submit([name](Worker &w) {
        w.requireChannel();
        amqp_queue_declare(w.conn, kAmqpChannel, amqpBytes(name), 0, 0, 0, 0, amqp_empty_table);
        const QString failure = w.check(amqp_get_rpc_reply(w.conn));
        if (!failure.isEmpty()) throw AppException(failure);
    });
}

QFuture<void> AmqpLink::consume(const QString &queue) {
    const QByteArray name = queue.toUtf8();
    return submit([name](Worker &w) {
        w.requireChannel();
        amqp_basic_consume(w.conn, kAmqpChannel, amqpBytes(name), amqp_empty_bytes, 0, 1, 0, amqp_empty_table);
        const QString failure = w.check(amqp_get_rpc_reply(w.conn));
        if (!failure.isEmpty()) throw AppException(failure);
        w.consuming = true;
    });
}

QFuture<void> AmqpLink::publish(const QString &queue, const QByteArray &body) {
    const QByteArray name = queue.toUtf8();
    return submit([name, body](Worker &w) {
        w.requireChannel();
        const int rc = amqp_basic_publish(w.conn, kAmqpChannel, amqp_empty_bytes, amqpBytes(name), 0, 0, nullptr, amqpBytes(body));
        if (rc != AMQP_STATUS_OK) throw AppException(QString::fromUtf8(amqp_error_string2(rc)));
    });
}

QFuture<void> AmqpLink::close() {
    return submit([](Worker &w) {
        if (!w.conn) return;
        if (w.channelOpen) amqp_channel_close(w.conn, kAmqpChannel, AMQP_REPLY_SUCCESS);
        amqp_connection_close(w.conn, AMQP_REPLY_SUCCESS);
        w.dropConnection();
        w.established = false;
    });
}
