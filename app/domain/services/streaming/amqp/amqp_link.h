#pragma once
// The RabbitMQ panel's AMQP 0-9-1 client over librabbitmq (rabbitmq-c). librabbitmq is not
// thread-safe per connection, so one worker thread of the link's own owns the connection and
// runs every call, one job at a time; between jobs it waits for deliveries (or the broker's
// close) with a short time-out, so consumers stay live while publishes run. Results reach the
// owner on its thread through queued calls.
//
// - connect(): PLAIN, one attempt, no TLS; `connectMs` for the TCP connect, then every call
//   (login, channel open, declares) waits at most `rpcMs`.
// - declare(queue): every flag off, waits for Declare-Ok. A refused declare closes the channel
//   (the broker's rule): later calls fail until a new connect.
// - consume(queue): Basic.Consume, empty tag, no-ack; deliveries come as delivery().
// - publish(queue, body): default exchange, the queue's name as routing key, no properties.
// - ended(reason): the connection ended other than by close().
#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <thread>

struct AmqpSettings {
    QString host;
    int port = 5672;
    QString vhost = QStringLiteral("/");
    QString user;
    QString password;
    int connectMs = 10000;
    int rpcMs = 15000;
};

class AmqpLink : public QObject {
    Q_OBJECT
public:
    explicit AmqpLink(QObject *parent = nullptr);
    ~AmqpLink() override;

    QFuture<void> connect(const AmqpSettings &settings);
    QFuture<void> declare(const QString &queue);
    QFuture<void> consume(const QString &queue);
    QFuture<void> publish(const QString &queue, const QByteArray &body);
    QFuture<void> close();

    struct Worker;

signals:
    void delivery(const QString &routingKey, const QByteArray &body);
    void ended(const QString &reason);

private:
    QFuture<void> submit(std::function<void(Worker &)> job);
    std::shared_ptr<Worker> m_worker;
    std::thread m_thread;
};
