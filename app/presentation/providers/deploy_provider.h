#pragma once
// The deploy targets and the runs of all targets, each in insertion order, saved as one JSON
// array text each under "deploy_configs_v1" and "deploy_runs_v1".
//
// Loading (started by the constructor) reads both keys independently; a value that cannot be
// read loads as an empty list and is kept under key + "_unreadable_backup" before any save can
// replace it (StoredList). Listeners are told once loading has ended. Until then the lists read
// empty and changes wait for it.
//
// Every change is made in memory at once, then saved, then notified: readers see it before the
// notification. A failed write fails the change's future and notifies nobody. update, updateRun
// and markUsed with an id that is not stored change, save and notify nothing.
#include <QFuture>
#include <QList>
#include <QString>

#include "core/utils/store.h"
#include "domain/models/deploy_config.h"
#include "domain/services/security/stored_list.h"

class DeployProvider : public Store {
    Q_OBJECT
public:
    static constexpr const char *kConfigsKey = "deploy_configs_v1";
    static constexpr const char *kRunsKey = "deploy_runs_v1";
    static constexpr int kRunsPerTarget = 20;

    DeployProvider();
    ~DeployProvider() override;

    // Each call gives a fresh future that finishes once both lists are loaded.
    QFuture<void> load();
    bool isLoaded() const { return m_gate.isOpen(); }

    // Used targets first (latest use first), then by sortOrder and alias in lower case.
    QList<DeployConfig> configs() const;
    std::optional<DeployConfig> config(const QString &id) const;
    // That target's runs, newest startedAt first.
    QList<DeployRun> runsFor(const QString &configId) const;

    QFuture<void> add(DeployConfig config);
    QFuture<void> update(DeployConfig config);
    // The target and its runs: saves the targets, then the runs, then notifies.
    QFuture<void> remove(const QString &id);
    // One more use, now (local time).
    QFuture<void> markUsed(const QString &id);
    // Appends, then keeps that target's kRunsPerTarget newest runs.
    QFuture<void> addRun(DeployRun run);
    QFuture<void> updateRun(DeployRun run);

private:
    QFuture<void> _saveConfigs();
    QFuture<void> _saveRuns();
    QFuture<void> notifyAfter(QFuture<void> saved);
    void _trim(const QString &configId);

    QList<DeployConfig> m_configs;
    QList<DeployRun> m_runs;
    bool m_loadStarted = false;
    int m_loadsLeft = 2;
    LoadGate m_gate;
    StoredList<DeployConfig> m_configStore;
    StoredList<DeployRun> m_runStore;
};
