#include "presentation/providers/query_history_provider.h"

#include <QSet>
#include <QUuid>
#include <algorithm>

#include "core/utils/async.h"
#include "core/utils/restore_scope.h"

QueryHistoryProvider::QueryHistoryProvider()
    : m_store(
          {.key = QStringLiteral("query_history"),
           .storeName = QStringLiteral("QueryHistoryProvider"),
           .format = StoredListFormat::TextPerItem,
           .keepGoodElements = true},
          [](const QueryHistory &h) { return h.toJson(); }, &QueryHistory::fromJson) {
    load();
}

QueryHistoryProvider::~QueryHistoryProvider() = default;

QFuture<void> QueryHistoryProvider::load() {
    if (m_loadStarted) return m_gate.whenOpen();
    m_loadStarted = true;
    m_store.load().then(this, [this](const StoredListLoad<QueryHistory> &loaded) {
        m_history = loaded.items; // as stored: loading neither sorts nor cuts
        m_loaded = true;
        notifyListeners();
        m_gate.open();
    });
    return m_gate.whenOpen();
}

QFuture<void> QueryHistoryProvider::saveThenNotify() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_store.save(m_history).then(this, [this, promise](QFuture<void> done) {
        notifyListeners();
        try {
            done.waitForFinished();
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return promise->future();
}

void QueryHistoryProvider::sortAndCut() {
    std::stable_sort(m_history.begin(), m_history.end(),
                     [](const auto &a, const auto &b) { return a.executedAtMicros() > b.executedAtMicros(); });
    if (m_history.size() > kLimit) m_history.erase(m_history.begin() + kLimit, m_history.end());
}

QFuture<void> QueryHistoryProvider::add(const QString &query, const QString &schema, bool success, int durationMs,
                                        std::optional<QString> errorMsg, int rowsAffected) {
    return m_gate.run<void>(this, [=, this] {
        if (!m_history.isEmpty() && m_history.first().query == query) return async::ready();
        m_history.prepend(QueryHistory(QUuid::createUuid().toString(QUuid::WithoutBraces), query, schema, success, errorMsg,
                                       rowsAffected, durationMs, QDateTime::currentDateTime()));
        if (m_history.size() > kLimit) m_history.erase(m_history.begin() + kLimit, m_history.end());
        return saveThenNotify();
    });
}

QFuture<void> QueryHistoryProvider::replaceAll(QList<QueryHistory> entries) {
    return m_gate.run<void>(this, [this, entries] {
        m_history = entries;
        sortAndCut();
        return saveThenNotify();
    });
}

QFuture<void> QueryHistoryProvider::restoreAll(const QList<QueryHistory> &entries) {
    return m_gate.run<void>(this, [this, entries] {
        QSet<QString> ids;
        for (const auto &h : m_history) ids.insert(h.id);
        for (const auto &h : entries) {
            if (ids.contains(h.id)) continue;
            ids.insert(h.id);
            m_history << h;
        }
        sortAndCut();
        return saveThenNotify();
    });
}

QFuture<void> QueryHistoryProvider::clearAll() {
    const bool byUser = !RestoreScope::instance().active();
    return m_gate.run<void>(this, [this, byUser] {
        QStringList ids;
        for (const QueryHistory &h : m_history) ids << h.id;
        m_history.clear();
        if (!ids.isEmpty() && byUser && !RestoreScope::instance().active()) Q_EMIT removedByUser(ids);
        return saveThenNotify();
    });
}
