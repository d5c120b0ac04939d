#include "kafka_broker_fake.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>

namespace kafkafake {

namespace {

template <typename T> QByteArray bigEndian(T v) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::BigEndian);
    s << v;
    return out;
}

// The request as the broker reads it; none until it is whole.
std::optional<KafkaRequest> takeRequest(QByteArray &buffer) {
    if (buffer.size() < 4) return std::nullopt;
    QDataStream s(buffer);
    s.setByteOrder(QDataStream::BigEndian);
    KafkaRequest r;
    s >> r.size;
    if (r.size < 10 || buffer.size() < 4 + qsizetype(r.size)) return std::nullopt;
    qint16 idLength = 0;
    s >> r.apiKey >> r.apiVersion >> r.correlationId >> idLength;
    qsizetype headerEnd = 4 + 10;
    if (idLength >= 0) {
        r.clientId = QString::fromUtf8(buffer.mid(headerEnd, idLength));
        headerEnd += idLength;
    }
    r.body = buffer.mid(headerEnd, 4 + r.size - headerEnd);
    buffer.remove(0, 4 + r.size);
    return r;
}

bool runOpenssl(const QStringList &args, QString *error) {
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), args);
    const bool ran = openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
    if (!ran && error) *error = QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(openssl.readAllStandardError());
    return ran;
}

QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

QByteArray i8(qint8 v) { return bigEndian(v); }
QByteArray i16(qint16 v) { return bigEndian(v); }
QByteArray i32(qint32 v) { return bigEndian(v); }
QByteArray i64(qint64 v) { return bigEndian(v); }
QByteArray str(const std::optional<QByteArray> &utf8) { return utf8 ? i16(qint16(utf8->size())) + *utf8 : i16(-1); }
QByteArray responseFrame(qint32 correlationId, const QByteArray &body) {
    return i32(qint32(4 + body.size())) + i32(correlationId) + body;
}

KafkaBrokerFake::KafkaBrokerFake(QList<KafkaStep> script, std::optional<QSslConfiguration> tls)
    : m_script(std::move(script)), m_tls(std::move(tls)) {
    listen(QHostAddress::LocalHost, 0);
}

void KafkaBrokerFake::incomingConnection(qintptr descriptor) {
    QTcpSocket *socket = nullptr;
    if (m_tls) {
        auto *tls = new QSslSocket(this);
        tls->setSslConfiguration(*m_tls);
        tls->setSocketDescriptor(descriptor);
        tls->startServerEncryption();
        socket = tls;
    } else {
        socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
    }
    ++connections;
    QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequests(socket); });
    QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        m_pending.remove(socket);
        socket->deleteLater();
    });
}

void KafkaBrokerFake::hangUpAll() {
    for (QTcpSocket *socket : findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly)) socket->disconnectFromHost();
}

void KafkaBrokerFake::readRequests(QTcpSocket *socket) {
    const QByteArray bytes = socket->readAll();
    received += bytes;
    QByteArray &buffer = m_pending[socket];
    buffer += bytes;
    while (std::optional<KafkaRequest> request = takeRequest(buffer)) {
        requests.append(*request);
        play(socket, *request);
    }
}

void KafkaBrokerFake::play(QTcpSocket *socket, const KafkaRequest &request) {
    if (m_next >= m_script.size()) return;
    const KafkaStep step = m_script.at(m_next++);
    if (step.kind == KafkaStep::silent) return;
    if (step.kind == KafkaStep::close) {
        QTimer::singleShot(step.delayMs, socket, [socket] { socket->disconnectFromHost(); });
        return;
    }
    const QByteArray bytes = step.frame.value_or(responseFrame(step.correlationId.value_or(request.correlationId), step.body));
    QList<QByteArray> pieces;
    qsizetype from = 0;
    for (int cut : step.cuts) {
        pieces << bytes.mid(from, cut - from);
        from = cut;
    }
    pieces << bytes.mid(from);
    sendPieces(socket, pieces, step.delayMs);
}

void KafkaBrokerFake::sendPieces(QPointer<QTcpSocket> socket, QList<QByteArray> pieces, int delayMs) {
    QTimer::singleShot(delayMs, this, [this, socket, pieces]() mutable {
        if (!socket || pieces.isEmpty()) return;
        socket->write(pieces.takeFirst());
        socket->flush();
        if (!pieces.isEmpty()) sendPieces(socket, pieces, 30);
    });
}

std::optional<KafkaTestTls> makeKafkaTestTls(const QString &folder, const QString &dnsName, QString *error) {
    const QDir dir(folder);
    const QString caKey = dir.filePath(QStringLiteral("ca-key.pem")), caCert = dir.filePath(QStringLiteral("ca.pem"));
    const QString key = dir.filePath(QStringLiteral("broker-key.pem")), csr = dir.filePath(QStringLiteral("broker.csr"));
    const QString cert = dir.filePath(QStringLiteral("broker.pem")), ext = dir.filePath(QStringLiteral("broker.ext"));
    const QStringList ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    {
        QFile f(ext);
        if (!f.open(QIODevice::WriteOnly)) return std::nullopt;
        f.write("subjectAltName=DNS:" + dnsName.toUtf8() + "\nbasicConstraints=CA:FALSE\n");
    }
    if (!runOpenssl(QStringList{"req", "-x509"} + ec +
                        QStringList{"-days", "2", "-subj", "/CN=Wrenfold Kafka Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
                                    "-addext", "keyUsage=critical,keyCertSign,cRLSign", "-keyout", caKey, "-out", caCert},
                    error) ||
        !runOpenssl(QStringList{"req"} + ec + QStringList{"-subj", "/CN=" + dnsName, "-keyout", key, "-out", csr}, error) ||
        !runOpenssl({"x509", "-req", "-in", csr, "-CA", caCert, "-CAkey", caKey, "-CAcreateserial", "-days", "2", "-extfile", ext,
                     "-out", cert},
                    error))
        return std::nullopt;
    KafkaTestTls tls;
    tls.ca = QSslCertificate(fileBytes(caCert), QSsl::Pem);
    const QSslCertificate leaf(fileBytes(cert), QSsl::Pem);
    const QSslKey privateKey(fileBytes(key), QSsl::Ec, QSsl::Pem);
    if (tls.ca.isNull() || leaf.isNull() || privateKey.isNull()) {
        if (error) *error = QStringLiteral("the certificates made by openssl cannot be read");
        return std::nullopt;
    }
    tls.server = QSslConfiguration::defaultConfiguration();
    tls.server.setLocalCertificate(leaf);
    tls.server.setPrivateKey(privateKey);
    tls.server.setPeerVerifyMode(QSslSocket::VerifyNone);
    return tls;
}

} // namespace kafkafake
