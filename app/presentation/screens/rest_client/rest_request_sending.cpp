#include "presentation/screens/rest_client/rest_request_sending.h"

#include <QDateTime>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/models/request_history_entry.h"
#include "domain/services/api_workspace/request_history_storage.h"
#include "domain/services/rest_client/rest_exchange.h"
#include "presentation/screens/rest_client/rest_client_state.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"

RestRequestSending::RestRequestSending(RestClientState &state, RestReplace replace, QObject *parent)
    : QObject(parent), m_state(state), m_replace(std::move(replace)) {
    connect(&m_state, &RestClientState::tabReleased, this, &RestRequestSending::drop);
}

RestRequestSending::~RestRequestSending() = default;

QString RestRequestSending::failureText(const QString &clientText) {
    return QStringLiteral("Request Failed:\n") + clientText;
}

QFuture<void> RestRequestSending::sendRequest() {
    TabSnapshot &tab = m_state.activeTab();
    const QString tabId = tab.id;
    if (isRunning(tabId)) return async::ready();
    const QString urlText = m_state.urlCtrl().text();
    const auto step = RestRequestBuilder::parseUrl(urlText, m_replace);
    if (step.empty) return async::ready();
    if (step.error) {
        tab.errorMsg = *step.error;
        m_state.notify();
        return async::ready();
    }

    const RestSendInput input = m_state.sendInputOfActive();
    const HistoryDraft draft{tab.method, urlText.trimmed(), m_state.rebuildHeadersText(), m_state.bodyCtrl().text().trimmed()};
    tab.isLoading = true;
    tab.errorMsg.clear();
    tab.response.reset();
    m_state.notify();

    PreparedRequest plan;
    try {
        plan = RestRequestBuilder::prepare(input, step.url, m_replace);
    } catch (const AppException &e) {
        RestOutcome failed;
        failed.error = displayMessage(e);
        return applyOutcome(tabId, failed, draft);
    }

    auto *exchange = new RestExchange(std::move(plan), RestExchange::inactivityLimitMs(), this);
    m_running[tabId] = exchange;
    const QFuture<RestOutcome> outcome = exchange->start();
    auto done = async::startedPromise<void>();
    const QPointer<RestExchange> guard(exchange);
    async::ended(outcome).then(this, [this, tabId, guard, outcome, draft, done] {
        const auto it = m_running.find(tabId);
        if (it != m_running.end() && it->second == guard) m_running.erase(it);
        if (guard) guard->deleteLater();
        if (outcome.isCanceled() || outcome.resultCount() == 0) {
            done->finish();
            return;
        }
        applyOutcome(tabId, outcome.result(), draft).then([done] { done->finish(); });
    });
    return done->future();
}

QFuture<void> RestRequestSending::applyOutcome(const QString &tabId, const RestOutcome &outcome, const HistoryDraft &draft) {
    TabSnapshot *tab = m_state.tabById(tabId);
    if (!tab) return async::ready();
    tab->responseTimeUs = outcome.elapsedUs;
    tab->isLoading = false;
    if (!outcome.response) {
        tab->errorMsg = failureText(outcome.error);
        m_state.notify();
        return async::ready();
    }
    tab->response = outcome.response;
    m_state.tabController = 1;
    m_state.notify();

    RequestHistoryEntry entry;
    entry.id = QString::number(QDateTime::currentMSecsSinceEpoch());
    entry.method = draft.method;
    entry.url = draft.url;
    entry.headers = draft.headers;
    entry.body = draft.body;
    entry.statusCode = outcome.response->statusCode;
    entry.responseBody = outcome.response->bodyText;
    entry.responseTimeMs = int(outcome.elapsedUs / 1000);
    entry.timestamp = ApiTime::now();
    entry.boundResponse(outcome.response->size());
    // A history that cannot be written is not reported.
    return async::ended(RequestHistoryStorage::add(std::move(entry)));
}

void RestRequestSending::drop(const QString &tabId) {
    const auto it = m_running.find(tabId);
    if (it == m_running.end()) return;
    QPointer<RestExchange> exchange = it->second;
    m_running.erase(it);
    delete exchange.data();
}

void RestRequestSending::cancel(const QString &tabId) {
    if (!isRunning(tabId)) return;
    drop(tabId);
    if (TabSnapshot *tab = m_state.tabById(tabId)) {
        tab->isLoading = false;
        tab->errorMsg = failureText(QStringLiteral("Cancelled"));
        m_state.notify();
    }
}
