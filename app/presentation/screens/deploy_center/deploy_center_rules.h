#pragma once
// The deploy center's plain rules, kept apart from its widgets so they can be checked alone:
// the card's subtitle and uptime dot, the editor's interval reading, the DNS picker's host of a
// record, and the git picker's repository search, branch order, label switch and base-address
// check.
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "domain/models/deploy_config.h"
#include "domain/models/git_account.h"
#include "domain/models/git_repo.h"
#include "domain/models/ssh_profile.h"
#include "domain/services/cloud_dns/cloud_dns_records.h"
#include "presentation/providers/uptime_watch_provider.h"

namespace DeployCenterRules {

// "user@host · branch · preset label", or "⚠️ " + dc_ssh_missing without a profile.
QString cardSubtitle(const DeployConfig &config, const std::optional<SshProfile> &profile);

struct DotLook {
    QColor color;
    QString toolTip;
};
// The uptime dot of a target's state (none: not checked yet).
DotLook uptimeDot(const std::optional<UptimeState> &state);

// The interval text read as whole minutes: 5 when it is not a number, then 1..1440.
int watchInterval(const QString &text);

// Only the A, AAAA and CNAME records, in the order given.
QList<DnsEntry> hostRecords(const QList<DnsEntry> &records);
// The host a record stands for in the domain: relative names get the domain appended.
QString hostFor(const DnsEntry &record, const QString &domain);

// The repositories whose full name holds the trimmed, lower-cased search.
QList<GitRepo> filterRepos(const QList<GitRepo> &repos, const QString &search);
// The default branch first, the others by character code.
QStringList sortBranches(QStringList names, const QString &defaultBranch);
// The label after choosing a provider: the provider's name replaces an empty one or the other
// provider's name; a label of the user's own stays.
QString labelAfterSwitch(const QString &label, GitProvider next);
// A typed base address the token may go to: empty (the provider's default), https, or http to
// a loopback host.
bool baseUrlAllowed(const QString &trimmed);
// Where the help line sends the user to make a token.
QString tokenHelp(GitProvider provider);

} // namespace DeployCenterRules

class QScrollArea;
class QWidget;
// A picker sheet's list takes only the height it needs, up to what the sheet's share of the
// window leaves it, and scrolls inside that.
void deployFitScroll(QScrollArea *area, QWidget *sheet, qreal heightFraction);
