#include "domain/services/streaming/mqtt/mqtt_client.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QPromise>
#include <QThread>
#include <QCoreApplication>
#include <mosquitto.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"

namespace {

std::once_flag g_mqttLibOnce;

QString mqttErrorText(int rc) {
    if (rc == MOSQ_ERR_ERRNO) return QString::fromLocal8Bit(std::strerror(errno));
    return QString::fromUtf8(mosquitto_strerror(rc));
}

} // namespace

struct MqttClient::Shared {
    MqttClient *owner = nullptr;
    std::atomic<bool> stop{false};
    std::atomic<bool> disconnecting{false}; // our own disconnect() is under way
    std::atomic<bool> loopEnded{false};
    std::atomic<bool> live{false};
    std::atomic<bool> disconnectPosted{false};
    std::atomic<int> connack{-1};
    QMutex mutex; // guards mosq's replacement and the batch
    mosquitto *mosq = nullptr;
    QList<MqttMessage> batch;
    bool batchPosted = false;
};

MqttClient::MqttClient(MqttSettings settings, QObject *parent)
    : QObject(parent), m_settings(std::move(settings)), m_shared(std::make_shared<Shared>()) {
    std::call_once(g_mqttLibOnce, [] { mosquitto_lib_init(); });
    m_shared->owner = this;
}

MqttClient::~MqttClient() {
    m_shared->stop = true;
    {
        QMutexLocker lock(&m_shared->mutex);
        if (m_shared->mosq) mosquitto_disconnect(m_shared->mosq);
    }
    if (m_thread.joinable()) m_thread.join();
    if (m_shared->mosq) mosquitto_destroy(m_shared->mosq);
}

QString MqttClient::connackName(int code) {
    if (code >= 1 && code <= 5) return AppStrings::of(QStringLiteral("stream_mqtt_connack_") + QString::number(code));
    return AppStrings::of(QStringLiteral("stream_mqtt_connack_other")) + QLatin1Char(' ') + QString::number(code);
}

QByteArray MqttClient::payloadOf(const QString &text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u <= 0xFF) {
            out.append(char(u));
        } else {
            out.append(char(u & 0xFF));
            out.append(char(u >> 8));
        }
    }
    return out;
}

void MqttClient::post(std::function<void()> call) {
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

mosquitto *MqttClient::build(QString *failure) {
    mosquitto *m = mosquitto_new(m_settings.clientId.toUtf8().constData(), true, m_shared.get());
    if (!m) {
        *failure = mqttErrorText(MOSQ_ERR_ERRNO);
        return nullptr;
    }
    mosquitto_threaded_set(m, true);
    mosquitto_int_option(m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V31);
    mosquitto_connect_callback_set(m, [](mosquitto *, void *obj, int rc) { static_cast<Shared *>(obj)->connack = rc; });
    mosquitto_message_callback_set(m, [](mosquitto *, void *obj, const mosquitto_message *msg) {
        auto *shared = static_cast<Shared *>(obj);
        MqttMessage message{QString::fromUtf8(msg->topic),
                            QByteArray(static_cast<const char *>(msg->payload), msg->payloadlen)};
        QMutexLocker lock(&shared->mutex);
        shared->batch.append(std::move(message));
        if (shared->batchPosted) return;
        shared->batchPosted = true;
        MqttClient *owner = shared->owner;
        QMetaObject::invokeMethod(
            owner,
            [owner, shared] {
                QList<MqttMessage> batch;
                {
                    QMutexLocker inner(&shared->mutex);
                    batch.swap(shared->batch);
                    shared->batchPosted = false;
                }
                if (!batch.isEmpty()) emit owner->messages(batch);
            },
            Qt::QueuedConnection);
    });
    mosquitto_disconnect_callback_set(m, [](mosquitto *, void *obj, int rc) {
        auto *shared = static_cast<Shared *>(obj);
        if (!shared->live || shared->disconnectPosted.exchange(true)) return;
        MqttClient *owner = shared->owner;
        const QString reason = rc == 0 ? QString() : mqttErrorText(rc == MOSQ_ERR_ERRNO ? MOSQ_ERR_CONN_LOST : rc);
        QMetaObject::invokeMethod(
            owner,
            [owner, rc, reason] {
                owner->m_connected = false;
                owner->m_disconnectDelivered = true;
                emit owner->disconnected(rc, reason);
            },
            Qt::QueuedConnection);
    });
    if (m_settings.user || m_settings.password) {
        const QByteArray user = m_settings.user.value_or(QString()).toUtf8();
        const QByteArray pass = m_settings.password.value_or(QString()).trimmed().toUtf8();
        const int rc = mosquitto_username_pw_set(m, m_settings.user ? user.constData() : nullptr,
                                                 m_settings.password ? pass.constData() : nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            *failure = mqttErrorText(rc);
            mosquitto_destroy(m);
            return nullptr;
        }
    }
    if (m_settings.tls) {
        SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_default_verify_paths(ctx);
        if (!m_settings.extraCaFile.isEmpty()) SSL_CTX_load_verify_locations(ctx, m_settings.extraCaFile.toLocal8Bit().constData(), nullptr);
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
        X509_VERIFY_PARAM *param = SSL_CTX_get0_param(ctx);
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        X509_VERIFY_PARAM_set1_host(param, m_settings.peerName.toUtf8().constData(), 0);
        mosquitto_int_option(m, MOSQ_OPT_SSL_CTX_WITH_DEFAULTS, 0);
        mosquitto_void_option(m, MOSQ_OPT_SSL_CTX, ctx);
        SSL_CTX_free(ctx); // the client holds its own reference
        mosquitto_tls_insecure_set(m, true); // the peer name is checked by our context instead
    }
    return m;
}

QFuture<void> MqttClient::connect() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> result = promise->future();
    if (m_thread.joinable()) {
        promise->setException(std::make_exception_ptr(AppException(QStringLiteral("MQTT client already connecting"))));
        promise->finish();
        return result;
    }
    m_thread = std::thread([this, promise] { run(promise); });
    return result;
}

