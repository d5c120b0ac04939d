#include "domain/services/mail/imap_client.h"

#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QSslConfiguration>
#include <QSslSocket>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"

struct ImapClient::Op {
    QList<Piece> pieces;
    qsizetype next = 0;         // the piece to send next
    bool awaitingGo = false;    // a synchronising literal waits for the server's "+"
    bool authenticate = false;  // a SASL exchange: a challenge is answered with an empty line
    int timeoutMs = 30000;
    QByteArray tag;
    ImapReply reply;
    std::shared_ptr<QPromise<ImapReply>> promise;
};

namespace {
constexpr qint64 kStreamChunk = 256 * 1024;

// A string argument: quoted when it can be, else a literal.
ImapClient::Piece stringPiece(const QByteArray &prefix, const QByteArray &value) {
    if (const auto q = ImapWire::quoted(value)) return {prefix + *q, {}, {}};
    return {prefix, value, {}};
}
} // namespace

ImapClient::ImapClient(Settings settings, QObject *parent) : QObject(parent), m_settings(std::move(settings)) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        fail(m_greeted ? QStringLiteral("IMAP: the server did not answer in time")
                       : QStringLiteral("IMAP: no connection to %1:%2 in time").arg(m_settings.host).arg(m_settings.port));
    });
}

void ImapClientDeleter::operator()(ImapClient *client) const {
    if (client) client->deleteLater();
}

ImapClient::~ImapClient() {
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    const QString reason = QStringLiteral("IMAP: the connection was closed");
    auto failAll = [&reason](const std::shared_ptr<Op> &op) {
        if (!op) return;
        op->promise->setException(AppException(reason));
        op->promise->finish();
    };
    failAll(m_current);
    for (const auto &op : m_queue) failAll(op);
}

bool ImapClient::isConnected() const {
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState && m_greeted && m_broken.isEmpty();
}

QFuture<void> ImapClient::open(const QString &user, const QString &secret, bool xoauth2) {
    if (m_socket) return async::failed(QStringLiteral("IMAP: already connected"));
    m_socket = new QSslSocket(this);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    if (!m_settings.caCertificates.isEmpty()) config.setCaCertificates(m_settings.caCertificates);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_socket->setSslConfiguration(config);
    connect(m_socket, &QSslSocket::readyRead, this, &ImapClient::onReadable);
    connect(m_socket, &QSslSocket::encryptedBytesWritten, this, [this] {
        if (m_streaming) streamFile();
    });
    connect(m_socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        // A certificate refused shows its own reason first.
        fail(QStringLiteral("IMAP: ") + m_socket->errorString());
    });
    connect(m_socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError> &errors) {
        QStringList texts;
        for (const QSslError &e : errors) texts << e.errorString();
        fail(QStringLiteral("IMAP: TLS: ") + texts.join(QStringLiteral("; ")));
    });
    connect(m_socket, &QAbstractSocket::disconnected, this,
            [this] { fail(QStringLiteral("IMAP: the server closed the connection")); });
    m_opening = true;
    m_openDeadline = QDeadlineTimer(m_settings.connectTimeoutMs);
    m_timer.start(m_settings.connectTimeoutMs);
    m_socket->connectToHostEncrypted(m_settings.host, quint16(m_settings.port));

    const QByteArray userBytes = user.toUtf8();
    const QByteArray secretBytes = secret.toUtf8();
    QFuture<ImapReply> signedIn;
    if (xoauth2) {
        const QByteArray sasl = "user=" + userBytes + "\x01" + "auth=Bearer " + secretBytes + "\x01\x01";
        auto op = std::make_shared<Op>();
        op->pieces = {{"AUTHENTICATE XOAUTH2 " + sasl.toBase64(), {}, {}}};
        op->authenticate = true;
        op->timeoutMs = m_settings.connectTimeoutMs;
        op->promise = async::startedPromise<ImapReply>();
        signedIn = op->promise->future();
        m_queue.push_back(op);
    } else {
        Piece first = stringPiece("LOGIN ", userBytes);
        QList<Piece> pieces{first};
        pieces << stringPiece(" ", secretBytes);
        signedIn = run(pieces, m_settings.connectTimeoutMs);
    }
    auto done = async::startedPromise();
    async::ended(signedIn).then(this, [this, signedIn, done] {
        try {
            QFuture<ImapReply>(signedIn).waitForFinished();
        } catch (...) {
            m_opening = false;
            done->setException(std::current_exception());
            done->finish();
            return;
        }
        // The capabilities after sign-in can differ from the greeting's.
        const QFuture<ImapReply> caps = run(QByteArray("CAPABILITY"), m_settings.connectTimeoutMs);
        async::ended(caps).then(this, [this, caps, done] {
            m_opening = false;
            try {
                QFuture<ImapReply>(caps).waitForFinished();
            } catch (...) {
                done->setException(std::current_exception());
            }
            done->finish();
        });
    });
    return done->future();
}

QFuture<ImapReply> ImapClient::run(QList<Piece> pieces, int timeoutMs) {
    if (!m_broken.isEmpty()) return async::failed<ImapReply>(m_broken);
    if (!m_socket) return async::failed<ImapReply>(QStringLiteral("IMAP: not connected"));
    auto op = std::make_shared<Op>();
    op->pieces = std::move(pieces);
    op->timeoutMs = timeoutMs;
    op->promise = async::startedPromise<ImapReply>();
    m_queue.push_back(op);
    startNext();
    return op->promise->future();
}

