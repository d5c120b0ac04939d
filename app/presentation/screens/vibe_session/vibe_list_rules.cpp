#include "presentation/screens/vibe_session/vibe_list_rules.h"

#include <QRegularExpression>
#include <QUuid>
#include <algorithm>

#include "core/l10n/app_strings.h"
#include "core/utils/shell_quote.h"
#include "presentation/screens/vibe_session/vibe_preview_address.h"

namespace VibeList {

QString sortName(VibeSort sort) {
    switch (sort) {
    case VibeSort::name: return QStringLiteral("name");
    case VibeSort::manual: return QStringLiteral("manual");
    case VibeSort::recent: break;
    }
    return QStringLiteral("recent");
}

VibeSort sortFromName(const QString &name) {
    if (name == QLatin1String("name")) return VibeSort::name;
    if (name == QLatin1String("manual")) return VibeSort::manual;
    return VibeSort::recent;
}

std::optional<SshProfile> sshFor(const VibeSessionProfile &profile, const QList<SshProfile> &hosts) {
    for (const SshProfile &h : hosts)
        if (h.id == profile.sshProfileId) return h;
    return std::nullopt;
}

QString sshLabel(const std::optional<SshProfile> &host) {
    if (!host) return tr_("vibelist_ssh_profile_deleted");
    const QString login = host->username + QLatin1Char('@') + host->host;
    return host->alias.isEmpty() ? login : host->alias + QStringLiteral(" · ") + login;
}

QString groupLabel(const std::optional<SshProfile> &host) {
    if (!host) return tr_("vibelist_ssh_profile_deleted");
    if (!host->alias.isEmpty()) return host->alias + QStringLiteral("  ·  ") + host->host;
    return host->username + QLatin1Char('@') + host->host;
}

QList<VibeProfileRef> filter(const QList<VibeProfileRef> &profiles, const QString &search, const QList<SshProfile> &hosts) {
    const QString q = search.trimmed().toLower();
    if (q.isEmpty()) return profiles;
    QList<VibeProfileRef> out;
    for (const VibeProfileRef &p : profiles) {
        QStringList parts{p->alias, p->projectPath, VibeAi::label(p->aiProvider)};
        if (const auto h = sshFor(*p, hosts)) parts << (QStringList{h->alias, h->username, h->host}.join(QLatin1Char(' ')));
        if (parts.join(QLatin1Char(' ')).toLower().contains(q)) out << p;
    }
    return out;
}

QList<VibeProfileRef> applySort(const QList<VibeProfileRef> &profiles, VibeSort sort, const QStringList &order) {
    QList<VibeProfileRef> out = profiles;
    if (sort == VibeSort::name) {
        std::stable_sort(out.begin(), out.end(),
                         [](const VibeProfileRef &a, const VibeProfileRef &b) { return a->alias.toLower() < b->alias.toLower(); });
    } else if (sort == VibeSort::manual) {
        QList<VibeProfileRef> ordered;
        for (const QString &id : order) {
            const auto it = std::find_if(out.begin(), out.end(), [&id](const VibeProfileRef &p) { return p->id == id; });
            if (it == out.end()) continue;
            ordered << *it;
            out.erase(it);
        }
        out = ordered + out;
    }
    return out;
}

QStringList reordered(QStringList shownIds, int from, int to) {
    if (from < 0 || from >= shownIds.size()) return shownIds;
    to = std::clamp(to, 0, int(shownIds.size()));
    if (to > from) --to;
    const QString id = shownIds.takeAt(from);
    shownIds.insert(to, id);
    return shownIds;
}

QList<Group> groups(const QList<VibeProfileRef> &sorted) {
    QList<Group> out;
    for (const VibeProfileRef &p : sorted) {
        auto it = std::find_if(out.begin(), out.end(), [&p](const Group &g) { return g.sshProfileId == p->sshProfileId; });
        if (it == out.end()) {
            out << Group{p->sshProfileId, {}};
            it = out.end() - 1;
        }
        it->profiles << p;
    }
    return out;
}

QString relativeTime(const std::optional<QDateTime> &when, const QDateTime &now) {
    if (!when) return QStringLiteral("Never launched");
    const qint64 minutes = when->secsTo(now) / 60;
    if (minutes < 1) return QStringLiteral("Just now");
    if (minutes < 60) return QStringLiteral("%1m ago").arg(minutes);
    const qint64 hours = minutes / 60;
    if (hours < 24) return QStringLiteral("%1h ago").arg(hours);
    const qint64 days = hours / 24;
    if (days < 7) return QStringLiteral("%1d ago").arg(days);
    if (days >= 30) return QStringLiteral("%1mo ago").arg(days / 30);
    return QStringLiteral("%1w ago").arg(days / 7);
}

QString usageLine(const VibeSessionProfile &profile, const QDateTime &now) {
    QString line = relativeTime(profile.lastUsedAt, now);
    if (profile.usageCount >= 1)
        line += QStringLiteral("  ·  %1 launch%2").arg(profile.usageCount).arg(profile.usageCount == 1 ? "" : "es");
    return line;
}

QString shellWord(const QString &text) { return ::shellQuote(text); }

QString buildSshCommand(const VibeSessionProfile &profile, const std::optional<SshProfile> &host) {
    QStringList words{QStringLiteral("ssh -t")};
    for (int port : profile.forwardPorts) words << QStringLiteral("-L %1:localhost:%1").arg(port);
    if (!host) {
        words << QStringLiteral("user@host");
    } else {
        if (host->port != 22) words << QStringLiteral("-p %1").arg(host->port);
        words << shellWord(host->username + QLatin1Char('@') + host->host);
    }
    const QString folder = profile.projectPath.isEmpty() ? QStringLiteral("~") : shellWord(profile.projectPath);
    QString tool = profile.aiProvider == VibeAiProvider::custom ? profile.customCommand : VibeAi::command(profile.aiProvider);
    if (tool.isEmpty()) tool = QStringLiteral("exec $SHELL");
    words << shellWord(QStringLiteral("cd ") + folder + QStringLiteral(" && ") + tool);
    return words.join(QLatin1Char(' '));
}

VibeSessionProfile duplicate(const VibeSessionProfile &profile) {
    VibeSessionProfile copy = profile;
    copy.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    copy.alias = profile.alias.isEmpty() ? QStringLiteral("Copy") : profile.alias + QStringLiteral(" Copy");
    copy.forwardPorts = QList<int>(profile.forwardPorts.cbegin(), profile.forwardPorts.cend());
    copy.usageCount = 0;
    copy.lastUsedAt.reset();
    copy.lastUsedMicros = 0;
    return copy;
}

} // namespace VibeList

