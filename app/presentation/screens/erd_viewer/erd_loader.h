#pragma once
// The viewer's session life and loading: which session a picked connection uses, the
// databases it lists, and the tables and foreign keys of one database.
//
// Sessions: an open session of the live-session registry is used as it is and never given
// back; otherwise one pool lease per screen, given back when another connection is picked and
// when the loader goes. A session handed in by the caller stays the caller's.
//
// A load reads the table list, then every table's columns one after another, then every
// table's foreign keys in the same order (2N + 1 calls). Relations come only from the foreign
// keys the session reports; nothing is guessed from names and nothing is cached. A failing
// foreign-key read ends the relation step and keeps what was found, without an error.
//
// Overlapping requests: the later connect (or load) wins; an earlier one's answer arriving
// afterwards is dropped, and a lease it took goes straight back to the pool, so every lease
// is given back exactly once.
#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "domain/models/connection_profile.h"
#include "domain/services/db/session_pool.h"
#include "presentation/screens/erd_viewer/erd_model.h"

class ActiveSessionProvider;
class BaseSession;

class ErdLoader : public QObject {
    Q_OBJECT
public:
    // Null registry or pool: the application's (the store and SessionPool::instance()).
    explicit ErdLoader(ActiveSessionProvider *registry = nullptr, SessionPool *pool = nullptr, QObject *parent = nullptr);
    ~ErdLoader() override; // gives the lease back

    // A session the caller owns; no lease is taken for it.
    void useSession(std::shared_ptr<BaseSession> session, const ConnectionProfile &profile);
    // Lists the given session's databases at start; failures are silent.
    QFuture<QStringList> listDatabases();

    QFuture<void> _connectAndLoad(const ConnectionProfile &profile);
    QFuture<void> _loadErd(const QString &database);

    const std::optional<ConnectionProfile> &profile() const { return m_profile; }
    const std::shared_ptr<BaseSession> &session() const { return m_session; }
    const std::optional<QString> &pooledProfileId() const { return m_pooledProfileId; }
    const QStringList &databases() const { return m_databases; }
    const std::optional<QString> &selectedDb() const { return m_selectedDb; }
    bool loading() const { return m_connecting || m_loadingTables; }
    const std::optional<QString> &error() const { return m_error; }
    const QList<_ErdTable> &tables() const { return m_tables; }
    const QList<_ErdRelation> &relations() const { return m_relations; }
    // A drag: the table at the index moves (a new record at the same place).
    void moveTable(int index, QPointF position);

Q_SIGNALS:
    void changed();
    // A load ended with new tables: the view goes back to scale 1 without panning.
    void loaded();
    // A card moved (positions only).
    void moved();

private:
    void giveBackLease();
    SessionPool &pool() const;

    ActiveSessionProvider *m_registry;
    SessionPool *m_pool;
    std::optional<ConnectionProfile> m_profile;
    std::shared_ptr<BaseSession> m_session;
    std::optional<QString> m_pooledProfileId;
    SessionLease m_lease;
    QStringList m_databases;
    std::optional<QString> m_selectedDb;
    bool m_connecting = false;
    bool m_loadingTables = false;
    std::optional<QString> m_error;
    QList<_ErdTable> m_tables;
    QList<_ErdRelation> m_relations;
    quint64 m_connectRequest = 0;
    quint64 m_loadRequest = 0;
};
