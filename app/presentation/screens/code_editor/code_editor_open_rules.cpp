#include "presentation/screens/code_editor/code_editor_open_rules.h"

#include "presentation/screens/code_editor/code_editor_tables.h"

namespace CodeEditorOpen {

ServerShown serverShown(const ConnectionProfile &profile) {
    ServerShown s;
    if (profile.isSshOnly()) {
        s.host = profile.host;
        s.port = profile.port;
    } else {
        // An empty SSH host is treated as none: the row would otherwise show "user@ : 22".
        s.host = profile.sshHost && !profile.sshHost->isEmpty() ? *profile.sshHost : profile.host;
        s.port = profile.sshPort;
    }
    s.title = profile.alias.isEmpty() ? s.host : profile.alias;
    s.user = profile.username;
    return s;
}

QString serverLine(const ServerShown &shown) {
    return shown.user + QLatin1Char('@') + shown.host + QStringLiteral(" : ") + QString::number(shown.port);
}

QList<int> matchingServers(const QList<ConnectionProfile> &profiles, const QString &query) {
    const QString q = query.toLower().trimmed();
    QList<int> out;
    for (int i = 0; i < profiles.size(); ++i) {
        const ConnectionProfile &p = profiles[i];
        if (q.isEmpty() || p.alias.toLower().contains(q) || serverShown(p).host.toLower().contains(q) ||
            p.username.toLower().contains(q))
            out << i;
    }
    return out;
}

QString serverFileResult(int index) { return QLatin1String(kServerFile) + QLatin1Char(':') + QString::number(index); }

QString serverFolderResult(int index) { return QLatin1String(kServerFolder) + QLatin1Char(':') + QString::number(index); }

SheetResult parseSheetResult(const QString &result) {
    const QString file = QLatin1String(kServerFile);
    const QString folder = QLatin1String(kServerFolder) + QLatin1Char(':');
    SheetResult r;
    if (result == file || result.startsWith(file + QLatin1Char(':')))
        r.kind = SheetResult::Kind::serverFile;
    else if (result.startsWith(folder))
        r.kind = SheetResult::Kind::serverFolder;
    else {
        r.path = result;
        return r;
    }
    const int colon = result.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        bool ok = false;
        const int i = result.mid(colon + 1).toInt(&ok);
        if (ok) r.index = i;
    }
    return r;
}

std::optional<ConnectionProfile> profileAt(const QList<ConnectionProfile> &profiles, const std::optional<int> &index) {
    if (!index || *index < 0 || *index >= profiles.size()) return std::nullopt;
    return profiles[*index];
}

QStringList pushRecentLocal(QStringList recents, const QString &path, bool cut) {
    recents.removeAll(path);
    recents.prepend(path);
    if (cut)
        while (recents.size() > kRecentLimit) recents.removeLast();
    return recents;
}

std::optional<RemoteRecent> parseRemoteRecent(const QString &entry) {
    const QStringList parts = entry.split(QLatin1Char('|'));
    if (parts.size() < 3) return std::nullopt;
    return RemoteRecent{parts[1], parts[2], parts.size() > 3 ? parts[3] : parts[1]};
}

QString remoteRecentTitle(const QString &path) {
    const QString segment = CodeEditorTables::lastSegment(path);
    return segment.isEmpty() ? path : segment;
}

} // namespace CodeEditorOpen
