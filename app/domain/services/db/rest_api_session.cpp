#include "domain/services/db/rest_api_session.h"

#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QStringDecoder>

#include "domain/models/connection_profile.h"
#include "domain/services/db/http_call.h"
#include "domain/services/db/session_factory.h"

namespace {
const SessionFactory::Registrar restApiRegistrar(SessionKind::restApi, [] { return std::make_unique<RestApiSession>(); });

constexpr int kProbeTimeoutMs = 10000;
constexpr int kBodyCut = 2000;
constexpr int kValueCut = 120;

const RestApiSession::Headers &jsonHeaders() {
    static const RestApiSession::Headers h{{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    return h;
}

void setHeader(RestApiSession::Headers &headers, const QByteArray &name, const QByteArray &value) {
    for (auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            h = {name, value};
            return;
        }
    headers.append({name, value});
}

QString jsonText(const Json &v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

// The decoded JSON value, kept as a structure.
QVariant jsonVariant(const Json &v) {
    switch (v.type()) {
    case Json::value_t::null: return QVariant();
    case Json::value_t::boolean: return v.get<bool>();
    case Json::value_t::number_integer: return qint64(v.get<int64_t>());
    case Json::value_t::number_unsigned: return quint64(v.get<uint64_t>());
    case Json::value_t::number_float: return v.get<double>();
    case Json::value_t::string: return QString::fromStdString(v.get<std::string>());
    case Json::value_t::array: {
        QVariantList list;
        for (const Json &e : v) list << jsonVariant(e);
        return list;
    }
    case Json::value_t::object: {
        QVariantMap map;
        for (auto it = v.begin(); it != v.end(); ++it) map.insert(QString::fromStdString(it.key()), jsonVariant(it.value()));
        return map;
    }
    default: return QString::fromStdString(v.dump());
    }
}

Rows arrayRows(const Json &array, const QString &status) {
    Rows rows;
    for (const Json &e : array) {
        Row row{{QStringLiteral("_status"), status}};
        if (e.is_object()) {
            for (auto it = e.begin(); it != e.end(); ++it) row.set(QString::fromStdString(it.key()), jsonVariant(it.value()));
        } else {
            row.set(QStringLiteral("value"), jsonText(e));
        }
        rows << row;
    }
    return rows;
}

QString formatMessage() {
    return QStringLiteral("Format salah. Gunakan:\n  GET /endpoint\n  POST /endpoint\n  {\"key\": \"value\"}");
}
} // namespace

RestApiSession::~RestApiSession() {
    if (m_http) m_http->deleteLater();
}

QNetworkAccessManager *RestApiSession::http() {
    QMutexLocker lock(&m_mutex);
    if (!m_http) m_http = new QNetworkAccessManager;
    return m_http;
}

QString RestApiSession::baseUrl() const {
    QMutexLocker lock(&m_mutex);
    return m_baseUrl;
}

RestApiSession::Headers RestApiSession::headers() const {
    QMutexLocker lock(&m_mutex);
    return m_headers;
}

RestApiSession::Headers RestApiSession::headersFor(const ConnectionProfile &profile) {
    Headers headers = jsonHeaders();
    const QString type = profile.restAuthType.value_or(QStringLiteral("None"));
    const QString token = profile.restAuthToken.value_or(QString());
    if (!token.isEmpty()) {
        if (type == QLatin1String("Bearer"))
            setHeader(headers, "Authorization", "Bearer " + token.toUtf8());
        else if (type == QLatin1String("ApiKey"))
            setHeader(headers, "X-Api-Key", token.toUtf8());
        else if (type == QLatin1String("Basic"))
            setHeader(headers, "Authorization", "Basic " + token.toUtf8().toBase64());
    }
    const QString custom = profile.restCustomHeaders.value_or(QString());
    if (!custom.trimmed().isEmpty()) {
        const Json j = Json::parse(custom.toStdString(), nullptr, false);
        if (j.is_object())
            for (auto it = j.begin(); it != j.end(); ++it)
                setHeader(headers, QByteArray::fromStdString(it.key()), jsonText(it.value()).toUtf8());
    }
    return headers;
}

bool RestApiSession::sameOrigin(const QUrl &url, const QUrl &base) { return HttpCall::sameOrigin(url, base); }

QString RestApiSession::flattenValue(const Json &value) {
    if (value.is_null()) return QStringLiteral("null");
    if (value.is_object() || value.is_array()) {
        const QString text = QString::fromStdString(value.dump());
        return text.size() > kValueCut ? text.left(kValueCut) + QStringLiteral("...") : text;
    }
    return jsonText(value);
}

Rows RestApiSession::shapeAnswer(int status, const QByteArray &contentType, const QString &body) {
    const QString code = QString::number(status);
    const Json j = Json::parse(body.toStdString(), nullptr, false);
    if (j.is_discarded()) {
        return {
            Row{{QStringLiteral("status"), code},
                {QStringLiteral("content_type"), contentType.isEmpty() ? QStringLiteral("-") : QString::fromUtf8(contentType)},
                {QStringLiteral("body"), body.size() > kBodyCut ? body.left(kBodyCut) + QStringLiteral("...") : body}}};
    }
    if (j.is_array()) return arrayRows(j, code);
    if (j.is_object()) {
        for (const char *member : {"data", "items", "results", "records", "list", "rows"}) {
            auto it = j.find(member);
            if (it != j.end() && it->is_array()) return arrayRows(*it, code);
        }
        Row row{{QStringLiteral("_status"), code}};
        for (auto it = j.begin(); it != j.end(); ++it) row.set(QString::fromStdString(it.key()), flattenValue(it.value()));
        return {row};
    }
    return {Row{{QStringLiteral("_status"), code}, {QStringLiteral("response"), body}}};
}

QFuture<void> RestApiSession::connect(const ConnectionProfile &profile) {
    QString base = profile.restBaseUrl.value_or(QString());
    while (!base.isEmpty() && base.back().isSpace()) base.chop(1);
    if (base.endsWith(QLatin1Char('/'))) base.chop(1);
    const Headers headers = headersFor(profile);
    {
        QMutexLocker lock(&m_mutex);
        m_baseUrl = base;
        m_headers = headers;
    }
    setState(SessionState::connected);
    if (base.isEmpty()) return async::ready();
    QNetworkRequest request{QUrl(base)};
    for (const auto &h : headers) request.setRawHeader(h.first, h.second);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // A probe whose answer does not matter: connect never fails.
    return HttpCall::send(http(), request, "GET", std::nullopt, qMin(kProbeTimeoutMs, m_timeoutMs.load()))
        .then(QtFuture::Launch::Sync, [](const HttpResponse &) {})
        .onFailed([] {});
}

QFuture<void> RestApiSession::dispose() {
    {
        QMutexLocker lock(&m_mutex);
        if (m_http) m_http->deleteLater();
        m_http = nullptr;
    }
    setState(SessionState::disposed);
    return async::ready();
}

QFuture<QStringList> RestApiSession::getDatabases() { return async::ready(QStringList{"GET", "POST", "PUT", "PATCH", "DELETE"}); }

QFuture<Rows> RestApiSession::getTables(const QString &) {
    Rows rows;
    for (const char *path : {"/", "/health", "/status", "/ping", "/api", "/v1"})
        rows << Row{{QString(catalog::TableRow::name), QString::fromLatin1(path)}};
    return async::ready(rows);
}

QFuture<Rows> RestApiSession::getViews(const QString &) { return async::ready(Rows{}); }
QFuture<Rows> RestApiSession::getTableSchema(const QString &, const QString &) { return async::ready(Rows{}); }
QFuture<Rows> RestApiSession::getTableIndexes(const QString &, const QString &) { return async::ready(Rows{}); }
QFuture<Rows> RestApiSession::getForeignKeys(const QString &, const QString &) { return async::ready(Rows{}); }
QFuture<QString> RestApiSession::getTableComment(const QString &, const QString &) { return async::ready(QString()); }

QFuture<Rows> RestApiSession::getTableData(const QString &, const QString &table, int limit, const TableDataOptions &options) {
    return queryData(QStringLiteral("GET %1?limit=%2&offset=%3").arg(table).arg(limit).arg(options.offset));
}

QFuture<Rows> RestApiSession::queryData(const QString &text) {
    const QStringList lines = text.trimmed().split(QLatin1Char('\n'));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QStringList parts = lines.value(0).trimmed().split(spaces, Qt::SkipEmptyParts);
    if (parts.size() < 2) return async::failed<Rows>(formatMessage());
    const QString method = parts.first().toUpper();
    const QString target = parts.mid(1).join(QLatin1Char(' '));
    const QString base = baseUrl();
    const bool absolute = target.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                          target.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    if (!absolute && base.isEmpty())
        return async::failed<Rows>(QStringLiteral("Base URL belum dikonfigurasi. Edit koneksi REST API terlebih dahulu."));
    const QString address = absolute ? target : base + target;

    std::optional<QByteArray> body;
    if (lines.size() > 1) {
        QStringList rest;
        for (const QString &line : lines.mid(1))
            if (!line.trimmed().isEmpty()) rest << line;
        const QString joined = rest.join(QLatin1Char('\n')).trimmed();
        if (!joined.isEmpty()) body = joined.toUtf8();
    }
    static const QStringList methods{"GET", "POST", "PUT", "PATCH", "DELETE"};
    if (!methods.contains(method)) return async::failed<Rows>(QStringLiteral("Method tidak didukung: ") + method);

    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty()) return async::failed<Rows>(QStringLiteral("URL tidak valid: ") + address);
    // Credentials belong to the base URL's origin; a request elsewhere gets only the JSON pair.
    const bool trusted = sameOrigin(url, QUrl(base));
    QNetworkRequest request(url);
    for (const auto &h : trusted ? headers() : jsonHeaders()) request.setRawHeader(h.first, h.second);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         trusted ? QNetworkRequest::SameOriginRedirectPolicy : QNetworkRequest::NoLessSafeRedirectPolicy);
    return HttpCall::send(http(), request, method.toLatin1(), body, m_timeoutMs.load())
        .then(QtFuture::Launch::Sync, [](const HttpResponse &answer) {
            QStringDecoder decoder(QStringDecoder::Utf8);
            const QString text = decoder(answer.body);
            if (decoder.hasError()) throw AppException(QStringLiteral("Jawaban server bukan teks UTF-8 yang valid"));
            return shapeAnswer(answer.status, answer.contentType, text);
        });
}

QFuture<void> RestApiSession::executeRawSql(const QString &sql, const std::optional<QString> &) {
    return queryData(sql).then(QtFuture::Launch::Sync, [](const Rows &) {});
}

QFuture<qint64> RestApiSession::insertRow(const QString &, const QString &, const Row &) {
    return async::failed<qint64>(UnsupportedOperation(QStringLiteral("Gunakan query manual: POST /endpoint {\"data\": ...}")));
}

QFuture<qint64> RestApiSession::updateRow(const QString &, const QString &, const Row &, const Row &) {
    return async::failed<qint64>(UnsupportedOperation(QStringLiteral("Gunakan query manual: PUT /endpoint {\"data\": ...}")));
}

QFuture<qint64> RestApiSession::deleteRow(const QString &, const QString &, const Row &) {
    return async::failed<qint64>(UnsupportedOperation(QStringLiteral("Gunakan query manual: DELETE /endpoint/id")));
}

QFuture<void> RestApiSession::createDatabase(const QString &, const QString &, const QString &) {
    return async::failed(UnsupportedOperation(QStringLiteral("REST API tidak mendukung operasi database")));
}

QFuture<void> RestApiSession::dropDatabase(const QString &) {
    return async::failed(UnsupportedOperation(QStringLiteral("REST API tidak mendukung operasi database")));
}