QFuture<void> ImapClient::close() {
    if (!isConnected()) {
        if (m_socket) m_socket->abort();
        if (m_broken.isEmpty()) m_broken = QStringLiteral("IMAP: the connection was closed");
        return async::ready();
    }
    const QFuture<ImapReply> bye = run(QByteArray("LOGOUT"), 5000);
    auto done = async::startedPromise();
    async::ended(bye).then(this, [this, done] {
        if (m_broken.isEmpty()) m_broken = QStringLiteral("IMAP: the connection was closed");
        if (m_socket) {
            m_socket->disconnect(this);
            m_socket->abort();
        }
        done->finish();
    });
    return done->future();
}

void ImapClient::startNext() {
    if (m_current || !m_greeted || m_queue.empty() || !m_broken.isEmpty()) return;
    m_current = m_queue.front();
    m_queue.pop_front();
    m_current->tag = "W" + QByteArray::number(m_nextTag++);
    m_timer.start(m_opening ? int(std::max<qint64>(1, m_openDeadline.remainingTime())) : m_current->timeoutMs);
    m_current->next = 0;
    QByteArray first = m_current->tag + ' ';
    m_socket->write(first);
    sendPieces();
}

void ImapClient::sendPieces() {
    Op &op = *m_current;
    const bool nonSync = hasCapability("LITERAL+");
    while (op.next < op.pieces.size()) {
        Piece &piece = op.pieces[op.next];
        if (!piece.text.isEmpty()) {
            m_socket->write(piece.text);
            piece.text.clear(); // sent; a literal after it may still wait for "+"
        }
        qint64 size = -1;
        if (piece.literal)
            size = piece.literal->size();
        else if (!piece.literalFile.isEmpty())
            size = QFileInfo(piece.literalFile).size();
        if (size < 0) {
            ++op.next;
            continue;
        }
        if (!op.awaitingGo) {
            m_socket->write('{' + QByteArray::number(size) + (nonSync ? "+}\r\n" : "}\r\n"));
            if (!nonSync) {
                op.awaitingGo = true;
                return;
            }
        }
        op.awaitingGo = false;
        if (piece.literal) {
            m_socket->write(*piece.literal);
            piece.literal.reset();
            ++op.next;
            continue;
        }
        m_streaming = std::make_unique<QFile>(piece.literalFile);
        if (!m_streaming->open(QIODevice::ReadOnly)) {
            m_streaming.reset();
            fail(QStringLiteral("IMAP: cannot read ") + piece.literalFile);
            return;
        }
        ++op.next;
        streamFile();
        return;
    }
    m_socket->write("\r\n");
}

void ImapClient::streamFile() {
    if (!m_current || !m_streaming) return;
    // Keep a little queued in the socket: the file is never read into memory whole.
    while (m_socket->encryptedBytesToWrite() + m_socket->bytesToWrite() < 4 * kStreamChunk) {
        const QByteArray chunk = m_streaming->read(kStreamChunk);
        if (chunk.isEmpty()) {
            m_streaming.reset();
            sendPieces();
            return;
        }
        m_socket->write(chunk);
        m_timer.start(m_current->timeoutMs); // an upload is limited by its progress
    }
}

void ImapClient::onReadable() {
    if (!m_socket) return;
    m_reader.feed(m_socket->readAll());
    while (m_broken.isEmpty()) {
        const std::optional<ImapResponse> r = m_reader.next();
        if (!r) break;
        handle(*r);
    }
    if (!m_reader.error().isEmpty()) fail(m_reader.error());
}

void ImapClient::handle(const ImapResponse &r) {
    if (const auto caps = ImapParse::capabilities(r)) m_capabilities = *caps;
    if (!m_greeted) {
        if (r.kind == ImapResponse::Untagged && (r.status == "OK" || r.status == "PREAUTH")) {
            m_greeted = true;
            m_timer.stop();
            startNext();
            return;
        }
        fail(r.text.isEmpty() ? QStringLiteral("IMAP: the server refused the connection") : r.text);
        return;
    }
    if (r.kind == ImapResponse::Continuation) {
        if (!m_current) return;
        if (m_current->awaitingGo) {
            sendPieces();
        } else if (m_current->authenticate) {
            m_socket->write("\r\n"); // a failed SASL exchange: the server's NO follows
        }
        return;
    }
    if (r.kind == ImapResponse::Untagged) {
        if (r.status == "BYE") m_byeText = r.text;
        if (m_current) m_current->reply.untagged << r;
        return;
    }
    if (!m_current || r.tag != m_current->tag) return;
    m_timer.stop();
    std::shared_ptr<Op> op = std::exchange(m_current, nullptr);
    if (r.status == "OK") {
        op->reply.done = r;
        op->promise->addResult(op->reply);
    } else {
        op->promise->setException(AppException(r.text.isEmpty() ? QString::fromLatin1(r.status) : r.text));
    }
    op->promise->finish();
    startNext();
}

void ImapClient::fail(const QString &reason) {
    if (!m_broken.isEmpty()) return;
    m_broken = m_byeText.isEmpty() ? reason : m_byeText;
    m_timer.stop();
    m_streaming.reset();
    std::deque<std::shared_ptr<Op>> ops = std::exchange(m_queue, {});
    if (m_current) ops.push_front(std::exchange(m_current, nullptr));
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    for (const auto &op : ops) {
        op->promise->setException(AppException(m_broken));
        op->promise->finish();
    }
    emit broken(m_broken);
}
