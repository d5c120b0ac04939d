#include "presentation/screens/shell/desktop_shell_model.h"

#include "domain/models/connection_profile.h"
#include "domain/models/engine_names.h"
#include "presentation/screens/shell/navigation_table.h"

namespace SessionTabs {

QString labelOf(const ConnectionProfile &profile) { return profile.alias.isEmpty() ? profile.host : profile.alias; }

QString subtitleOf(const ConnectionProfile &profile, const QString &kind) {
    if (kind == kSsh) {
        const bool only = profile.isSshOnly();
        const QString host = only ? profile.host : profile.sshHost.value_or(profile.host);
        const int port = only ? profile.port : profile.sshPort;
        return QStringLiteral("SSH · %1:%2").arg(host).arg(port);
    }
    return QStringLiteral("%1 · %2").arg(profile.engine, profile.address());
}

QPair<QColor, QString> styleOf(const QString &kind, const QString &engine) {
    if (kind == kSsh) return {QColor(0x10B981), QStringLiteral("terminal")};
    if (engine == EngineNames::postgresql) return {QColor(0x6366F1), QStringLiteral("dns")};
    if (engine == EngineNames::mongodb) return {QColor(0x10B981), QStringLiteral("account_tree")};
    if (engine == EngineNames::sshOnly) return {QColor(0x10B981), QStringLiteral("terminal")};
    return {QColor(0x3B82F6), QStringLiteral("storage")};
}

QPair<QString, QString> closeQuestion(const SessionTab &tab) {
    if (tab.kind == kSsh)
        return {tab.label + QStringLiteral(" (SSH Session)"),
                QStringLiteral("Koneksi SSH ke ") + tab.label +
                    QStringLiteral(" akan diputus dan semua terminal di session ini akan ditutup.")};
    return {tab.label + QStringLiteral(" (Database Session)"),
            QStringLiteral("Koneksi database ") + tab.label +
                QStringLiteral(" akan diputus. Query atau transaksi yang berjalan bisa terinterupsi.")};
}

} // namespace SessionTabs

int DesktopShellModel::activeSessionIndex() const {
    if (!m_activeSession) return 0;
    for (int i = 0; i < m_sessions.size(); ++i)
        if (m_sessions[i].id == *m_activeSession) return i;
    return 0;
}

std::optional<SessionTab> DesktopShellModel::sessionTab(int id) const {
    for (const SessionTab &t : m_sessions)
        if (t.id == id) return t;
    return std::nullopt;
}

bool DesktopShellModel::navigate(int index) {
    if (index == Nav::kSettings) return false;
    m_visited.insert(index);
    if (index != Nav::kHome && !m_opened.contains(index)) m_opened.append(index);
    m_selected = index;
    m_activeSession.reset();
    return true;
}

void DesktopShellModel::selectTab(int index) {
    m_selected = index;
    m_activeSession.reset();
}

void DesktopShellModel::showHome() {
    m_activeSession.reset();
    m_selected = Nav::kHome;
}

void DesktopShellModel::doCloseTab(int index) {
    const int p = int(m_opened.indexOf(index));
    m_opened.removeAll(index);
    m_generations[index] = generation(index) + 1;
    if (m_selected == index) {
        if (m_opened.isEmpty())
            m_selected = Nav::kHome;
        else
            m_selected = m_opened[qBound(0, p - 1, int(m_opened.size()) - 1)];
    }
}

void DesktopShellModel::closeOtherTabs(int index) {
    for (int other : QList<int>(m_opened)) {
        if (other == index) continue;
        m_opened.removeAll(other);
        m_generations[other] = generation(other) + 1;
    }
    m_selected = index;
}

void DesktopShellModel::closeTabsToRight(int index) {
    const int p = int(m_opened.indexOf(index));
    if (p < 0 || p == m_opened.size() - 1) return;
    while (m_opened.size() > p + 1) {
        const int removed = m_opened.takeLast();
        m_generations[removed] = generation(removed) + 1;
    }
    if (!m_opened.contains(m_selected)) m_selected = index;
}

