#include "presentation/screens/graphql_client/graphql_client_state.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>
#include <QtDebug>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/json_strict.h"
#include "domain/services/rest_client/rest_exchange.h"
#include "domain/services/rest_client/rest_request_builder.h"
#include "platform/preferences.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"

namespace {

const QString kEndpointsKey = QStringLiteral("graphql_endpoints_v1");
const QString kSchemasKey = QStringLiteral("graphql_schemas_v1");
const QString kContentType = QStringLiteral("Content-Type");
const QString kJsonType = QStringLiteral("application/json");

QString textOr(const Json &j, const char *key, const QString &def) {
    return json::strict::optionalText(j, key).value_or(def);
}

// Numbers are any JSON number, cut to an integer.
int wholeNumber(const Json &j, const char *key) {
    const Json *v = json::strict::find(j, key);
    if (!v) return 0;
    if (!v->is_number()) json::strict::typeError(key, "a number");
    return v->is_number_float() ? int(v->get<double>()) : int(v->get<qint64>());
}

QString localIso(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

QList<QPair<QString, QString>> pairsOf(const QList<GqlHeaderRow> &rows) {
    QList<QPair<QString, QString>> out;
    for (const auto &r : rows) out.append({r.key, r.value});
    return out;
}

QString escapeQuote(QString text) { return text.replace(QLatin1Char('\''), QStringLiteral("'\\''")); }

} // namespace

const QString GraphqlClientState::kStartQuery = QStringLiteral("query {\n  # Write your GraphQL query here\n}");
const QString GraphqlClientState::kStartVariables = QStringLiteral("{\n  \n}");

Json GqlHistoryItem::toJson() const {
    return Json{{"url", url}, {"query", query}, {"vars", vars}, {"response", response},
                {"status", status}, {"ms", ms}, {"time", localIso(time)}};
}

GqlHistoryItem GqlHistoryItem::fromJson(const Json &j) {
    if (!j.is_object()) throw AppException(QStringLiteral("history item is not an object"));
    GqlHistoryItem h;
    h.url = textOr(j, "url", QString());
    h.query = textOr(j, "query", QString());
    h.vars = textOr(j, "vars", QStringLiteral("{}"));
    h.response = textOr(j, "response", QString());
    h.status = wholeNumber(j, "status");
    h.ms = wholeNumber(j, "ms");
    const auto time = json::strict::optionalText(j, "time");
    h.time = time ? QDateTime::fromString(*time, Qt::ISODateWithMs) : QDateTime();
    if (!h.time.isValid()) h.time = QDateTime::currentDateTime();
    return h;
}

Json GqlSavedQuery::toJson() const {
    Json pairs = Json::array();
    for (const auto &[k, v] : headers) pairs.push_back(Json{{"k", k}, {"v", v}});
    return Json{{"name", name}, {"url", url}, {"query", query}, {"vars", vars}, {"headers", pairs}};
}

GqlSavedQuery GqlSavedQuery::fromJson(const Json &j) {
    if (!j.is_object()) throw AppException(QStringLiteral("saved query is not an object"));
    GqlSavedQuery s;
    s.name = textOr(j, "name", QStringLiteral("Untitled"));
    s.url = textOr(j, "url", QString());
    s.query = textOr(j, "query", QString());
    s.vars = textOr(j, "vars", QStringLiteral("{}"));
    if (const Json *pairs = json::strict::find(j, "headers")) {
        if (!pairs->is_array()) json::strict::typeError("headers", "an array");
        for (const Json &p : *pairs) {
            if (!p.is_object()) json::strict::typeError("headers", "an array of objects");
            s.headers.append({textOr(p, "k", QString()), textOr(p, "v", QString())});
        }
    }
    return s;
}

GraphqlClientState::GraphqlClientState(QObject *parent)
    : QObject(parent), m_query(new CodeTextController(kStartQuery, this)),
      m_variables(new CodeTextController(kStartVariables, this)),
      m_historyList({.key = QStringLiteral("graphql_history_v1"), .storeName = QStringLiteral("GraphqlClient"), .keepGoodElements = true},
                    &GqlHistoryItem::toJson, &GqlHistoryItem::fromJson),
      m_savedList({.key = QStringLiteral("graphql_saved_v1"), .storeName = QStringLiteral("GraphqlClient"), .protect = true,
                   .keepGoodElements = true},
                  &GqlSavedQuery::toJson, &GqlSavedQuery::fromJson),
      m_lastList({.key = QStringLiteral("graphql_last_v1"), .storeName = QStringLiteral("GraphqlClient"), .protect = true,
                  .format = StoredListFormat::ObjectText},
                 [](const Json &j) { return j; },
                 [](const Json &j) {
                     if (!j.is_object()) throw AppException(QStringLiteral("last request is not an object"));
                     return j;
                 }) {
    connect(m_query, &CodeTextController::changed, this, &GraphqlClientState::_recomputeOperations);
    connect(m_variables, &CodeTextController::changed, this, &GraphqlClientState::_validateVars);
    _recomputeOperations();
    m_written = {m_query->text(), m_variables->text(), {}};
    m_loaded = _loadPersisted();
}

GraphqlClientState::~GraphqlClientState() = default;

// ---------------------------------------------------------------------------------------------
// Start-up load

QFuture<void> GraphqlClientState::_loadPersisted() {
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    auto historyLoad = std::make_shared<StoredListLoad<GqlHistoryItem>>();
    auto savedLoad = std::make_shared<StoredListLoad<GqlSavedQuery>>();
    QPointer<GraphqlClientState> self(this);
    // Each entry is read on its own; one that cannot be read loads nothing and stops no other.
    auto apply = [self, done, historyLoad, savedLoad](const StoredListLoad<Json> &last) {
        if (!self) return;
        GraphqlClientState &s = *self;
        s.history = historyLoad->items.mid(0, kHistoryLimit);
        s.saved = savedLoad->items;
        if (const auto list = Preferences::instance().getStringList(kEndpointsKey)) s.endpoints = *list;
        if (last.state == StoredListState::Loaded && !last.items.isEmpty()) {
            try {
                const Json &j = last.items.first();
                s.endpointText = textOr(j, "url", QString());
                const QString query = textOr(j, "query", QString());
                if (!query.isEmpty()) s.m_query->setText(query);
                if (const auto vars = json::strict::optionalText(j, "vars")) s.m_variables->setText(*vars);
                s.selectedOperation = json::strict::optionalText(j, "operationName");
                if (const Json *rows = json::strict::find(j, "headers"); rows && rows->is_array())
                    for (const Json &r : *rows)
                        if (r.is_object()) s.headerRows.append({textOr(r, "k", QString()), textOr(r, "v", QString())});
            } catch (const AppException &e) {
                qDebug().noquote() << QStringLiteral("GraphqlClient: last request not read — ") + displayMessage(e);
            }
        }
        if (s.headerRows.isEmpty()) s.headerRows.append({kContentType, kJsonType});
        s.m_storeReady = true;
        s._loadCachedSchema(s.endpointText.trimmed());
        s.noteWritten();
        emit s.headerRowsReset();
        emit s.changed();
        done->finish();
    };
    m_historyList.load().then(this, [this, historyLoad, savedLoad, apply](const StoredListLoad<GqlHistoryItem> &h) {
        *historyLoad = h;
        m_savedList.load().then(this, [this, savedLoad, apply](const StoredListLoad<GqlSavedQuery> &s) {
            *savedLoad = s;
            m_lastList.load().then(this, apply);
        });
    });
    return done->future();
}

// ---------------------------------------------------------------------------------------------
// Headers and persistence

void GraphqlClientState::_addHeader(const QString &name, const QString &value, bool persist) {
    headerRows.append({name, value});
    emit headerRowsReset();
    emit changed();
    if (persist) (void)_persistLast();
}

void GraphqlClientState::removeHeader(int index) {
    if (index < 0 || index >= headerRows.size()) return;
    headerRows.removeAt(index);
    emit headerRowsReset();
    emit changed();
    (void)_persistLast();
}

Json GraphqlClientState::lastRequest() const {
    Json rows = Json::array();
    for (const auto &r : headerRows) rows.push_back(Json{{"k", r.key}, {"v", r.value}});
    return Json{{"url", endpointText.trimmed()},
                {"query", m_query->text()},
                {"vars", m_variables->text()},
                {"operationName", selectedOperation},
                {"headers", rows}};
}

void GraphqlClientState::noteWritten() { m_written = {m_query->text(), m_variables->text(), pairsOf(headerRows)}; }

bool GraphqlClientState::hasUnsavedWork() const {
    return m_storeReady && (m_written.query != m_query->text() || m_written.vars != m_variables->text() ||
                            m_written.headers != pairsOf(headerRows));
}

void GraphqlClientState::writeFailed(const QString &key, const std::exception_ptr &error) {
    const QString message = displayMessage(error);
    qDebug().noquote() << QStringLiteral("GraphqlClient: %1 not written — ").arg(key) + message;
    emit snack(message);
}

namespace {

// The returned future ends with the save; `written` or `failed` runs first.
template <typename W, typename F> QFuture<void> settleSave(QObject *context, QFuture<void> save, W written, F failed) {
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    async::ended(save).then(context, [save, done, written, failed]() mutable {
        try {
            if (save.isCanceled()) throw AppException(QStringLiteral("the write was cancelled"));
            save.waitForFinished();
            written();
        } catch (...) {
            failed(std::current_exception());
            done->setException(std::current_exception());
        }
        done->finish();
    });
    return done->future();
}

} // namespace

QFuture<void> GraphqlClientState::_persistLast() {
    if (!m_storeReady) return async::ready();
    const Written snapshot{m_query->text(), m_variables->text(), pairsOf(headerRows)};
    QPointer<GraphqlClientState> self(this);
    return settleSave(
        this, m_lastList.save({lastRequest()}),
        [self, snapshot] {
            if (!self) return;
            self->m_written = snapshot;
            emit self->changed();
        },
        [self](std::exception_ptr e) {
            if (self) self->writeFailed(QStringLiteral("graphql_last_v1"), e);
        });
}

QFuture<void> GraphqlClientState::_persistHistory() {
    if (!m_storeReady) return async::ready();
    QPointer<GraphqlClientState> self(this);
    return settleSave(this, m_historyList.save(history), [] {}, [self](std::exception_ptr e) {
        if (self) self->writeFailed(QStringLiteral("graphql_history_v1"), e);
    });
}

QFuture<void> GraphqlClientState::_persistSaved() { return persistSaved({}); }

QFuture<void> GraphqlClientState::persistSaved(const QString &successSnack) {
    if (!m_storeReady) return async::ready();
    QPointer<GraphqlClientState> self(this);
    return settleSave(
        this, m_savedList.save(saved),
        [self, successSnack] {
            if (self && !successSnack.isEmpty()) emit self->snack(successSnack);
        },
        [self](std::exception_ptr e) {
            if (self) self->writeFailed(QStringLiteral("graphql_saved_v1"), e);
        });
}

void GraphqlClientState::_persistEndpoints() {
    if (!m_storeReady) return;
    if (!Preferences::instance().setStringList(kEndpointsKey, endpoints))
        qDebug().noquote() << QStringLiteral("GraphqlClient: graphql_endpoints_v1 not written");
}

// ---------------------------------------------------------------------------------------------
// Query, variables, request

namespace {

// The query with its comments and string contents blanked: the starting text's comment
// "# Write your GraphQL query here" must not name an operation "here", which a server refuses.
QString gqlCodeOnly(const QString &text) {
    QString out = text;
    bool inString = false, inBlock = false;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar ch = out[i];
        if (inBlock) {
            if (QStringView(out).sliced(i).startsWith(QLatin1String("\"\"\""))) {
                inBlock = false;
                i += 2;
            } else if (ch != u'\n') {
                out[i] = u' ';
            }
        } else if (inString) {
            if (ch == u'\\' && i + 1 < out.size()) {
                out[i] = out[i + 1] = u' ';
                ++i;
            } else if (ch == u'"' || ch == u'\n') {
                inString = false;
            } else {
                out[i] = u' ';
            }
        } else if (ch == u'#') {
            while (i < out.size() && out[i] != u'\n') out[i++] = u' ';
        } else if (QStringView(out).sliced(i).startsWith(QLatin1String("\"\"\""))) {
            inBlock = true;
            i += 2;
        } else if (ch == u'"') {
            inString = true;
        }
    }
    return out;
}

} // namespace

