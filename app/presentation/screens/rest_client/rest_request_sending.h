#pragma once
// Sending the active tab's request (the Send button) and routing its outcome.
//
// The sending tab is the tab active at Send; its inputs are read then, and its outcome
// (response or error, time, loading flag) is written to it by id, whatever tab is active when
// the answer comes. An empty URL does nothing; a URL the parser rejects puts the
// rest_invalid_url text into the tab and sends nothing. A failure of the client ends as
// "Request Failed:" + line break + its text. Every response (any status) is written to the
// request history: the URL as typed, the header rows as one JSON object, the trimmed raw text.
//
// A tab that is closed while its request runs (tabReleased) has its exchange deleted: the
// outcome is dropped, no tab receives it and no history entry is written. cancel() stops the
// active tab's request and says so in the tab. Everything ends with this object (the screen).
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <map>

#include "domain/services/rest_client/rest_request_builder.h"

class RestClientState;
class RestExchange;
struct RestOutcome;

class RestRequestSending : public QObject {
    Q_OBJECT
public:
    RestRequestSending(RestClientState &state, RestReplace replace, QObject *parent = nullptr);
    ~RestRequestSending() override;

    // Finishes when the outcome is in the tab and its history entry written (or at once when
    // nothing was sent).
    QFuture<void> sendRequest();
    // Stops the request of a tab, if it runs.
    void cancel(const QString &tabId);
    bool isRunning(const QString &tabId) const { return m_running.count(tabId) > 0; }

    static QString failureText(const QString &clientText);

private:
    // What the history entry keeps of the request, taken at Send.
    struct HistoryDraft {
        QString method;
        QString url;
        QString headers;
        QString body;
    };
    void drop(const QString &tabId);
    QFuture<void> applyOutcome(const QString &tabId, const RestOutcome &outcome, const HistoryDraft &draft);

    RestClientState &m_state;
    RestReplace m_replace;
    std::map<QString, QPointer<RestExchange>> m_running;
};
