#pragma once
// A small IMAP client on QSslSocket, on the thread that made it (the UI event loop). TLS from
// the first byte, verified against the system roots or the CA set given. One exchange at a time:
// commands wait their turn in call order. A connection that breaks (closed, unreadable, an
// answer that does not come in time) fails what is queued and keeps its reason.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QTimer>
#include <deque>
#include <memory>
#include <optional>

#include "domain/services/mail/imap_response.h"

class QSslSocket;
class QFile;

struct ImapReply {
    QList<ImapResponse> untagged;
    ImapResponse done; // the tagged OK
};

class ImapClient;
// A client goes with deleteLater: its last owner may let go inside one of its socket's signals.
struct ImapClientDeleter {
    void operator()(ImapClient *client) const;
};
using ImapClientPtr = std::unique_ptr<ImapClient, ImapClientDeleter>;

class ImapClient : public QObject {
    Q_OBJECT
public:
    struct Settings {
        QString host;
        int port = 993;
        // Empty: the system roots.
        QList<QSslCertificate> caCertificates;
        int connectTimeoutMs = 20000;
    };
    // One piece of a command: text sent as it is, then (optional) a literal of bytes or of a
    // file's contents.
    struct Piece {
        QByteArray text;
        std::optional<QByteArray> literal;
        QString literalFile;
    };

    explicit ImapClient(Settings settings, QObject *parent = nullptr);
    ~ImapClient() override;

    // TLS, greeting and sign-in within the connect limit. Mode XOAUTH2 sends the SASL string
    // for user and token; otherwise LOGIN. Fails with the server's own text.
    QFuture<void> open(const QString &user, const QString &secret, bool xoauth2);
    // Runs a command (the tag is added); fails with the server's text on NO or BAD.
    QFuture<ImapReply> run(QList<Piece> pieces, int timeoutMs = 30000);
    QFuture<ImapReply> run(const QByteArray &command, int timeoutMs = 30000) { return run(QList<Piece>{{command, {}, {}}}, timeoutMs); }
    // LOGOUT (briefly awaited), then the socket is closed. Never fails.
    QFuture<void> close();

    bool isConnected() const;
    QString brokenReason() const { return m_broken; }
    bool hasCapability(const QByteArray &word) const { return m_capabilities.contains(word.toUpper()); }

signals:
    void broken(const QString &reason);

private:
    struct Op;
    void startNext();
    void sendPieces();
    void onReadable();
    void handle(const ImapResponse &r);
    void fail(const QString &reason);
    void streamFile();

    Settings m_settings;
    QSslSocket *m_socket = nullptr;
    ImapReader m_reader;
    QList<QByteArray> m_capabilities;
    std::deque<std::shared_ptr<Op>> m_queue;
    std::shared_ptr<Op> m_current;
    QTimer m_timer;
    int m_nextTag = 1;
    bool m_greeted = false;
    // While opening, TLS, greeting, sign-in and the capability answer share one limit.
    bool m_opening = false;
    QDeadlineTimer m_openDeadline;
    QString m_broken;
    QString m_byeText; // a BYE's reason, shown when the connection then ends
    std::unique_ptr<QFile> m_streaming;
};
