#include "domain/services/git/git_history_rules.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

#include "core/l10n/app_strings.h"

namespace GitHistoryRules {

namespace {

const QChar kUnit(0x1F);

QString first7(const QString &hash) { return hash.left(7); }

QString quoted(const QString &name) { return u'`' + name + u'`'; }

bool isHex40(const QString &line) {
    if (line.size() < 40) return false;
    for (int i = 0; i < 40; ++i) {
        const QChar c = line[i];
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
    }
    return true;
}

// The first character of a part, a surrogate pair kept whole.
QString firstChar(const QString &part) {
    if (part.size() >= 2 && part[0].isHighSurrogate() && part[1].isLowSurrogate()) return part.left(2);
    return part.left(1);
}

} // namespace

// ---- rows ----

QString shortHash(const Commit &c) { return c.isWip ? QStringLiteral("••••••") : first7(c.hash); }

QString initials(const QString &name) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = name.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (parts.isEmpty()) return QStringLiteral("?");
    if (parts.size() == 1) return firstChar(parts.first()).toUpper();
    return (firstChar(parts.first()) + firstChar(parts.last())).toUpper();
}

int avatarIndex(const QString &text) {
    qint64 h = 0;
    for (const QChar u : text) h = (h * 31 + u.unicode()) & 0x7FFFFFFF;
    return int(h % 10);
}

QColor avatarColor(const QString &text) { return GitPalette::lane(avatarIndex(text)); }

QColor refColor(RefKind kind) {
    switch (kind) {
    case RefKind::head: return GitPalette::kTeal;
    case RefKind::local: return QColor::fromRgba(0xFF2EA8E6);
    case RefKind::remote: return QColor::fromRgba(0xFFFF9500);
    case RefKind::tag: return QColor::fromRgba(0xFFAF52DE);
    }
    return GitPalette::kTeal;
}

QString refIcon(RefKind kind) {
    switch (kind) {
    case RefKind::head: return QStringLiteral("adjust");
    case RefKind::local: return QStringLiteral("commit");
    case RefKind::remote: return QStringLiteral("cloud");
    case RefKind::tag: return QStringLiteral("sell");
    }
    return QStringLiteral("commit");
}

bool boldSubject(const Commit &c) {
    return std::any_of(c.refs.begin(), c.refs.end(), [](const GitRef &r) { return r.current; });
}

// ---- search ----

QList<Commit> searchResults(const QList<Commit> &commits, const QString &search) {
    const QString q = search.trimmed().toLower();
    QList<Commit> out;
    if (q.isEmpty()) return out;
    for (const Commit &c : commits) {
        if (c.isWip) continue;
        bool hit = c.subject.toLower().contains(q) || c.author.toLower().contains(q) || c.hash.toLower().contains(q);
        for (int i = 0; !hit && i < c.refs.size(); ++i) hit = c.refs[i].name.toLower().contains(q);
        if (hit) out << c;
    }
    return out;
}

// ---- menus ----

QList<MenuEntry> commitMenu(const Commit &c, const QString &headHash) {
    const bool head = !headHash.isEmpty() && c.hash == headHash;
    const QString here = u' ' + tr_("gitc_here");
    QList<MenuEntry> m{
        {QStringLiteral("checkout"), QStringLiteral("Checkout (detached)")},
        {QStringLiteral("branch"), tr_("gitc_create_branch_here")},
        {QStringLiteral("tag"), tr_("gitc_create_tag_here")},
        {},
        {QStringLiteral("cherry"), QStringLiteral("Cherry-pick ") + tr_("gitc_to_this_branch")},
        {QStringLiteral("revert"), QStringLiteral("Revert commit")},
        {},
        {QStringLiteral("reset_soft"), QStringLiteral("Reset --soft") + here},
        {QStringLiteral("reset_mixed"), QStringLiteral("Reset --mixed") + here},
        {QStringLiteral("reset_hard"), QStringLiteral("Reset --hard") + here, MenuEntry::danger},
        {},
    };
    if (head)
        m << MenuEntry{QStringLiteral("reword"), QStringLiteral("Reword")}
          << MenuEntry{QStringLiteral("amend"), QStringLiteral("Amend (HEAD)")};
    else
        m << MenuEntry{QStringLiteral("reword"), QStringLiteral("Reword (HEAD only)"), MenuEntry::dimmed};
    m << MenuEntry{} << MenuEntry{QStringLiteral("copy"), QStringLiteral("Copy hash")}
      << MenuEntry{QStringLiteral("copymsg"), QStringLiteral("Copy message")};
    return m;
}

