#include "presentation/providers/active_session_provider.h"

#include <QPointer>
#include <algorithm>

#include "core/utils/async.h"
#include "domain/services/db/session_pool.h"

namespace {
// Runs the disposals one after another; a failure of one does not stop the rest.
QFuture<void> disposeInTurn(QList<std::function<QFuture<void>()>> steps) {
    QFuture<void> chain = async::ready();
    for (auto &step : steps) {
        chain = chain.then([step] { return step().onFailed([] {}); }).unwrap().onFailed([] {});
    }
    return chain;
}
} // namespace

ActiveSessionProvider::ActiveSessionProvider(SessionPool *pool) : m_pool(pool) {
    // An entry whose session the pool closed (idle time, eviction) lists a dead session; drop it.
    connect(&this->pool(), &SessionPool::sessionClosed, this, [this](const QString &profileId) {
        const auto entry = getByProfileId(profileId);
        if (!entry || !entry->session || this->pool().holds(entry->session.get())) return;
        m_db.removeIf([&](const ActiveDbSession &s) { return s.profile.id == profileId; });
        notifyListeners();
    });
}

SessionPool &ActiveSessionProvider::pool() const { return m_pool ? *m_pool : SessionPool::instance(); }

void ActiveSessionProvider::addSession(const ConnectionProfile &profile, std::shared_ptr<BaseSession> session) {
    m_db.removeIf([&](const ActiveDbSession &s) { return s.profile.id == profile.id; });
    m_db.append(ActiveDbSession(profile, std::move(session)));
    notifyListeners();
}

std::optional<ActiveDbSession> ActiveSessionProvider::getByProfileId(const QString &profileId) const {
    for (const auto &s : m_db)
        if (s.profile.id == profileId) return s;
    return std::nullopt;
}

QFuture<void> ActiveSessionProvider::removeSession(const QString &profileId) {
    auto entry = getByProfileId(profileId);
    if (!entry) return async::ready();
    QPointer<ActiveSessionProvider> self(this);
    auto session = entry->session;
    return pool()
        .evict(profileId)
        .onFailed([] {})
        .then([session] { return session ? session->dispose().onFailed([] {}) : async::ready(); })
        .unwrap()
        .onFailed([] {})
        .then(this, [self, profileId] {
            if (!self) return;
            self->m_db.removeIf([&](const ActiveDbSession &s) { return s.profile.id == profileId; });
            self->notifyListeners();
        });
}

void ActiveSessionProvider::updateSchema(const QString &profileId, const QString &schema) {
    for (auto &s : m_db) {
        if (s.profile.id == profileId) {
            s.selectedSchema = schema;
            notifyListeners();
            return;
        }
    }
}

namespace {
bool liveTab(const std::shared_ptr<SshTerminalSession> &tab) { return tab && !tab->hasEnded(); }
} // namespace

void ActiveSessionProvider::addSshSession(const QString &profileId, std::shared_ptr<SshTerminalSession> tab) {
    if (tab) {
        // A failed attempt is told by createSshTab; a running shell's end and a reconnect here.
        SshTerminalSession *raw = tab.get();
        connect(raw, &TerminalSource::ended, this, [this, raw] {
            if (raw->error().isEmpty()) notifyListeners();
        });
        connect(raw, &TerminalSource::restarted, this, [this] { notifyListeners(); });
    }
    for (auto &entry : m_ssh) {
        if (entry.first == profileId) {
            entry.second.append(std::move(tab));
            notifyListeners();
            return;
        }
    }
    m_ssh.append({profileId, {std::move(tab)}});
    notifyListeners();
}

QStringList ActiveSessionProvider::activeSshProfileIds() const {
    QStringList ids;
    for (const auto &entry : m_ssh)
        if (std::any_of(entry.second.begin(), entry.second.end(), liveTab)) ids << entry.first;
    return ids;
}

int ActiveSessionProvider::sshSessionCount() const {
    const auto all = allSshSessions();
    return int(std::count_if(all.begin(), all.end(), liveTab));
}

std::optional<QList<std::shared_ptr<SshTerminalSession>>> ActiveSessionProvider::getSshTabs(const QString &profileId) const {
    for (const auto &entry : m_ssh)
        if (entry.first == profileId) return entry.second;
    return std::nullopt;
}

bool ActiveSessionProvider::hasSshSession(const QString &profileId) const {
    auto tabs = getSshTabs(profileId);
    return tabs && !tabs->isEmpty();
}

QList<std::shared_ptr<SshTerminalSession>> ActiveSessionProvider::allSshSessions() const {
    QList<std::shared_ptr<SshTerminalSession>> all;
    for (const auto &entry : m_ssh) all += entry.second;
    return all;
}

void ActiveSessionProvider::removeSshSession(const QString &profileId) {
    for (qsizetype i = 0; i < m_ssh.size(); ++i) {
        if (m_ssh[i].first != profileId) continue;
        const auto tabs = m_ssh.takeAt(i).second;
        for (const auto &tab : tabs) tab->dispose().onFailed([] {});
        break;
    }
    notifyListeners();
}

QFuture<std::shared_ptr<SshTerminalSession>> ActiveSessionProvider::createSshTab(const ConnectionProfile &profile,
                                                                                std::function<void()> changed) {
    const int number = m_tabCounter++;
    auto session = m_sshFactory ? m_sshFactory(number, profile) : std::make_shared<SshTerminalSession>(number, profile);
    addSshSession(profile.id, session);
    QPointer<ActiveSessionProvider> self(this);
    return async::ended(session->connect()).then(this, [self, session, changed] {
        if (changed) changed();
        if (self) self->notifyListeners();
        return session;
    });
}