namespace VibeForm {

QList<int> parsePorts(const QString &text) {
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    QList<int> out;
    for (const QString &piece : text.split(separators)) {
        const QString t = piece.trimmed();
        if (t.isEmpty()) continue;
        bool ok = false;
        const int n = t.toInt(&ok);
        const int port = ok ? n : 0;
        if (port >= 1 && port <= 65535) out << port;
    }
    return out;
}

std::optional<int> parsePreviewPort(const QString &text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return n;
}

std::optional<QString> previewAddress(const QString &text) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    return VibePreviewAddress::normalize(text);
}

} // namespace VibeForm

namespace VibePickers {

QString fieldText(const SshProfile &host) {
    const QString login = QStringLiteral("%1@%2:%3").arg(host.username, host.host).arg(host.port);
    return host.alias.isEmpty() ? login : host.alias + QStringLiteral("  ·  ") + login;
}

QList<SshProfile> matching(const QList<SshProfile> &hosts, const QString &search) {
    const QString q = search.toLower();
    if (q.isEmpty()) return hosts;
    QList<SshProfile> out;
    for (const SshProfile &h : hosts)
        if (h.alias.toLower().contains(q) || h.host.toLower().contains(q) || h.username.toLower().contains(q)) out << h;
    return out;
}

QString childPath(const QString &current, const QString &name) {
    return current.endsWith(QLatin1Char('/')) ? current + name : current + QLatin1Char('/') + name;
}

QString parentPath(const QString &current) {
    if (current.isEmpty() || current == QLatin1String("/")) return current;
    QString p = current;
    if (p.endsWith(QLatin1Char('/'))) p.chop(1);
    const int cut = p.lastIndexOf(QLatin1Char('/'));
    return cut > 0 ? p.left(cut) : QStringLiteral("/");
}

} // namespace VibePickers