QList<MenuEntry> detailMenu() {
    const QString here = u' ' + tr_("gitc_here");
    return {
        {QStringLiteral("checkout"), QStringLiteral("Checkout commit")},
        {QStringLiteral("cherry"), QStringLiteral("Cherry-pick ") + tr_("gitc_to_this_branch")},
        {QStringLiteral("tag"), tr_("gitc_create_tag_here")},
        {QStringLiteral("revert"), QStringLiteral("Revert commit")},
        {},
        {QStringLiteral("reset_soft"), QStringLiteral("Reset --soft") + here},
        {QStringLiteral("reset_mixed"), QStringLiteral("Reset --mixed") + here},
        {QStringLiteral("reset_hard"), QStringLiteral("Reset --hard") + here, MenuEntry::danger},
        {},
        {QStringLiteral("copy"), QStringLiteral("Copy hash")},
    };
}

QList<MenuEntry> branchMenu(const QString &, const QString &current, bool isCheckedOut) {
    QList<MenuEntry> m{{QStringLiteral("checkout"), QStringLiteral("Checkout")}};
    if (!isCheckedOut)
        m << MenuEntry{QStringLiteral("merge"), QStringLiteral("Merge ") + tr_("gitc_to") + u' ' + current}
          << MenuEntry{QStringLiteral("rebase"), QStringLiteral("Rebase ") + current + u' ' + tr_("gitc_here")};
    m << MenuEntry{QStringLiteral("rename"), QStringLiteral("Rename")};
    if (!isCheckedOut) m << MenuEntry{QStringLiteral("delete"), QStringLiteral("Delete")};
    return m;
}

QList<MenuEntry> remoteMenu(const std::optional<QString> &checkedOut) {
    QList<MenuEntry> m{{QStringLiteral("checkout"), QStringLiteral("Checkout")}};
    if (checkedOut) m << MenuEntry{QStringLiteral("pull"), tr_("gitc_pull_into") + u' ' + *checkedOut};
    return m;
}

QList<MenuEntry> stashMenu() {
    return {{QStringLiteral("apply"), QStringLiteral("Apply")},
            {QStringLiteral("pop"), QStringLiteral("Pop")},
            {QStringLiteral("drop"), QStringLiteral("Drop")}};
}

std::optional<MenuAnchor> menuAnchor(QPoint pos, QSize overlay) {
    if (overlay.width() <= 0 || overlay.height() <= 0) return std::nullopt;
    return MenuAnchor{pos.x(), pos.y(), overlay.width() - pos.x(), overlay.height() - pos.y()};
}

// ---- questions ----

QString branchWord(const std::optional<QString> &branch, bool detached) {
    if (const auto b = checkedOutBranch(branch, detached)) return *b;
    return QStringLiteral("HEAD");
}

std::optional<QString> checkedOutBranch(const std::optional<QString> &branch, bool detached) {
    if (detached || !branch || branch->isEmpty()) return std::nullopt;
    return branch;
}

QString checkoutCommitBody(const QString &hash) {
    return QStringLiteral("Checkout commit ") + first7(hash) + QStringLiteral(" (detached HEAD)?");
}

QString cherryPickBody(const QString &hash, const QString &branch) {
    return tr_("gitc_apply_commit") + u' ' + first7(hash) + u' ' + tr_("gitc_to") + u' ' + quoted(branch) + u'?';
}

QString resetTitle(const QString &mode) {
    QString bare = mode;
    while (bare.startsWith(u'-')) bare.remove(0, 1);
    return QStringLiteral("Reset ") + bare;
}

QString resetBody(const QString &hash, const QString &mode, const QString &branch) {
    QString body = tr_("gitc_move_branch") + u' ' + quoted(branch) + u' ' + tr_("gitc_to") + u' ' + first7(hash) +
                   QStringLiteral(" (") + mode + QStringLiteral(").");
    if (mode == QLatin1String("--hard")) body += QStringLiteral("\n\n") + tr_("gitc_hard_reset_warn");
    return body;
}

QString mergeBody(const QString &branch, const QString &current) {
    return QStringLiteral("Merge ") + quoted(branch) + u' ' + tr_("gitc_into_active_branch") + QStringLiteral(" (") +
           quoted(current) + QStringLiteral(")?");
}

QString rebaseBody(const QString &branch, const QString &current) {
    return QStringLiteral("Rebase ") + quoted(current) + u' ' + tr_("gitc_on_top_of") + u' ' + quoted(branch) +
           QStringLiteral("?\n\n") + tr_("gitc_rebase_rewrite_pre") + u' ' + branch + u'.';
}

QString deleteBranchBody(const QString &branch) { return tr_("gitc_delete_local_branch") + u' ' + quoted(branch) + u'?'; }

