#pragma once
// Stores of subsystems that are not built yet. Each is the least the start-up sequence and
// the close road need; the issue that builds a subsystem replaces its store with the real
// one in a file of its own.
#include <QFuture>
#include <functional>

#include "core/utils/async.h"
#include "core/utils/store.h"

#define WF_PLACEHOLDER_STORE(Name, loadName)                                                             \
    class Name : public Store {                                                                          \
    public:                                                                                              \
        QFuture<void> loadName() { return async::ready(); }                                              \
    };

// Placeholder: connection profiles store (database connection layer).
WF_PLACEHOLDER_STORE(ConnectionProvider, load)
// Placeholder: saved query bookmarks (database connection layer).
WF_PLACEHOLDER_STORE(BookmarkProvider, load)
// Placeholder: executed-query log (database connection layer).
WF_PLACEHOLDER_STORE(QueryHistoryProvider, load)
// Placeholder: hidden navigation entries (view-preference stores).
WF_PLACEHOLDER_STORE(MenuVisibilityProvider, load)
// Placeholder: bottom-bar tools (view-preference stores).
WF_PLACEHOLDER_STORE(BottomNavProvider, load)
// Placeholder: kanban tasks.
WF_PLACEHOLDER_STORE(TasksProvider, load)
// Placeholder: SSH profiles and groups.
WF_PLACEHOLDER_STORE(SshProfileProvider, load)
// Placeholder: project boards.
WF_PLACEHOLDER_STORE(ProjectProvider, load)
// Placeholder: SQL and SSH snippets.
WF_PLACEHOLDER_STORE(SnippetProvider, load)
// Placeholder: API collections and environments.
WF_PLACEHOLDER_STORE(ApiWorkspaceProvider, load)
// Placeholder: pomodoro timer.
WF_PLACEHOLDER_STORE(PomodoroProvider, load)
// Placeholder: saved remote commands.
WF_PLACEHOLDER_STORE(QuickCommandProvider, init)
// Placeholder: AI provider settings and chats.
WF_PLACEHOLDER_STORE(AiAssistantProvider, init)
// Placeholder: VNC profiles and sessions.
WF_PLACEHOLDER_STORE(RemoteDesktopProvider, init)
// Placeholder: remote AI coding sessions.
WF_PLACEHOLDER_STORE(VibeSessionProvider, load)
// Placeholder: mail accounts.
WF_PLACEHOLDER_STORE(EmailAccountProvider, load)
// Placeholder: deploy targets and runs.
WF_PLACEHOLDER_STORE(DeployProvider, load)
// Placeholder: git hosting accounts.
WF_PLACEHOLDER_STORE(GitAccountProvider, load)
// Placeholder: S3 profiles.
WF_PLACEHOLDER_STORE(S3ProfileProvider, load)
// Placeholder: reverse tunnels.
WF_PLACEHOLDER_STORE(TunnelProvider, load)
// Placeholder: notification targets.
WF_PLACEHOLDER_STORE(NotifyTargetProvider, load)

// Placeholder: notes store; only the flush the close road waits for.
class NotesProvider : public Store {
    Q_OBJECT
public:
    QFuture<void> load() { return async::ready(); }
    QFuture<void> flush() { ++m_flushes; return async::ready(); }
    int flushCount() const { return m_flushes; }

private:
    int m_flushes = 0;
};

// Placeholder: registry of live sessions; counts and disposeAll for the close road.
class ActiveSessionProvider : public Store {
    Q_OBJECT
public:
    int databaseSessionCount() const { return m_db; }
    int sshSessionCount() const { return m_ssh; }
    int sftpSessionCount() const { return m_sftp; }
    int vibeSessionCount() const { return m_vibe; }
    // Test and placeholder hook until the real registry exists.
    void setCounts(int db, int ssh, int sftp, int vibe = 0) {
        m_db = db; m_ssh = ssh; m_sftp = sftp; m_vibe = vibe;
        notifyListeners();
    }
    QFuture<void> disposeAll() {
        ++m_disposeAllCalls;
        m_db = m_ssh = m_sftp = m_vibe = 0;
        notifyListeners();
        return async::ready();
    }
    int disposeAllCalls() const { return m_disposeAllCalls; }

private:
    int m_db = 0, m_ssh = 0, m_sftp = 0, m_vibe = 0, m_disposeAllCalls = 0;
};

// Placeholder: cloud sync settings; keeps the sources builder the root object installs.
class CloudSyncProvider : public Store {
    Q_OBJECT
public:
    using SourcesBuilder = std::function<QVariant()>;
    void setSourcesBuilder(SourcesBuilder b) { m_builder = std::move(b); }
    bool hasSourcesBuilder() const { return bool(m_builder); }
    int autoSyncIntervalMinutes() const { return 15; }

private:
    SourcesBuilder m_builder;
};

// Placeholder: uptime watcher; created eagerly with the deploy and notify-target stores.
class UptimeWatchProvider : public Store {
    Q_OBJECT
public:
    UptimeWatchProvider(DeployProvider &deploy, NotifyTargetProvider &targets) : m_deploy(deploy), m_targets(targets) {
        connect(&m_deploy, &Store::changed, this, [] {});
    }

private:
    DeployProvider &m_deploy;
    NotifyTargetProvider &m_targets;
};
