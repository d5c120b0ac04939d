#include "domain/services/streaming/kafka_rest/kafka_rest_client.h"

#include <QBuffer>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "domain/services/streaming/kafka_native/kafka_wire.h"

KafkaRestClient::KafkaRestClient(QObject *parent) : QObject(parent) {
    m_nam.setCookieJar(nullptr);
    m_nam.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QNetworkReply *KafkaRestClient::start(const QByteArray &method, const QUrl &url, const Headers &headers, const QByteArray &body) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(m_limits.idleMs);
    for (const auto &[name, value] : headers) request.setRawHeader(name, value);
    if (m_peer) {
        // Qt keeps a Host header the request sets.
        const bool defaultPort = m_peer->port == (url.scheme() == QLatin1String("https") ? 443 : 80);
        QString host = m_peer->host.contains(QLatin1Char(':')) ? QLatin1Char('[') + m_peer->host + QLatin1Char(']') : m_peer->host;
        if (!defaultPort) host += QLatin1Char(':') + QString::number(m_peer->port);
        request.setRawHeader("Host", host.toUtf8());
        request.setPeerVerifyName(m_peer->host);
    }
    if (url.scheme() == QLatin1String("https")) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_extraCas);
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        request.setSslConfiguration(tls);
    }
    QNetworkReply *reply = nullptr;
    if (method == "GET")
        reply = m_nam.get(request);
    else if (method == "POST")
        reply = m_nam.post(request, body);
    else if (method == "DELETE")
        reply = m_nam.deleteResource(request);
    else
        reply = m_nam.sendCustomRequest(request, method, body);

    // The transfer time-out counts from the start: the connect and the handshake get a limit of their own.
    auto *connectTimer = new QTimer(reply);
    connectTimer->setSingleShot(true);
    QObject::connect(connectTimer, &QTimer::timeout, reply, [reply] {
        reply->setProperty("wfConnectTimedOut", true);
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::requestSent, connectTimer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, connectTimer, &QTimer::stop);
    connectTimer->start(m_limits.connectMs);
    return reply;
}

QFuture<KafkaRestReply> KafkaRestClient::send(const QByteArray &method, const QUrl &url, const Headers &headers,
                                              const QByteArray &body) {
    QNetworkReply *reply = start(method, url, headers, body);
    auto promise = async::startedPromise<KafkaRestReply>();
    QObject::connect(reply, &QNetworkReply::finished, this, [reply, promise] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (reply->property("wfCancelled").toBool()) {
            promise->setException(KafkaException(tr_("stream_rest_cancelled")));
        } else if (reply->property("wfConnectTimedOut").toBool()) {
            promise->setException(KafkaException(tr_("stream_rest_connect_timeout")));
        } else if (!status.isValid() || reply->error() == QNetworkReply::OperationCanceledError) {
            // No answer, or the transfer stood still past its limit (Qt ends it as cancelled).
            const bool stalled = reply->error() == QNetworkReply::OperationCanceledError;
            promise->setException(KafkaException(stalled ? tr_("stream_rest_idle_timeout") : reply->errorString()));
        } else {
            promise->addResult(KafkaRestReply{status.toInt(), reply->readAll()});
        }
        promise->finish();
    });
    return promise->future();
}

void KafkaRestClient::abortAll() {
    for (QNetworkReply *reply : m_nam.findChildren<QNetworkReply *>()) {
        if (reply->isFinished()) continue;
        reply->setProperty("wfCancelled", true);
        reply->abort();
    }
}