void ActiveSessionProvider::closeSshTab(const QString &profileId, int tabNumber) {
    for (qsizetype i = 0; i < m_ssh.size(); ++i) {
        if (m_ssh[i].first != profileId) continue;
        auto &tabs = m_ssh[i].second;
        for (qsizetype t = 0; t < tabs.size(); ++t) {
            if (tabs[t]->index() != tabNumber) continue;
            tabs.takeAt(t)->dispose().onFailed([] {});
            break;
        }
        if (tabs.isEmpty()) m_ssh.removeAt(i);
        notifyListeners();
        return;
    }
}

void ActiveSessionProvider::reorderSshTab(const QString &profileId, int movedTab, int targetTab) {
    if (movedTab == targetTab) return;
    for (auto &entry : m_ssh) {
        if (entry.first != profileId) continue;
        auto &tabs = entry.second;
        auto position = [&](int number) {
            for (qsizetype t = 0; t < tabs.size(); ++t)
                if (tabs[t]->index() == number) return t;
            return qsizetype(-1);
        };
        const qsizetype from = position(movedTab), to = position(targetTab);
        if (from < 0 || to < 0) return;
        auto moved = tabs.takeAt(from);
        tabs.insert(std::min(to, tabs.size()), std::move(moved));
        notifyListeners();
        return;
    }
}

void ActiveSessionProvider::addSftpSession(const ConnectionProfile &profile, std::shared_ptr<SshClient> client) {
    m_sftp.append({profile.id, std::move(client)});
    notifyListeners();
}

void ActiveSessionProvider::removeSftpSession(const QString &profileId, const std::shared_ptr<SshClient> &client) {
    for (qsizetype i = 0; i < m_sftp.size(); ++i) {
        if (m_sftp[i].profileId == profileId && m_sftp[i].client == client) {
            m_sftp.removeAt(i);
            break;
        }
    }
    notifyListeners();
}

void ActiveSessionProvider::removeSftpSession(const QString &profileId) {
    m_sftp.removeIf([&](const SftpEntry &e) { return e.profileId == profileId; });
    notifyListeners();
}

QStringList ActiveSessionProvider::activeSftpProfileIds() const {
    QStringList ids;
    for (const auto &e : m_sftp)
        if (!ids.contains(e.profileId)) ids << e.profileId;
    return ids;
}

std::shared_ptr<VibeRuntimeSession> ActiveSessionProvider::ensureVibeSession(const VibeProfileRef &profile,
                                                                             const SshProfile &host) {
    const QString id = profile ? profile->id : QString();
    auto existing = getVibeSession(id);
    if (existing && !existing->isDisposed()) return existing;
    auto session = m_vibeFactory ? m_vibeFactory(profile, host) : std::make_shared<VibeRuntimeSession>(profile, host);
    bool replaced = false;
    for (auto &v : m_vibe) {
        if (v->profileId() == id) {
            v = session;
            replaced = true;
            break;
        }
    }
    if (!replaced) m_vibe.append(session);
    notifyListeners();
    (void)session->connect();
    return session;
}

std::shared_ptr<VibeRuntimeSession> ActiveSessionProvider::getVibeSession(const QString &profileId) const {
    for (const auto &v : m_vibe)
        if (v->profileId() == profileId) return v;
    return nullptr;
}

QStringList ActiveSessionProvider::activeVibeProfileIds() const {
    QStringList ids;
    for (const auto &v : m_vibe) ids << v->profileId();
    return ids;
}

void ActiveSessionProvider::addVibeSession(std::shared_ptr<VibeRuntimeSession> session) {
    const QString id = session->profileId();
    m_vibe.removeIf([&](const auto &v) { return v->profileId() == id; });
    m_vibe.append(std::move(session));
    notifyListeners();
}

QList<std::shared_ptr<VibeRuntimeSession>> ActiveSessionProvider::vibeSessions() const { return m_vibe; }

QFuture<void> ActiveSessionProvider::removeVibeSession(const QString &profileId) {
    std::shared_ptr<VibeRuntimeSession> found;
    for (qsizetype i = 0; i < m_vibe.size(); ++i) {
        if (m_vibe[i]->profileId() == profileId) {
            found = m_vibe.takeAt(i);
            break;
        }
    }
    QPointer<ActiveSessionProvider> self(this);
    QFuture<void> done = found ? found->disposeSession().onFailed([] {}) : async::ready();
    return done.then(this, [self] {
        if (self) self->notifyListeners();
    });
}

void ActiveSessionProvider::addRecentSsh(const ConnectionProfile &profile) {
    m_recentSsh.removeIf([&](const ConnectionProfile &p) { return p.id == profile.id; });
    m_recentSsh.prepend(profile);
    while (m_recentSsh.size() > kRecentSshLimit) m_recentSsh.removeLast();
    notifyListeners();
}

QFuture<void> ActiveSessionProvider::disposeAll() {
    QList<std::function<QFuture<void>()>> steps;
    SessionPool *pool = &this->pool();
    steps << [pool] { return pool->disposeAll(); };
    for (const auto &s : std::as_const(m_db)) {
        auto session = s.session;
        if (session) steps << [session] { return session->dispose(); };
    }
    for (const auto &tab : allSshSessions()) steps << [tab] { return tab->dispose(); };
    for (const auto &v : std::as_const(m_vibe)) steps << [v] { return v->disposeSession(); };
    m_db.clear();
    m_ssh.clear();
    m_vibe.clear();
    m_sftp.clear();
    QPointer<ActiveSessionProvider> self(this);
    return disposeInTurn(steps).then(this, [self] {
        if (self) self->notifyListeners();
    });
}
