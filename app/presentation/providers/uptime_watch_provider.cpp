#include "presentation/providers/uptime_watch_provider.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "core/utils/async.h"
#include "domain/services/db/http_call.h"
#include "presentation/providers/deploy_provider.h"
#include "presentation/providers/notify_target_provider.h"

namespace {

class UptimeQtTimer : public UptimeTimer {
public:
    UptimeQtTimer(qint64 intervalMs, std::function<void()> tick) {
        m_timer.setTimerType(Qt::CoarseTimer);
        m_timer.setInterval(std::chrono::milliseconds(intervalMs));
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(tick));
        m_timer.start();
    }

private:
    QTimer m_timer;
};

class UptimeQtTimers : public UptimeTimers {
public:
    std::unique_ptr<UptimeTimer> start(qint64 intervalMs, std::function<void()> tick) override {
        return std::make_unique<UptimeQtTimer>(intervalMs, std::move(tick));
    }
};

} // namespace

std::shared_ptr<UptimeTimers> UptimeTimers::qt() { return std::make_shared<UptimeQtTimers>(); }

UptimeWatchProvider::UptimeWatchProvider(DeployProvider &deploy, NotifyTargetProvider &targets, UptimeWatchOptions options)
    : m_deploy(deploy), m_targets(targets), m_options(std::move(options)), m_notify(m_options.notify),
      m_manager(new QNetworkAccessManager(this)) {
    m_listening = connect(&m_deploy, &Store::changed, this, &UptimeWatchProvider::_syncWatchers);
    _syncWatchers();
}

UptimeWatchProvider::~UptimeWatchProvider() { dispose(); }

std::optional<UptimeState> UptimeWatchProvider::stateFor(const QString &deployTargetId) const {
    const auto it = m_states.constFind(deployTargetId);
    if (it == m_states.constEnd()) return std::nullopt;
    return **it;
}

std::optional<int> UptimeWatchProvider::intervalFor(const QString &deployTargetId) const {
    const auto it = m_intervals.constFind(deployTargetId);
    if (it == m_intervals.constEnd()) return std::nullopt;
    return *it;
}

void UptimeWatchProvider::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    disconnect(m_listening);
    m_timers.clear();
}

void UptimeWatchProvider::_syncWatchers() {
    if (m_disposed) return;
    QSet<QString> watched;
    for (const DeployConfig &c : m_deploy.configs()) {
        if (!c.watchEnabled || c.healthCheckUrl.trimmed().isEmpty()) continue;
        watched.insert(c.id);
        const int interval = c.watchIntervalMin < 1 ? 5 : c.watchIntervalMin;
        if (m_timers.contains(c.id) && m_intervals.value(c.id) == interval) continue;
        m_timers.remove(c.id);
        m_intervals.insert(c.id, interval);
        const QString id = c.id;
        m_timers.insert(id, m_options.timers->start(qint64(interval) * 60 * 1000, [this, id] { _check(id); }));
        _check(id);
    }
    bool removed = false;
    for (const QString &id : m_timers.keys()) {
        if (watched.contains(id)) continue;
        m_timers.remove(id);
        m_intervals.remove(id);
        m_states.remove(id);
        removed = true;
    }
    if (removed) notifyListeners();
}

QFuture<bool> UptimeWatchProvider::probe(const QString &address) {
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty()) return async::ready(false);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    const int limit = m_options.checkLimitMs;
    const QFuture<HttpResponse> sent = HttpCall::send(m_manager, request, "GET", std::nullopt, limit, 0, limit);
    auto promise = async::startedPromise<bool>();
    async::ended(sent).then(this, [promise, sent] {
        bool good = false;
        try {
            const int status = async::take(sent).status;
            good = status >= 200 && status <= 399;
        } catch (...) {}
        promise->addResult(good);
        promise->finish();
    });
    return promise->future();
}

void UptimeWatchProvider::_check(const QString &id) {
    if (m_disposed || m_running.contains(id)) return;
    const std::optional<DeployConfig> target = m_deploy.config(id);
    if (!target) return;
    const QString address = target->healthCheckUrl.trimmed();
    if (address.isEmpty()) return;
    m_running.insert(id);
    std::shared_ptr<UptimeState> &slot = m_states[id];
    if (!slot) slot = std::make_shared<UptimeState>();
    const std::shared_ptr<UptimeState> state = slot;
    auto watch = std::make_shared<QElapsedTimer>();
    watch->start();
    const QString alias = target->alias;
    const QFuture<bool> checked = probe(address);
    async::ended(checked).then(this, [this, id, checked, watch, state, alias, address] {
        const int latency = int(watch->elapsed());
        m_running.remove(id);
        if (m_disposed) return;
        const UptimeStatus before = state->status;
        state->latencyMs = latency;
        std::optional<bool> transition;
        if (QFuture<bool>(checked).result()) {
            state->consecutiveFailures = 0;
            state->status = UptimeStatus::up;
            if (before == UptimeStatus::down) transition = true;
        } else if (++state->consecutiveFailures >= 2) {
            state->status = UptimeStatus::down;
            if (before != UptimeStatus::down) transition = false;
        }
        if (!transition) {
            notifyListeners();
            return;
        }
        _notifyTransition(alias, latency, *transition, address).then(this, [this] {
            if (!m_disposed) notifyListeners();
        });
    });
}

QFuture<void> UptimeWatchProvider::_notifyTransition(const QString &alias, int latencyMs, bool up, const QString &address) {
    const QList<NotifyTarget> targets = m_targets.firingFor(up);
    if (targets.isEmpty()) return async::ready();
    const QString message = NotifyService::buildUptimeMessage(alias, latencyMs, up, address);
    auto promise = async::startedPromise();
    auto next = std::make_shared<std::function<void(qsizetype)>>();
    *next = [this, targets, message, promise, next](qsizetype i) {
        if (i >= targets.size()) {
            promise->finish();
            *next = nullptr; // the chain held itself through this
            return;
        }
        // A failed send is ignored: the next target is tried all the same.
        async::ended(m_notify.send(targets[i], message)).then(this, [next, i] { (*next)(i + 1); });
    };
    (*next)(0);
    return promise->future();
}
