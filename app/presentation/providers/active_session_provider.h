#pragma once
// The application-wide registry of live sessions: database sessions by profile id, SSH
// terminal tabs and SFTP clients by profile id, vibe sessions, and the recent SSH profiles.
// Registered sessions outlive their screens until the user closes them, the window closes or
// the pool closes them (idle time after the last lease went back): the entry goes with them.
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "core/utils/store.h"
#include "domain/models/active_db_session.h"
#include "domain/models/connection_profile.h"

class SessionPool;

// One terminal tab as the registry sees it; the SSH terminal implements it.
class SshTerminalSession {
public:
    virtual ~SshTerminalSession() = default;
    virtual ConnectionProfile profile() const = 0;
    virtual bool isConnected() const = 0;
    virtual QFuture<void> dispose() = 0;
};

// One running remote coding session as the registry sees it.
class VibeRuntimeSession {
public:
    virtual ~VibeRuntimeSession() = default;
    virtual QString profileId() const = 0;
    virtual QFuture<void> dispose() = 0;
};

class ActiveSessionProvider : public Store {
    Q_OBJECT
public:
    static constexpr int kRecentSshLimit = 5;

    // pool defaults to SessionPool::instance().
    explicit ActiveSessionProvider(SessionPool *pool = nullptr);

    // The pool whose sessions the registry lists and closes.
    SessionPool &pool() const;

    // Database sessions, in registration order.
    QList<ActiveDbSession> sessions() const { return m_db; }
    // Replaces an entry of the same profile id (its session is not disposed) and appends.
    void addSession(const ConnectionProfile &profile, std::shared_ptr<BaseSession> session);
    std::optional<ActiveDbSession> getByProfileId(const QString &profileId) const;
    // Drops the pool's sessions of the id, disposes the registered one (errors ignored),
    // removes the entry and notifies; nothing when the id has none.
    QFuture<void> removeSession(const QString &profileId);
    void updateSchema(const QString &profileId, const QString &schema);

    // SSH terminal tabs.
    void addSshSession(const QString &profileId, std::shared_ptr<SshTerminalSession> tab);
    QStringList activeSshProfileIds() const;
    std::optional<QList<std::shared_ptr<SshTerminalSession>>> getSshTabs(const QString &profileId) const;
    bool hasSshSession(const QString &profileId) const;
    QList<std::shared_ptr<SshTerminalSession>> allSshSessions() const;
    void removeSshSession(const QString &profileId);

    // SFTP clients: the file manager owns and closes its client; the registry only counts it.
    void addSftpSession(const QString &profileId);
    QStringList activeSftpProfileIds() const { return m_sftp; }
    void removeSftpSession(const QString &profileId);

    // Vibe sessions.
    void addVibeSession(std::shared_ptr<VibeRuntimeSession> session);
    QList<std::shared_ptr<VibeRuntimeSession>> vibeSessions() const;
    QFuture<void> removeVibeSession(const QString &profileId);

    QList<ConnectionProfile> recentSsh() const { return m_recentSsh; }
    void addRecentSsh(const ConnectionProfile &profile);

    int databaseSessionCount() const { return int(m_db.size()); }
    int sshSessionCount() const { return int(allSshSessions().size()); }
    int sftpSessionCount() const { return int(m_sftp.size()); }
    int vibeSessionCount() const { return int(m_vibe.size()); }

    // Closes every pooled database session, then each registered database session, terminal
    // tab and vibe session; forgets the SFTP clients; notifies once at the end.
    QFuture<void> disposeAll();

private:
    SessionPool *m_pool;
    QList<ActiveDbSession> m_db;
    QList<QPair<QString, QList<std::shared_ptr<SshTerminalSession>>>> m_ssh;
    QStringList m_sftp;
    QList<std::shared_ptr<VibeRuntimeSession>> m_vibe;
    QList<ConnectionProfile> m_recentSsh;
};