void GraphqlClientState::_recomputeOperations() {
    static const QRegularExpression pattern(QStringLiteral("\\b(query|mutation|subscription)\\s+([A-Za-z_][A-Za-z0-9_]*)"));
    QStringList names;
    auto it = pattern.globalMatch(gqlCodeOnly(m_query->text()));
    while (it.hasNext()) {
        const QString name = it.next().captured(2);
        if (!names.contains(name)) names << name;
    }
    const bool same = names.size() == operations.size() &&
                      std::all_of(names.begin(), names.end(), [this](const QString &n) { return operations.contains(n); });
    if (same) return;
    operations = names;
    if (selectedOperation && !operations.contains(*selectedOperation)) selectedOperation.reset();
    if (!selectedOperation && operations.size() == 1) selectedOperation = operations.first();
    emit changed();
}

void GraphqlClientState::_validateVars() {
    const QString text = m_variables->text().trimmed();
    std::optional<QString> problem;
    if (!text.isEmpty() && text != QLatin1String("{}")) problem = graphql::parseProblem(text);
    if (problem == variablesError) return;
    variablesError = problem;
    emit changed();
}

QList<QPair<QString, QString>> GraphqlClientState::_builtHeaders() const {
    QList<QPair<QString, QString>> out;
    for (const auto &row : headerRows) {
        const QString name = row.key.trimmed();
        if (name.isEmpty()) continue;
        const auto at = std::find_if(out.begin(), out.end(), [&name](const auto &p) { return p.first == name; });
        if (at != out.end())
            at->second = row.value;
        else
            out.append({name, row.value});
    }
    return out;
}

