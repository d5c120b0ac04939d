#include "domain/services/db/firestore_session.h"

#include <QNetworkAccessManager>
#include <QRegularExpression>

#include "core/utils/async.h"
#include "core/utils/json.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/database_service.h"
#include "domain/services/db/http_call.h"
#include "domain/services/db/session_factory.h"

namespace {
const SessionFactory::Registrar firestoreRegistrar(SessionKind::firestore, [] { return std::make_unique<FirestoreSession>(); });

QString rowsText(const std::exception &e) { return displayMessage(e); }

QNetworkRequest requestFor(const QString &url) {
    // The API key goes into the query as typed.
    return QNetworkRequest(QUrl(url, QUrl::TolerantMode));
}
} // namespace

FirestoreSession::~FirestoreSession() {
    m_alive->store(false);
    if (m_http) m_http->deleteLater();
}

FirestoreSession::Settings FirestoreSession::settings() const {
    QMutexLocker lock(&m_mutex);
    return m_settings;
}

QString FirestoreSession::baseUrl() const {
    const Settings s = settings();
    return DatabaseService::firestoreEndpoint() + QStringLiteral("/v1/projects/") + s.projectId + QStringLiteral("/databases/") +
           s.databaseId + QStringLiteral("/documents");
}

QString FirestoreSession::statusText(int status, const QByteArray &body) {
    QString text = QStringLiteral("Firestore: HTTP %1").arg(status);
    const Json j = Json::parse(body.toStdString(), nullptr, false);
    if (j.is_object() && j.contains("error") && j["error"].is_object()) {
        const QString message = json::str(j["error"], "message");
        if (!message.isEmpty()) text += QStringLiteral(" — ") + message;
    }
    return text;
}

QFuture<void> FirestoreSession::connect(const ConnectionProfile &profile) {
    {
        QMutexLocker lock(&m_mutex);
        m_settings.projectId = profile.host;
        m_settings.apiKey = profile.password;
        m_settings.databaseId = profile.dbName && !profile.dbName->isEmpty() ? *profile.dbName : QStringLiteral("(default)");
        if (m_http) m_http->deleteLater();
        m_http = new QNetworkAccessManager;
    }
    const Settings s = settings();
    if (s.projectId.isEmpty() || s.apiKey.isEmpty()) return async::failed(QStringLiteral("Project ID dan API Key harus diisi"));
    const QString url = baseUrl() + QStringLiteral("?pageSize=1&key=") + s.apiKey;
    return HttpCall::send(m_http, requestFor(url), "GET", std::nullopt, m_timeoutMs.load())
        .then(QtFuture::Launch::Sync, [this, alive = m_alive](const HttpResponse &answer) {
            if (answer.status != 200) throw AppException(QStringLiteral("Firestore: HTTP %1").arg(answer.status));
            if (alive->load()) setState(SessionState::connected);
        });
}

QFuture<void> FirestoreSession::dispose() {
    {
        QMutexLocker lock(&m_mutex);
        if (m_http) m_http->deleteLater();
        m_http = nullptr;
    }
    setState(SessionState::disposed);
    return async::ready();
}

QFuture<QStringList> FirestoreSession::getDatabases() { return async::ready(QStringList{settings().databaseId}); }