void DesktopShellModel::closeAll() {
    for (int index : m_opened) m_generations[index] = generation(index) + 1;
    m_opened.clear();
    m_selected = Nav::kHome;
    m_sessions.clear();
    m_activeSession.reset();
}

bool DesktopShellModel::reorderOpenedTabs(int from, int to) { return reorder(m_opened, from, to); }

DesktopShellModel::OpenResult DesktopShellModel::openSession(const ConnectionProfile &profile, const QString &kind) {
    for (const SessionTab &t : m_sessions) {
        if (t.profileId == profile.id && t.kind == kind) {
            selectSession(t.id);
            return {t.id, false};
        }
    }
    SessionTab tab;
    tab.id = ++m_counter;
    tab.label = SessionTabs::labelOf(profile);
    tab.subtitle = SessionTabs::subtitleOf(profile, kind);
    const auto style = SessionTabs::styleOf(kind, profile.engine);
    tab.color = style.first;
    tab.icon = style.second;
    tab.kind = kind;
    tab.profileId = profile.id;
    m_sessions.append(tab);
    selectSession(tab.id);
    return {tab.id, true};
}

void DesktopShellModel::selectSession(int id) {
    m_activeSession = id;
    m_selected = -1;
}

void DesktopShellModel::doCloseSessionTab(int id) {
    int p = -1;
    for (int i = 0; i < m_sessions.size(); ++i)
        if (m_sessions[i].id == id) {
            p = i;
            break;
        }
    if (p < 0) return;
    m_sessions.removeIf([id](const SessionTab &t) { return t.id == id; });
    if (m_activeSession != id) return;
    if (!m_sessions.isEmpty()) {
        m_activeSession = m_sessions[qBound(0, p - 1, int(m_sessions.size()) - 1)].id;
    } else {
        m_activeSession.reset();
        m_selected = Nav::kHome;
    }
}

bool DesktopShellModel::reorderSessionTabs(int from, int to) { return reorder(m_sessions, from, to); }

QList<SwitchTarget> DesktopShellModel::switchTargets(const QList<NavItem> &navItems) const {
    QList<SwitchSessionTab> sessions;
    for (const SessionTab &t : m_sessions) sessions.append({t.id, t.label, t.subtitle, t.icon, t.color});
    return TabSwitch::buildTargets(navItems, m_opened, sessions);
}

int DesktopShellModel::currentSwitchPos(const QList<SwitchTarget> &targets) const {
    return TabSwitch::currentPosition(targets, m_selected, m_activeSession);
}

void DesktopShellModel::applySwitchTarget(const SwitchTarget &target) {
    if (target.sessionId) {
        selectSession(*target.sessionId);
        return;
    }
    m_activeSession.reset();
    navigate(target.navIndex);
}

QHash<int, int> DesktopShellModel::navUsageMap() const {
    QHash<int, int> out;
    for (const auto &[index, count] : m_usage) out.insert(index, count);
    return out;
}

bool DesktopShellModel::bumpNavUsage(int index) {
    if (index <= 0 || index == Nav::kSettings) return false;
    for (auto &entry : m_usage) {
        if (entry.first == index) {
            ++entry.second;
            return true;
        }
    }
    m_usage.append({index, 1});
    return true;
}

QString DesktopShellModel::navUsageText() const {
    QStringList parts;
    for (const auto &[index, count] : m_usage) parts << QStringLiteral("%1:%2").arg(index).arg(count);
    return parts.join(QLatin1Char(','));
}

void DesktopShellModel::loadNavUsage(const QString &text) {
    if (text.isEmpty()) return;
    for (const QString &part : text.split(QLatin1Char(','))) {
        const QStringList pieces = part.split(QLatin1Char(':'));
        if (pieces.size() != 2) continue;
        bool okIndex = false, okCount = false;
        const int index = pieces[0].trimmed().toInt(&okIndex);
        const int count = pieces[1].trimmed().toInt(&okCount);
        if (!okIndex || !okCount) continue;
        bool replaced = false;
        for (auto &entry : m_usage)
            if (entry.first == index) {
                entry.second = count;
                replaced = true;
            }
        if (!replaced) m_usage.append({index, count});
    }
}
