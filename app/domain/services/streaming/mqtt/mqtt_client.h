#pragma once
// The MQTT panel's client over libmosquitto, protocol 3.1 ("MQIsdp", level 3). One thread of
// its own runs the connect attempts and then the network loop; every result reaches the owner
// on its thread (the user-interface event loop) through queued calls.
//
// - connect(): up to `attempts` attempts, each `attemptMs` from the start of its TCP connect
//   for the CONNACK. A refused CONNACK ends at once with its code; a silent broker or a failed
//   socket tries again. TLS uses an SSL_CTX of ours: the peer is checked against the system
//   roots (plus `extraCaFile`) and against `peerName`, the host the user typed, since a tunnel's
//   connect address is 127.0.0.1; libmosquitto's own check of the connect address is off.
// - messages(): batches of received messages, one per loop turn at most.
// - disconnected(rc, reason): the connection ended; rc 0 for our own disconnect().
#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

struct mosquitto;

struct MqttMessage {
    QString topic;
    QByteArray payload;
};

struct MqttSettings {
    QString host;
    int port = 1883;
    QString clientId;
    bool tls = false;
    QString peerName;        // the name the certificate must carry
    QString extraCaFile;     // trusted beside the system roots (tests)
    std::optional<QString> user;
    std::optional<QString> password;
    int keepAliveSeconds = 30;
    int attempts = 3;
    int attemptMs = 5000;
};

class MqttClient : public QObject {
    Q_OBJECT
public:
    explicit MqttClient(MqttSettings settings, QObject *parent = nullptr);
    ~MqttClient() override;

    QFuture<void> connect();
    bool isConnected() const { return m_connected; }
    // QoS 1; a topic subscribed before sends nothing. Throws AppException with the client's text.
    void subscribe(const QString &topic);
    void publish(const QString &topic, const QByteArray &payload);
    // Sends DISCONNECT and closes; disconnected(0, …) has been emitted when it returns.
    void disconnect();

    // The CONNACK code's name after "gagal: ".
    static QString connackName(int code);
    // The message text as the panel sends it: each UTF-16 code unit up to 255 as one byte,
    // a larger one as two bytes, low byte first.
    static QByteArray payloadOf(const QString &text);

signals:
    void messages(const QList<MqttMessage> &batch);
    void disconnected(int rc, const QString &reason);

private:
    struct Shared;
    void run(std::shared_ptr<QPromise<void>> promise);
    mosquitto *build(QString *failure);
    void post(std::function<void()> call);

    MqttSettings m_settings;
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
    bool m_connected = false;
    bool m_disconnectDelivered = false;
    QSet<QString> m_topics;
};
