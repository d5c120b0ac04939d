#pragma once
// The application-wide registry of live sessions: database sessions by profile id, SSH
// terminal tabs by profile id, the SFTP clients of open panels, vibe sessions, and the recent
// SSH profiles. It owns (disposes) the terminal tabs and vibe sessions; SFTP clients belong to
// their panels.
// Registered sessions outlive their screens until the user closes them, the window closes or
// the pool closes them (idle time after the last lease went back): the entry goes with them.
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/store.h"
#include "domain/models/active_db_session.h"
#include "domain/models/connection_profile.h"
#include "domain/models/ssh_profile.h"
#include "domain/services/ssh/ssh_terminal_session.h"
#include "domain/services/vibe_session/vibe_runtime_session.h"

class SessionPool;
class SshClient;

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

    // SSH terminal tabs. Tab numbers come from one counter for the whole run.
    using SshSessionFactory = std::function<std::shared_ptr<SshTerminalSession>(int index, const ConnectionProfile &)>;
    // Appends a new tab (notifies), awaits its connect, calls `changed` and notifies again; the
    // session comes back connected or with its error set, and stays listed either way.
    QFuture<std::shared_ptr<SshTerminalSession>> createSshTab(const ConnectionProfile &profile,
                                                              std::function<void()> changed = {});
    // A tab whose shell ended or whose attempt failed stays listed (its screen shows the end
    // and Reconnect) but is no longer live: it leaves activeSshProfileIds and sshSessionCount,
    // and a running shell's end or a reconnect notifies.
    void addSshSession(const QString &profileId, std::shared_ptr<SshTerminalSession> tab);
    // The profiles with a live tab (connecting or connected).
    QStringList activeSshProfileIds() const;
    std::optional<QList<std::shared_ptr<SshTerminalSession>>> getSshTabs(const QString &profileId) const;
    bool hasSshSession(const QString &profileId) const;
    QList<std::shared_ptr<SshTerminalSession>> allSshSessions() const;
    // Disposes and removes the profile's first tab of that number.
    void closeSshTab(const QString &profileId, int tabNumber);
    // Moves a tab to the target tab's place: after it when moving right, before it when left.
    void reorderSshTab(const QString &profileId, int movedTab, int targetTab);
    void removeSshSession(const QString &profileId);
    int nextTabNumber() const { return m_tabCounter; }
    // Makes the sessions createSshTab opens (tests bring their own login limits).
    void setSshSessionFactory(SshSessionFactory factory) { m_sshFactory = std::move(factory); }

    // SFTP clients, one entry per open panel: the file manager owns and closes its client;
    // the registry only lists it. Both panels may show one profile.
    void addSftpSession(const ConnectionProfile &profile, std::shared_ptr<SshClient> client);
    // Forgets the panel of that profile with that client.
    void removeSftpSession(const QString &profileId, const std::shared_ptr<SshClient> &client);
    // Forgets every panel of the profile (a home card's close).
    void removeSftpSession(const QString &profileId);
    QStringList activeSftpProfileIds() const;

    // Vibe sessions, at most one per vibe profile id. A state change inside a session never
    // makes the registry notify.
    // The session kept under the profile's id unless it is disposed; else a new one (in the
    // disposed one's place), notified, its connect started without waiting. Never fails.
    std::shared_ptr<VibeRuntimeSession> ensureVibeSession(const VibeProfileRef &profile, const SshProfile &host);
    // The kept session, possibly disposed already; null when there is none.
    std::shared_ptr<VibeRuntimeSession> getVibeSession(const QString &profileId) const;
    using VibeSessionFactory = std::function<std::shared_ptr<VibeRuntimeSession>(const VibeProfileRef &, const SshProfile &)>;
    // Makes the sessions ensureVibeSession opens (tests bring their own clock and known hosts).
    void setVibeSessionFactory(VibeSessionFactory factory) { m_vibeFactory = std::move(factory); }
    QStringList activeVibeProfileIds() const;
    void addVibeSession(std::shared_ptr<VibeRuntimeSession> session);
    QList<std::shared_ptr<VibeRuntimeSession>> vibeSessions() const;
    // Takes the session out, waits for its disposal when there was one, then notifies (also
    // when there was none).
    QFuture<void> removeVibeSession(const QString &profileId);

    QList<ConnectionProfile> recentSsh() const { return m_recentSsh; }
    void addRecentSsh(const ConnectionProfile &profile);

    int databaseSessionCount() const { return int(m_db.size()); }
    // The live tabs.
    int sshSessionCount() const;
    int sftpSessionCount() const { return int(m_sftp.size()); }
    int vibeSessionCount() const { return int(m_vibe.size()); }

    // Closes every pooled database session, then each registered database session, terminal
    // tab and vibe session; forgets the SFTP clients; notifies once at the end.
    QFuture<void> disposeAll();

private:
    SessionPool *m_pool;
    QList<ActiveDbSession> m_db;
    QList<QPair<QString, QList<std::shared_ptr<SshTerminalSession>>>> m_ssh;
    struct SftpEntry {
        QString profileId;
        std::shared_ptr<SshClient> client;
    };
    QList<SftpEntry> m_sftp;
    int m_tabCounter = 0;
    SshSessionFactory m_sshFactory;
    QList<std::shared_ptr<VibeRuntimeSession>> m_vibe;
    VibeSessionFactory m_vibeFactory;
    QList<ConnectionProfile> m_recentSsh;
};