QString forceDeleteBody(const QString &branch) {
    return QStringLiteral("Branch ") + quoted(branch) + u' ' + tr_("gitc_not_merged_force");
}

QString stashRef(int position) { return QStringLiteral("stash@{") + QString::number(position) + u'}'; }

QString stashDropBody(int position) { return tr_("gitc_delete") + u' ' + stashRef(position) + u'?'; }

QString pullIntoTitle(const QString &branch) { return tr_("gitc_pull_into") + u' ' + quoted(branch); }

QString resetLocalTitle() { return QStringLiteral("Reset local branch"); }

QString resetLocalBody(const QString &local, const QString &remote, int commits) {
    return QStringLiteral("Local branch ") + quoted(local) + QStringLiteral(" has ") + QString::number(commits) +
           (commits == 1 ? QStringLiteral(" commit") : QStringLiteral(" commits")) + QStringLiteral(" that ") + remote +
           QStringLiteral(" lacks. Checking out ") + remote + QStringLiteral(" resets ") + quoted(local) +
           QStringLiteral(" to it, and those commits stay reachable only through the reflog. Reset it?");
}

QList<PullMode> pullModes() {
    return {{QStringLiteral("merge"), QStringLiteral("merge_type"), QStringLiteral("Merge"), QStringLiteral("git pull (merge)")},
            {QStringLiteral("rebase"), QStringLiteral("low_priority"), QStringLiteral("Rebase"), QStringLiteral("git pull --rebase")},
            {QStringLiteral("ff"), QStringLiteral("fast_forward"), QStringLiteral("Fast-forward only"),
             QStringLiteral("git pull --ff-only")}};
}

QString localNameOf(const QString &remoteBranch) {
    const qsizetype slash = remoteBranch.indexOf(u'/');
    return slash < 0 ? remoteBranch : remoteBranch.mid(slash + 1);
}

// ---- blame ----

QList<BlameLine> parseBlamePorcelain(const QString &out) {
    QList<BlameLine> lines;
    QHash<QString, QString> authors;
    QHash<QString, qint64> times;
    QString hash, author;
    qint64 time = 0;
    static const QLatin1String authorKey("author "), timeKey("author-time ");
    for (const QString &line : out.split(u'\n')) {
        if (line.startsWith(u'\t')) {
            lines.append({hash, author, time, line.mid(1)});
        } else if (isHex40(line)) {
            hash = line.left(40);
            author = authors.value(hash);
            time = times.value(hash, 0);
        } else if (line.startsWith(authorKey)) {
            author = line.mid(authorKey.size());
            authors.insert(hash, author);
        } else if (line.startsWith(timeKey)) {
            bool ok = false;
            const qint64 t = line.mid(timeKey.size()).trimmed().toLongLong(&ok);
            time = ok ? t : 0;
            times.insert(hash, time);
        }
    }
    return lines;
}

QString blameSubtitle(const QString &path, bool cut, int lineCount) {
    if (!cut) return path;
    return path + QStringLiteral(" · first ") + QString::number(kBlameLimit) + QStringLiteral(" of ") + QString::number(lineCount) +
           QStringLiteral(" lines");
}

bool startsBlock(const QList<BlameLine> &lines, int i) { return i == 0 || lines[i].hash != lines[i - 1].hash; }

QString blameShortHash(const QString &hash) { return hash.left(7); }

QString blameDate(qint64 authorTime) {
    if (authorTime < 1) return {};
    return QDateTime::fromSecsSinceEpoch(authorTime).toString(QStringLiteral("yyyy-MM-dd"));
}

QColor blameColor(const BlameLine &line) {
    return avatarColor(line.author.isEmpty() ? blameShortHash(line.hash) : line.author);
}

std::optional<int> textLineCount(const QByteArray &bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    int lines = 0;
    bool open = false; // characters since the last line end
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\n' || c == u'\r') {
            ++lines;
            open = false;
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            open = true;
        }
    }
    return lines + (open ? 1 : 0);
}

// ---- file history ----

QString fileHistoryFormat() {
    return QStringLiteral("%H") + kUnit + QStringLiteral("%an") + kUnit + QStringLiteral("%ar") + kUnit + QStringLiteral("%s");
}

QList<Commit> parseFileHistory(const QString &out) {
    QList<Commit> commits;
    for (const QString &line : out.split(u'\n')) {
        if (line.trimmed().isEmpty()) continue;
        const QStringList f = line.split(kUnit);
        if (f.size() < 4) continue;
        Commit c;
        c.hash = f[0];
        c.author = f[1];
        c.date = f[2];
        c.subject = f[3];
        commits << c;
    }
    return commits;
}

} // namespace GitHistoryRules