QFuture<Rows> FirestoreSession::getTables(const QString &) {
    const Settings s = settings();
    const QString url = baseUrl() + QStringLiteral(":listCollectionIds?key=") + s.apiKey;
    QNetworkRequest request = requestFor(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=utf-8"));
    auto errorRow = [](const QString &text) {
        return Rows{Row{{QString(catalog::TableRow::name), QStringLiteral("Error: ") + text},
                        {QString(catalog::TableRow::rows), QStringLiteral("0")}}};
    };
    QFuture<Rows> listed =
        HttpCall::send(m_http, request, "POST", QByteArrayLiteral("{}"), m_timeoutMs.load())
            .then(QtFuture::Launch::Sync, [errorRow](const HttpResponse &answer) {
                // An error answer (a refused key, a missing permission) is shown as such,
                // never as a project without collections.
                if (answer.status < 200 || answer.status >= 300) return errorRow(statusText(answer.status, answer.body));
                static const QRegularExpression list(QStringLiteral("\"collectionIds\"\\s*:\\s*\\[([\\s\\S]*?)\\]"));
                static const QRegularExpression id(QStringLiteral("\"([^\"]+)\""));
                Rows rows;
                const QString body = QString::fromUtf8(answer.body);
                const auto m = list.match(body);
                if (!m.hasMatch()) return rows;
                auto it = id.globalMatch(m.captured(1));
                while (it.hasNext())
                    rows << Row{{QString(catalog::TableRow::name), it.next().captured(1)},
                                {QString(catalog::TableRow::rows), QString(catalog::TableRow::noCount)}};
                return rows;
            });
    return async::recover(listed, [errorRow](const std::exception &e) { return errorRow(rowsText(e)); });
}

QFuture<Rows> FirestoreSession::getTableSchema(const QString &, const QString &) {
    using C = catalog::ColumnRow;
    return async::ready(Rows{Row{{QString(C::Field), QStringLiteral("(schema-less)")},
                                 {QString(C::Type), QStringLiteral("document")},
                                 {QString(C::Null), QStringLiteral("-")},
                                 {QString(C::Key), QStringLiteral("-")},
                                 {QString(C::Default), QStringLiteral("-")}}});
}

QFuture<Rows> FirestoreSession::getTableIndexes(const QString &, const QString &) { return async::ready(Rows{}); }
QFuture<Rows> FirestoreSession::getForeignKeys(const QString &, const QString &) { return async::ready(Rows{}); }

QFuture<Rows> FirestoreSession::getTableData(const QString &, const QString &collection, int limit, const TableDataOptions &) {
    const Settings s = settings();
    const QString url = baseUrl() + QLatin1Char('/') + collection + QStringLiteral("?pageSize=") + QString::number(limit) +
                        QStringLiteral("&key=") + s.apiKey;
    auto errorRow = [](const QString &text) { return Rows{Row{{QStringLiteral("error"), text}}}; };
    QFuture<Rows> listed =
        HttpCall::send(m_http, requestFor(url), "GET", std::nullopt, m_timeoutMs.load())
            .then(QtFuture::Launch::Sync, [errorRow](const HttpResponse &answer) {
                if (answer.status < 200 || answer.status >= 300) return errorRow(statusText(answer.status, answer.body));
                static const QRegularExpression list(QStringLiteral("\"documents\"\\s*:\\s*\\[([\\s\\S]*)\\]"));
                static const QRegularExpression name(QStringLiteral("\"name\"\\s*:\\s*\"([^\"]*)\""));
                Rows rows;
                const auto m = list.match(QString::fromUtf8(answer.body));
                if (!m.hasMatch()) return rows;
                auto it = name.globalMatch(m.captured(1));
                while (it.hasNext()) {
                    const QString path = it.next().captured(1);
                    rows << Row{{QStringLiteral("_id"), path.section(QLatin1Char('/'), -1)}, {QStringLiteral("_path"), path}};
                }
                return rows;
            });
    return async::recover(listed, [errorRow](const std::exception &e) { return errorRow(rowsText(e)); });
}

QFuture<Rows> FirestoreSession::queryData(const QString &) {
    return async::ready(
        Rows{Row{{QStringLiteral("info"), QStringLiteral("Firestore is document-based. Use Collections tab to browse data.")}}});
}

QFuture<void> FirestoreSession::executeRawSql(const QString &, const std::optional<QString> &) {
    return async::failed(UnsupportedOperation(QStringLiteral("Firestore tidak mendukung SQL")));
}

QFuture<qint64> FirestoreSession::insertRow(const QString &, const QString &, const Row &) {
    return async::failed<qint64>(UnsupportedOperation(QStringLiteral("Firestore insert belum diimplementasi")));
}

QFuture<qint64> FirestoreSession::updateRow(const QString &, const QString &, const Row &, const Row &) {
    return async::failed<qint64>(UnsupportedOperation(QStringLiteral("Firestore update belum diimplementasi")));
}

QFuture<qint64> FirestoreSession::deleteRow(const QString &, const QString &, const Row &) {
    return async::failed<qint64>(UnsupportedOperation(QStringLiteral("Firestore delete belum diimplementasi")));
}

QFuture<void> FirestoreSession::createDatabase(const QString &, const QString &, const QString &) {
    return async::failed(UnsupportedOperation(QStringLiteral("Firestore tidak mendukung operasi ini")));
}

QFuture<void> FirestoreSession::dropDatabase(const QString &) {
    return async::failed(UnsupportedOperation(QStringLiteral("Firestore tidak mendukung operasi ini")));
}
