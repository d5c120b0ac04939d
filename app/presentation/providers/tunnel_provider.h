#pragma once
// The saved reverse tunnels ("tunnels_v1", one JSON text per tunnel, in list order) and the
// live ReverseTunnel of each one shown or started. Running tunnels belong here, not to the
// session registry: they outlive the tunnel screen, are not listed when the window asks to
// close, and end with the application.
//
// Loading (started by the constructor) is all or nothing: one element that does not decode
// leaves the list empty for the run, logs "TunnelProvider: data rusak — " + the error, and
// the stored list is kept under "tunnels_v1_unreadable_backup" before any save (StoredList).
// Listeners are notified once loading ends, in every case.
//
// add, update and remove change the list at once, stop and dispose the old live tunnel first,
// then save and notify after the write; a failed write reaches the caller and notifies no one.
#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>

#include "core/utils/store.h"
#include "domain/models/tunnel_config.h"
#include "domain/services/security/stored_list.h"
#include "domain/services/tunnels/reverse_tunnel_service.h"

class TunnelProvider : public Store {
    Q_OBJECT
public:
    static constexpr const char *kStoreKey = "tunnels_v1";

    TunnelProvider();
    ~TunnelProvider() override;

    // Started by the constructor; each call gives a fresh future that finishes once loaded.
    QFuture<void> load();
    bool isLoaded() const { return m_gate.isOpen(); }

    QList<TunnelConfig> configs() const { return m_configs; }
    // The live tunnel of the configuration's id, made on first ask; the same object until
    // that id is updated or removed.
    ReverseTunnel *tunnelFor(const TunnelConfig &config);
    // The live tunnel if there is one, without making it (the list's dots).
    ReverseTunnel *existingTunnel(const QString &id) const { return m_live.value(id, nullptr); }
    int activeCount() const;
    // The smallest port from 9000 up that no saved tunnel uses as its remote port.
    int suggestRemotePort() const;

    QFuture<void> add(TunnelConfig config);
    // Nothing at all (no save, no notification) for an unknown id.
    QFuture<void> update(TunnelConfig config);
    // Saves and notifies also when no configuration had that id.
    QFuture<void> remove(const QString &id);
    // Every live tunnel's clean-up is started (no stop, no notification); the map is cleared.
    void dispose();

    QFuture<void> whenSaved() { return m_store.whenIdle(); }
    // The login step given to every live tunnel made from now on (tests shorten limits).
    void setConnect(ReverseTunnel::Connect connect) { m_connect = std::move(connect); }

private:
    QFuture<void> _save();
    // Stops and disposes the live tunnel of id, if any; then runs next.
    QFuture<void> retire(const QString &id);
    QFuture<void> saveAndNotify();

    QList<TunnelConfig> m_configs;
    QHash<QString, ReverseTunnel *> m_live;
    ReverseTunnel::Connect m_connect;
    QString m_decodeError;
    bool m_loadStarted = false;
    LoadGate m_gate;
    StoredList<TunnelConfig> m_store;
};