void MqttClient::run(std::shared_ptr<QPromise<void>> promise) {
    const std::shared_ptr<Shared> shared = m_shared;
    auto fail = [&](const QString &text) {
        post([this, promise, text] {
            promise->setException(std::make_exception_ptr(AppException(text)));
            promise->finish();
        });
    };
    QString failure;
    bool up = false;
    for (int attempt = 0; attempt < m_settings.attempts && !up && !shared->stop; ++attempt) {
        QElapsedTimer clock;
        clock.start();
        mosquitto *m = build(&failure);
        if (!m) return fail(failure);
        {
            QMutexLocker lock(&shared->mutex);
            if (shared->mosq) mosquitto_destroy(shared->mosq);
            shared->mosq = m;
        }
        shared->connack = -1;
        int rc = mosquitto_connect_async(m, m_settings.host.toUtf8().constData(), m_settings.port, m_settings.keepAliveSeconds);
        if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_CONN_PENDING) {
            failure = mqttErrorText(rc);
            continue;
        }
        failure = AppStrings::of(QStringLiteral("stream_mqtt_no_connack"));
        while (!shared->stop && clock.elapsed() < m_settings.attemptMs) {
            rc = mosquitto_loop(m, 50, 1);
            if (shared->connack >= 0) break;
            if (rc != MOSQ_ERR_SUCCESS) {
                failure = mqttErrorText(rc);
                break;
            }
        }
        const int code = shared->connack;
        if (code == 0) {
            up = true;
        } else if (code > 0) {
            return fail(QStringLiteral("gagal: ") + connackName(code));
        }
    }
    if (!up) return fail(shared->stop ? AppStrings::of(QStringLiteral("stream_mqtt_no_connack")) : failure);
    shared->live = true;
    post([this, promise] {
        m_connected = true;
        promise->finish();
    });
    while (!shared->stop) {
        int rc = mosquitto_loop(shared->mosq, 50, 1);
        if (rc != MOSQ_ERR_SUCCESS) {
            if (shared->disconnecting) rc = 0;
            if (!shared->disconnectPosted.exchange(true)) {
                const QString reason = rc == 0 ? QString() : mqttErrorText(rc == MOSQ_ERR_ERRNO ? MOSQ_ERR_CONN_LOST : rc);
                post([this, rc, reason] {
                    m_connected = false;
                    m_disconnectDelivered = true;
                    emit disconnected(rc, reason);
                });
            }
            break;
        }
    }
    shared->loopEnded = true;
}

void MqttClient::subscribe(const QString &topic) {
    if (!m_connected || !m_shared->mosq) throw AppException(mqttErrorText(MOSQ_ERR_NO_CONN));
    if (m_topics.contains(topic)) return;
    const int rc = mosquitto_subscribe(m_shared->mosq, nullptr, topic.toUtf8().constData(), 1);
    if (rc != MOSQ_ERR_SUCCESS) throw AppException(mqttErrorText(rc));
    m_topics.insert(topic);
}

void MqttClient::publish(const QString &topic, const QByteArray &payload) {
    if (!m_connected || !m_shared->mosq) throw AppException(mqttErrorText(MOSQ_ERR_NO_CONN));
    const int rc = mosquitto_publish(m_shared->mosq, nullptr, topic.toUtf8().constData(), int(payload.size()), payload.constData(), 1, false);
    if (rc != MOSQ_ERR_SUCCESS) throw AppException(mqttErrorText(rc));
}

void MqttClient::disconnect() {
    if (m_shared->mosq && m_connected) {
        m_shared->disconnecting = true;
        // The loop's thread writes the DISCONNECT and then ends by itself; it is stopped
        // when that takes longer than a moment.
        mosquitto_disconnect(m_shared->mosq);
        QElapsedTimer waited;
        waited.start();
        while (!m_shared->loopEnded && waited.elapsed() < 1000) QThread::msleep(2);
    }
    m_shared->stop = true;
    if (m_thread.joinable()) m_thread.join();
    // The disconnect callback's call, queued by the loop's thread, is delivered now.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (m_connected && !m_disconnectDelivered) {
        m_connected = false;
        m_disconnectDelivered = true;
        m_shared->disconnectPosted = true;
        emit disconnected(0, QString());
    }
    m_connected = false;
}