QList<QPair<QString, QString>> GraphqlClientState::sentHeaders() const {
    QList<QPair<QString, QString>> out{{kContentType, kJsonType}};
    for (const auto &[name, value] : _builtHeaders()) {
        if (name == kContentType)
            out.first().second = value;
        else
            out.append({name, value});
    }
    return out;
}

QString GraphqlClientState::_buildBody() const {
    const QString text = m_variables->text().trimmed();
    Json vars = Json::object();
    if (!text.isEmpty())
        if (auto decoded = graphql::tryDecode(text)) vars = std::move(*decoded);
    Json body{{"query", m_query->text()}, {"variables", vars}};
    if (selectedOperation && !selectedOperation->isEmpty()) body["operationName"] = *selectedOperation;
    return QString::fromStdString(body.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void GraphqlClientState::_rememberEndpoint(const QString &url) {
    if (url.isEmpty() || !url.startsWith(QLatin1String("http"))) return;
    endpoints.removeAll(url);
    endpoints.prepend(url);
    while (endpoints.size() > kEndpointLimit) endpoints.removeLast();
    _persistEndpoints();
}

QFuture<GraphqlClientState::Post> GraphqlClientState::post(const QString &body) {
    auto done = std::make_shared<QPromise<Post>>();
    done->start();
    auto settle = [done](Post p) {
        if (done->future().isFinished()) return;
        done->addResult(std::move(p));
        done->finish();
    };
    PreparedRequest plan;
    plan.url = QUrl(endpointText.trimmed(), QUrl::StrictMode);
    if (!plan.url.isValid()) {
        settle({std::nullopt, QStringLiteral("Invalid URL: ") + plan.url.errorString()});
        return done->future();
    }
    plan.method = "POST";
    try {
        for (const auto &[name, value] : sentHeaders()) {
            RestRequestBuilder::refuseLineBreaks(name, value);
            plan.headers.append({name, value});
        }
    } catch (const AppException &e) {
        settle({std::nullopt, displayMessage(e)});
        return done->future();
    }
    plan.body = PreparedRequest::Body::text;
    plan.text = body.toUtf8();
    // The timer below ends the whole exchange; the transport's own silence limit is a backstop.
    QPointer<RestExchange> exchange = new RestExchange(std::move(plan), exchangeLimitMs + 5000, this);
    auto *limit = new QTimer(exchange);
    limit->setSingleShot(true);
    limit->setTimerType(Qt::PreciseTimer);
    const int ms = exchangeLimitMs;
    connect(limit, &QTimer::timeout, this, [exchange, settle, ms] {
        settle({std::nullopt, QStringLiteral("The request timed out after %1 s").arg(ms / 1000.0)});
        if (exchange) exchange->deleteLater();
    });
    limit->start(ms);
    exchange->start().then(this, [exchange, settle](const RestOutcome &outcome) {
        if (exchange) exchange->deleteLater();
        if (!outcome.response) return settle({std::nullopt, outcome.error});
        const RestResponse &r = *outcome.response;
        QByteArray bytes = r.bodyBytes;
        if (r.bodyFile) {
            r.bodyFile->seek(0);
            bytes = r.bodyFile->readAll();
        }
        Answer a{r.statusCode, r.headers, graphql::decodeBody(bytes, r.header(QStringLiteral("content-type")).value_or(QString()))};
        settle({std::move(a), QString()});
    });
    return done->future();
}

QFuture<void> GraphqlClientState::_send() {
    if (sending) return async::ready();
    const QString endpoint = endpointText.trimmed();
    if (endpoint.isEmpty() || !endpoint.startsWith(QLatin1String("http"))) {
        errorText = QStringLiteral("Enter a valid endpoint URL (http/https).");
        emit changed();
        return async::ready();
    }
    sending = true;
    responseValue.reset();
    responseText.reset();
    errorText.reset();
    status.reset();
    errors.clear();
    emit changed();
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QPointer<GraphqlClientState> self(this);
    const QString query = m_query->text(), vars = m_variables->text();
    post(_buildBody()).then(this, [this, clock, done, endpoint, query, vars](const Post &p) {
        elapsedMs = clock->elapsed();
        if (!p.answer) {
            errorText = p.error;
        } else {
            const Answer &a = *p.answer;
            const auto decoded = _tryDecode(a.body);
            QString text = a.body;
            errors.clear();
            if (decoded) {
                text = QString::fromStdString(decoded->dump(2, ' ', false, Json::error_handler_t::replace));
                if (decoded->is_object())
                    if (const auto e = decoded->find("errors"); e != decoded->end() && e->is_array())
                        for (const Json &entry : *e) errors << entry;
            }
            status = a.status;
            responseValue = decoded ? *decoded : Json(a.body.toStdString());
            responseText = text;
            responseHeaders = a.headers;
            size = a.body.toUtf8().size();
            _rememberEndpoint(endpoint);
            history.prepend({endpoint, query, vars, text.left(kHistoryResponseChars), a.status, int(elapsedMs), QDateTime::currentDateTime()});
            while (history.size() > kHistoryLimit) history.removeLast();
            (void)_persistHistory();
            (void)_persistLast();
        }
        sending = false;
        emit changed();
        done->finish();
    });
    return done->future();
}

// ---------------------------------------------------------------------------------------------
// Introspection and the schema cache

QFuture<void> GraphqlClientState::_runIntrospection() {
    const QString endpoint = endpointText.trimmed();
    if (endpoint.isEmpty() || !endpoint.startsWith(QLatin1String("http"))) {
        errorText = QStringLiteral("Enter a valid endpoint URL first.");
        emit changed();
        return async::ready();
    }
    introspecting = true;
    emit changed();
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    const Json request{{"query", graphql::introspectionQuery()}};
    post(QString::fromStdString(request.dump())).then(this, [this, done, endpoint](const Post &p) {
        if (!p.answer) {
            emit snack(QStringLiteral("Introspection error: ") + p.error);
        } else {
            const auto decoded = _tryDecode(p.answer->body);
            auto parsed = decoded ? GqlSchema::tryParse(*decoded) : std::nullopt;
            if (!parsed) {
                emit snack(QStringLiteral("Introspection failed: unexpected schema response."));
            } else {
                schema = std::move(parsed);
                emit changed();
                (void)_cacheSchema(endpoint, p.answer->body);
                _rememberEndpoint(endpoint);
                emit openDocs();
            }
        }
        introspecting = false;
        emit changed();
        done->finish();
    });
    return done->future();
}

Json &GraphqlClientState::schemaCache() {
    if (!m_schemaCache) {
        const auto stored = Preferences::instance().getString(kSchemasKey);
        auto decoded = stored ? json::parse(*stored) : std::nullopt;
        m_schemaCache = decoded && decoded->is_object() ? std::move(*decoded) : Json::object();
    }
    return *m_schemaCache;
}

QFuture<void> GraphqlClientState::_cacheSchema(const QString &endpoint, const QString &body) {
    if (!m_storeReady) return async::ready();
    Json &cache = schemaCache();
    cache[endpoint.toStdString()] = body.toStdString();
    if (!Preferences::instance().setString(kSchemasKey, QString::fromStdString(cache.dump(-1, ' ', false, Json::error_handler_t::replace))))
        qDebug().noquote() << QStringLiteral("GraphqlClient: graphql_schemas_v1 not written");
    return async::ready();
}

void GraphqlClientState::_loadCachedSchema(const QString &endpoint) {
    if (!m_storeReady || endpoint.isEmpty()) return;
    const Json &cache = schemaCache();
    const auto it = cache.find(endpoint.toStdString());
    if (it == cache.end() || !it->is_string()) return;
    const auto decoded = graphql::tryDecode(QString::fromStdString(it->get_ref<const std::string &>()));
    if (!decoded) return;
    if (auto parsed = GqlSchema::tryParse(*decoded)) schema = std::move(parsed);
}

// ---------------------------------------------------------------------------------------------
// Tools

QString GraphqlClientState::prettify(const QString &text) {
    QString spread = text;
    spread.replace(QLatin1Char('{'), QStringLiteral("\n{\n")).replace(QLatin1Char('}'), QStringLiteral("\n}\n"));
    QString out;
    int level = 0;
    for (const QString &raw : spread.split(QLatin1Char('\n'))) {
        const QString piece = raw.trimmed();
        if (piece.isEmpty()) continue;
        if (piece == QLatin1String("}")) level = std::clamp(level - 1, 0, 999);
        out += QString(level * 2, QLatin1Char(' ')) + piece + QLatin1Char('\n');
        if (piece == QLatin1String("{")) ++level;
    }
    while (!out.isEmpty() && out.back().isSpace()) out.chop(1);
    return out;
}

void GraphqlClientState::_prettifyQuery() {
    m_query->setText(prettify(m_query->text()));
    emit changed();
}

QString GraphqlClientState::_buildCurl() const {
    QString out = QStringLiteral("curl '") + escapeQuote(endpointText.trimmed()) + QStringLiteral("' \\\n  -X POST");
    for (const auto &[name, value] : sentHeaders())
        out += QStringLiteral(" \\\n  -H '") + escapeQuote(name) + QStringLiteral(": ") + escapeQuote(value) + QLatin1Char('\'');
    out += QStringLiteral(" \\\n  --data-raw '") + escapeQuote(_buildBody()) + QLatin1Char('\'');
    return out;
}

void GraphqlClientState::_setBearer(const QString &token) {
    for (auto &row : headerRows) {
        if (row.key.trimmed().toLower() == QLatin1String("authorization")) {
            row.value = QStringLiteral("Bearer ") + token;
            emit headerRowsReset();
            emit changed();
            (void)_persistLast();
            return;
        }
    }
    _addHeader(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
}

void GraphqlClientState::clearResponse() {
    responseValue.reset();
    responseText.reset();
    errorText.reset();
    status.reset();
    errors.clear();
    emit changed();
}

void GraphqlClientState::applyHistory(const GqlHistoryItem &item) {
    endpointText = item.url;
    m_query->setText(item.query);
    m_variables->setText(item.vars);
    responseText = item.response;
    const auto decoded = graphql::tryDecode(item.response);
    responseValue = decoded ? *decoded : Json(item.response.toStdString());
    status = item.status;
    elapsedMs = item.ms;
    errors.clear();
    _loadCachedSchema(item.url);
    emit changed();
}

QFuture<void> GraphqlClientState::clearHistory() {
    history.clear();
    emit changed();
    return _persistHistory();
}

void GraphqlClientState::_applySaved(const GqlSavedQuery &q) {
    endpointText = q.url;
    m_query->setText(q.query);
    m_variables->setText(q.vars);
    headerRows.clear();
    for (const auto &[k, v] : q.headers) headerRows.append({k, v});
    if (q.headers.isEmpty()) headerRows.append({kContentType, kJsonType});
    _loadCachedSchema(q.url);
    emit headerRowsReset();
    emit changed();
    (void)_persistLast();
}

QFuture<void> GraphqlClientState::saveQuery(const QString &name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return async::ready();
    saved.prepend({trimmed, endpointText.trimmed(), m_query->text(), m_variables->text(), pairsOf(headerRows)});
    emit changed();
    return persistSaved(QStringLiteral("Query saved"));
}

QFuture<void> GraphqlClientState::deleteSaved(int index) {
    if (index < 0 || index >= saved.size()) return async::ready();
    saved.removeAt(index);
    emit changed();
    return _persistSaved();
}
