#pragma once
// The NATS panel's client over libnats (nats.c), plain TCP. The blocking connect and close run
// on a serial worker of the link's own; libnats's callbacks reach the owner on its thread
// (the user-interface event loop) through queued calls.
//
// - connect(): one attempt, `timeoutMs` for the TCP connect, no reconnect. libnats waits for
//   the server's answer to CONNECT, so refused credentials fail the connect with its text.
// - subscribe(): a new subscription (SUB with a new id) for every call; its messages come as
//   message(id, subject, payload). unsubscribe(id) sends UNSUB and ends it.
// - ended(reason): the connection closed other than by close().
#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <memory>
#include <optional>

struct NatsLinkOptions {
    std::optional<QString> user;
    std::optional<QString> password;
    std::optional<QString> token;
};

class NatsLink : public QObject {
    Q_OBJECT
public:
    using Options = NatsLinkOptions;
    explicit NatsLink(QObject *parent = nullptr);
    ~NatsLink() override;

    // `options` nullopt: none (CONNECT holds libnats's own fields only).
    QFuture<void> connect(const QString &host, int port, std::optional<Options> options, int timeoutMs = 5000);
    bool isConnected() const;
    // Throws AppException with the client's text.
    int subscribe(const QString &subject);
    bool knows(int id) const;
    void unsubscribe(int id);
    void publish(const QString &subject, const QByteArray &data);
    QFuture<void> close();

    struct Shared;

signals:
    void message(int id, const QString &subject, const QByteArray &payload);
    void ended(const QString &reason);

private:
    std::shared_ptr<Shared> m_shared;
    QThreadPool m_worker;
};
