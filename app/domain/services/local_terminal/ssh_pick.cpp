#include "domain/services/local_terminal/ssh_pick.h"

#include "domain/models/engine_names.h"

namespace lterm {

QList<SshPick> sshPicks(const QList<SshProfile> &hosts, const QList<ConnectionProfile> &connections) {
    QList<SshPick> out;
    for (const SshProfile &p : hosts) {
        out << SshPick{QStringLiteral("ssh_") + p.id, p.alias.isEmpty() ? p.host : p.alias,
                       p.host + QLatin1Char(':') + QString::number(p.port), p.toConnectionProfile()};
    }
    for (const ConnectionProfile &c : connections) {
        const bool sshOnly = c.engine == EngineNames::sshOnly;
        if (!sshOnly && !c.useSsh) continue;
        const QString host = sshOnly ? c.host : (c.sshHost && !c.sshHost->isEmpty() ? *c.sshHost : c.host);
        const int port = sshOnly ? c.port : c.sshPort;
        out << SshPick{QStringLiteral("db_") + c.id, c.alias.isEmpty() ? host : c.alias, host + QLatin1Char(':') + QString::number(port), c};
    }
    return out;
}

QHash<QString, ConnectionProfile> sshPool(const QList<SshPick> &picks) {
    QHash<QString, ConnectionProfile> pool;
    for (const SshPick &p : picks) pool.insert(p.key, p.profile);
    return pool;
}

QList<SshPick> matchSshPicks(const QList<SshPick> &picks, const QString &query) {
    const QString q = query.toLower();
    if (q.isEmpty()) return picks;
    QList<SshPick> out;
    for (const SshPick &p : picks)
        if (p.label.toLower().contains(q) || p.subtitle.toLower().contains(q)) out << p;
    return out;
}

} // namespace lterm
