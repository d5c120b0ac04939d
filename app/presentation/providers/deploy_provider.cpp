#include "presentation/providers/deploy_provider.h"

#include <QSet>
#include <algorithm>

#include "core/utils/async.h"
#include "core/utils/log.h"

namespace {

bool deployShownBefore(const DeployConfig &a, const DeployConfig &b) {
    if (a.lastUsedAt && b.lastUsedAt) return *a.lastUsedAt > *b.lastUsedAt;
    if (a.lastUsedAt || b.lastUsedAt) return bool(a.lastUsedAt);
    if (a.sortOrder != b.sortOrder) return a.sortOrder < b.sortOrder;
    return a.alias.toLower() < b.alias.toLower();
}

bool deployRunNewer(const DeployRun &a, const DeployRun &b) { return a.startedAt > b.startedAt; }

} // namespace

DeployProvider::DeployProvider()
    : m_configStore({.key = QString::fromLatin1(kConfigsKey), .storeName = QStringLiteral("DeployProvider")},
                    [](const DeployConfig &c) { return c.toJson(); }, &DeployConfig::fromJson),
      m_runStore({.key = QString::fromLatin1(kRunsKey), .storeName = QStringLiteral("DeployProvider")},
                 [](const DeployRun &r) { return r.toJson(); }, &DeployRun::fromJson) {
    load();
}

DeployProvider::~DeployProvider() = default;

QFuture<void> DeployProvider::load() {
    if (m_loadStarted) return m_gate.whenOpen();
    m_loadStarted = true;
    auto loaded = [this] {
        if (--m_loadsLeft > 0) return;
        notifyListeners();
        m_gate.open();
    };
    m_configStore.load().then(this, [this, loaded](const StoredListLoad<DeployConfig> &r) {
        m_configs = r.items;
        if (r.state == StoredListState::Unreadable) wfLog("DeployProvider") << "targets unreadable, kept under" << r.backupKey;
        loaded();
    });
    m_runStore.load().then(this, [this, loaded](const StoredListLoad<DeployRun> &r) {
        m_runs = r.items;
        if (r.state == StoredListState::Unreadable) wfLog("DeployProvider") << "runs unreadable, kept under" << r.backupKey;
        loaded();
    });
    return m_gate.whenOpen();
}

QList<DeployConfig> DeployProvider::configs() const {
    if (!isLoaded()) return {};
    QList<DeployConfig> list = m_configs;
    std::stable_sort(list.begin(), list.end(), deployShownBefore);
    return list;
}

std::optional<DeployConfig> DeployProvider::config(const QString &id) const {
    for (const DeployConfig &c : m_configs)
        if (c.id == id) return c;
    return std::nullopt;
}

QList<DeployRun> DeployProvider::runsFor(const QString &configId) const {
    if (!isLoaded()) return {};
    QList<DeployRun> list;
    for (const DeployRun &r : m_runs)
        if (r.configId == configId) list << r;
    std::stable_sort(list.begin(), list.end(), deployRunNewer);
    return list;
}

QFuture<void> DeployProvider::notifyAfter(QFuture<void> saved) {
    auto promise = async::startedPromise();
    async::ended(saved).then(this, [this, saved, promise] {
        try {
            QFuture<void>(saved).waitForFinished(); // rethrows a failed write
            notifyListeners();
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return promise->future();
}

QFuture<void> DeployProvider::_saveConfigs() { return m_configStore.save(m_configs); }
QFuture<void> DeployProvider::_saveRuns() { return m_runStore.save(m_runs); }

QFuture<void> DeployProvider::add(DeployConfig config) {
    return m_gate.run<void>(this, [this, config] {
        m_configs << config;
        return notifyAfter(_saveConfigs());
    });
}

QFuture<void> DeployProvider::update(DeployConfig config) {
    return m_gate.run<void>(this, [this, config] {
        auto it = std::find_if(m_configs.begin(), m_configs.end(), [&](const DeployConfig &c) { return c.id == config.id; });
        if (it == m_configs.end()) return async::ready();
        *it = config;
        return notifyAfter(_saveConfigs());
    });
}

QFuture<void> DeployProvider::remove(const QString &id) {
    return m_gate.run<void>(this, [this, id] {
        m_configs.removeIf([&](const DeployConfig &c) { return c.id == id; });
        m_runs.removeIf([&](const DeployRun &r) { return r.configId == id; });
        const QFuture<void> configsSaved = _saveConfigs();
        auto promise = async::startedPromise();
        async::ended(configsSaved).then(this, [this, configsSaved, promise] {
            try {
                QFuture<void>(configsSaved).waitForFinished();
            } catch (...) {
                promise->setException(std::current_exception());
                promise->finish();
                return;
            }
            notifyAfter(_saveRuns()).then(this, [promise](QFuture<void> done) { async::settle(*promise, done); });
        });
        return promise->future();
    });
}

QFuture<void> DeployProvider::markUsed(const QString &id) {
    return m_gate.run<void>(this, [this, id] {
        auto it = std::find_if(m_configs.begin(), m_configs.end(), [&](const DeployConfig &c) { return c.id == id; });
        if (it == m_configs.end()) return async::ready();
        ++it->usageCount;
        it->lastUsedAt = QDateTime::currentDateTime();
        return notifyAfter(_saveConfigs());
    });
}

void DeployProvider::_trim(const QString &configId) {
    QList<DeployRun> mine;
    for (const DeployRun &r : m_runs)
        if (r.configId == configId) mine << r;
    if (mine.size() <= kRunsPerTarget) return;
    std::stable_sort(mine.begin(), mine.end(), deployRunNewer);
    QSet<QString> dropped;
    for (qsizetype i = kRunsPerTarget; i < mine.size(); ++i) dropped.insert(mine[i].id);
    m_runs.removeIf([&](const DeployRun &r) { return dropped.contains(r.id); });
}

QFuture<void> DeployProvider::addRun(DeployRun run) {
    return m_gate.run<void>(this, [this, run] {
        m_runs << run;
        _trim(run.configId);
        return notifyAfter(_saveRuns());
    });
}

QFuture<void> DeployProvider::updateRun(DeployRun run) {
    return m_gate.run<void>(this, [this, run] {
        auto it = std::find_if(m_runs.begin(), m_runs.end(), [&](const DeployRun &r) { return r.id == run.id; });
        if (it == m_runs.end()) return async::ready();
        *it = run;
        return notifyAfter(_saveRuns());
    });
}
