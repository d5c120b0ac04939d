#pragma once
// The widget-free rules of the vibe session list, its cards and the add-and-edit form: search,
// the three orders and a drag's new order, the group and SSH lines, the usage line, the ssh
// command a card copies, and the form's port reading. Screens and tests share them.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "domain/models/ssh_profile.h"
#include "domain/models/vibe_session_profile.h"

namespace VibeList {

// The list order; stored by these names.
enum class VibeSort { recent, name, manual };
QString sortName(VibeSort sort);
// recent for any other text.
VibeSort sortFromName(const QString &name);

inline constexpr const char *kOrderKey = "vibe_session_order_v1";
inline constexpr const char *kSortKey = "vibe_session_sortmode_v1";
inline constexpr const char *kGroupKey = "vibe_session_groupby_v1";

// The first SSH profile with the vibe profile's sshProfileId.
std::optional<SshProfile> sshFor(const VibeSessionProfile &profile, const QList<SshProfile> &hosts);
// The card's SSH line; "(SSH profile deleted)" for none.
QString sshLabel(const std::optional<SshProfile> &host);
// A group's header label.
QString groupLabel(const std::optional<SshProfile> &host);

// The profiles whose alias, path, tool label and SSH alias, user and host hold the trimmed,
// lower-cased search; all of them for a blank search.
QList<VibeProfileRef> filter(const QList<VibeProfileRef> &profiles, const QString &search, const QList<SshProfile> &hosts);
// recent keeps the store's order; name by the alias lower-cased (equal ones keep it too);
// manual: the ids of `order` first, in that order, then the rest in the store's order.
QList<VibeProfileRef> applySort(const QList<VibeProfileRef> &profiles, VibeSort sort, const QStringList &order);
// The shown ids after the card at `from` is dropped at `to`, counted before it is taken out.
QStringList reordered(QStringList shownIds, int from, int to);

struct Group {
    QString sshProfileId;
    QList<VibeProfileRef> profiles;
};
// By sshProfileId, in the order of each group's first profile.
QList<Group> groups(const QList<VibeProfileRef> &sorted);

// "Never launched", "Just now", "5m ago", "2h ago", "3d ago", "2w ago", "1mo ago".
QString relativeTime(const std::optional<QDateTime> &when, const QDateTime &now);
QString usageLine(const VibeSessionProfile &profile, const QDateTime &now);

// One word for a POSIX shell: as it is when it holds only letters, digits and @%+=:,./-_,
// else single-quoted.
QString shellWord(const QString &text);
// The ssh line that does what a launch does: forwards, the host, then the change into the
// project folder and the AI tool as one remote command.
QString buildSshCommand(const VibeSessionProfile &profile, const std::optional<SshProfile> &host);

// A copy with a new id, " Copy" after the alias, no use yet.
VibeSessionProfile duplicate(const VibeSessionProfile &profile);

} // namespace VibeList

namespace VibeForm {
// Pieces between commas and blanks read as ports 1..65535, in order, repeats kept.
QList<int> parsePorts(const QString &text);
// The trimmed text as a number; none when empty or not a number.
std::optional<int> parsePreviewPort(const QString &text);
// The stored preview address: none for blanks, else repaired.
std::optional<QString> previewAddress(const QString &text);
} // namespace VibeForm

namespace VibePickers {
// The profile field's text: "alias  ·  user@host:port" or "user@host:port".
QString fieldText(const SshProfile &host);
// The profiles whose alias, host or user name holds the lower-cased (not trimmed) search.
QList<SshProfile> matching(const QList<SshProfile> &hosts, const QString &search);
// The folder dialog's paths.
QString childPath(const QString &current, const QString &name);
QString parentPath(const QString &current);
} // namespace VibePickers
