#pragma once
// The SSH targets a local terminal pane can run: the saved SSH hosts first ("ssh_" + id), then
// the saved connections that are SSH-only or reach their server through SSH ("db_" + id), each
// in its store's order. The key is what a saved layout stores for an SSH pane.
#include <QHash>
#include <QList>
#include <QString>

#include "domain/models/connection_profile.h"
#include "domain/models/ssh_profile.h"

namespace lterm {

struct SshPick {
    QString key;
    QString label;    // the alias, else the host
    QString subtitle; // host:port
    ConnectionProfile profile;
};

QList<SshPick> sshPicks(const QList<SshProfile> &hosts, const QList<ConnectionProfile> &connections);
QHash<QString, ConnectionProfile> sshPool(const QList<SshPick> &picks);
// The entries whose lower-cased label or subtitle holds the lower-cased query, in order.
QList<SshPick> matchSshPicks(const QList<SshPick> &picks, const QString &query);

} // namespace lterm
