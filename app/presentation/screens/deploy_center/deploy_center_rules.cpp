#include "presentation/screens/deploy_center/deploy_center_rules.h"

#include <QScrollArea>
#include <QUrl>
#include <QWidget>
#include <algorithm>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/git_hosting/git_hosting_http.h"

namespace DeployCenterRules {

QString cardSubtitle(const DeployConfig &config, const std::optional<SshProfile> &profile) {
    if (!profile) return QStringLiteral("⚠️ ") + tr_("dc_ssh_missing");
    return profile->username + QLatin1Char('@') + profile->host + QStringLiteral(" · ") + config.branch +
           QStringLiteral(" · ") + DeployStackPresetX::label(config.preset);
}

DotLook uptimeDot(const std::optional<UptimeState> &state) {
    const auto &c = AppTheme::colors();
    DotLook look;
    const UptimeStatus status = state ? state->status : UptimeStatus::unknown;
    switch (status) {
    case UptimeStatus::up:
        look = {QColor(0x22C55E), tr_("dc_watch_up")};
        break;
    case UptimeStatus::down:
        look = {c.error, tr_("dc_watch_down")};
        break;
    case UptimeStatus::unknown:
        look = {AppTheme::withOpacity(c.secondaryText, 0.5), tr_("dc_watch_unknown")};
        break;
    }
    if (state && state->latencyMs) look.toolTip += QStringLiteral(" · ") + QString::number(*state->latencyMs) + QStringLiteral("ms");
    return look;
}

int watchInterval(const QString &text) {
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok, 10);
    return int(std::clamp<qint64>(ok ? n : 5, 1, 1440));
}

QList<DnsEntry> hostRecords(const QList<DnsEntry> &records) {
    QList<DnsEntry> out;
    for (const DnsEntry &r : records)
        if (r.type == QLatin1String("A") || r.type == QLatin1String("AAAA") || r.type == QLatin1String("CNAME")) out << r;
    return out;
}

QString hostFor(const DnsEntry &record, const QString &domain) {
    QString name = record.name.trimmed();
    if (name.isEmpty() || name == QLatin1String("@") || name == domain) return domain;
    if (name.endsWith(QLatin1Char('.'))) name.chop(1);
    if (name == domain || name.endsWith(QLatin1Char('.') + domain)) return name;
    return name + QLatin1Char('.') + domain;
}

QList<GitRepo> filterRepos(const QList<GitRepo> &repos, const QString &search) {
    const QString query = search.trimmed().toLower();
    if (query.isEmpty()) return repos;
    QList<GitRepo> out;
    for (const GitRepo &r : repos)
        if (r.fullName.toLower().contains(query)) out << r;
    return out;
}

QStringList sortBranches(QStringList names, const QString &defaultBranch) {
    std::stable_sort(names.begin(), names.end(), [&defaultBranch](const QString &a, const QString &b) {
        const bool da = a == defaultBranch, db = b == defaultBranch;
        if (da != db) return da;
        return QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    return names;
}

QString labelAfterSwitch(const QString &label, GitProvider next) {
    if (label.isEmpty() || label == QLatin1String("GitHub") || label == QLatin1String("GitLab")) return GitProviders::label(next);
    return label;
}

bool baseUrlAllowed(const QString &trimmed) {
    if (trimmed.isEmpty()) return true;
    const QUrl url(trimmed, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() && GitHostingHttp::allowedAddress(url);
}

QString tokenHelp(GitProvider provider) {
    if (provider == GitProvider::gitlab) return QStringLiteral("https://gitlab.com → Preferences → Access Tokens (scope: read_api)");
    return QStringLiteral("https://github.com → Settings → Developer settings → PAT (scope: repo)");
}

} // namespace DeployCenterRules

void deployFitScroll(QScrollArea *area, QWidget *sheet, qreal heightFraction) {
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto fit = [area, sheet, heightFraction] {
        QWidget *page = area->widget();
        page->adjustSize();
        const int need = page->sizeHint().height();
        const QWidget *window = sheet->window();
        const int room = qMax(120, int((window ? window->height() : 600) * heightFraction) - 150);
        area->setFixedHeight(qMin(need, room));
    };
    fit();
    // Widgets just added to a shown page show on the next turn: measure again then.
    QMetaObject::invokeMethod(area, fit, Qt::QueuedConnection);
}
