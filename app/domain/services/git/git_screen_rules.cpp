#include "domain/services/git/git_screen_rules.h"

#include <functional>

#include <algorithm>

namespace GitRules {

bool isStaged(const FileStatus &f) { return !f.conflicted() && f.x != QLatin1String(" ") && f.x != QLatin1String("?"); }

QList<FileStatus> stagedFiles(const QList<FileStatus> &files) {
    QList<FileStatus> out;
    for (const FileStatus &f : files)
        if (isStaged(f) && !f.untracked()) out << f;
    return out;
}

QList<FileStatus> unstagedFiles(const QList<FileStatus> &files) {
    QList<FileStatus> out;
    for (const FileStatus &f : files)
        if (!f.conflicted() && (!isStaged(f) || f.untracked())) out << f;
    return out;
}

Badge statusColor(const QString &letter) {
    const QColor amber(0xF5, 0x9E, 0x0B), green(0x34, 0xC7, 0x59), red(0xFF, 0x37, 0x5F), blue(0x2E, 0xA8, 0xE6),
        grey(0x8E, 0x8E, 0x93);
    if (letter == QLatin1String("M")) return {amber, letter};
    if (letter == QLatin1String("A")) return {green, letter};
    if (letter == QLatin1String("D")) return {red, letter};
    if (letter == QLatin1String("R") || letter == QLatin1String("C")) return {blue, letter};
    if (letter == QLatin1String("?")) return {grey, QStringLiteral("U")};
    return {grey, letter.trimmed().isEmpty() ? QStringLiteral("•") : letter};
}

QString lastSegment(const QString &path) { return path.split(u'/').last(); }

QStringList visibleProjects(const ProjectsView &v) {
    QStringList out = v.recent;
    if (v.sort == QLatin1String("recent"))
        std::stable_sort(out.begin(), out.end(), [&](const QString &a, const QString &b) {
            return v.lastOpened.value(a, 0) > v.lastOpened.value(b, 0);
        });
    else if (v.sort == QLatin1String("frequent"))
        std::stable_sort(out.begin(), out.end(), [&](const QString &a, const QString &b) {
            return v.openCounts.value(a, 0) > v.openCounts.value(b, 0);
        });
    else if (v.sort == QLatin1String("name"))
        std::stable_sort(out.begin(), out.end(), [](const QString &a, const QString &b) {
            return lastSegment(a).toLower() < lastSegment(b).toLower();
        });
    const QString filter = v.filter.trimmed().toLower();
    if (filter.isEmpty()) return out;
    QStringList kept;
    for (const QString &p : out)
        if (p.toLower().contains(filter) || lastSegment(p).toLower().contains(filter)) kept << p;
    return kept;
}

std::optional<QString> cloneFolderName(const QString &url) {
    QString name = url.trimmed();
    while (name.endsWith(u'/')) name.chop(1);
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u':'));
    name = name.mid(cut + 1);
    if (name.endsWith(QLatin1String(".git"))) name.chop(4);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return std::nullopt;
    return name;
}

QString capitalised(const QString &op) { return op.isEmpty() ? op : op.left(1).toUpper() + op.mid(1); }

QList<QStringList> abortOrder(const QString &op) {
    QList<QStringList> out;
    if (!op.isEmpty()) out << QStringList{op, QStringLiteral("--abort")};
    for (const char *o : {"merge", "rebase", "cherry-pick"}) out << QStringList{QString::fromLatin1(o), QStringLiteral("--abort")};
    return out;
}

CompareStart compareStart(const QStringList &refs, const std::optional<QString> &currentBranch) {
    CompareStart s;
    if (refs.isEmpty()) return s;
    s.base = currentBranch && !currentBranch->isEmpty() ? *currentBranch : refs.first();
    s.compare = refs.last();
    for (const QString &r : refs)
        if (r != s.base) {
            s.compare = r;
            break;
        }
    return s;
}

QString initialRemote(const QStringList &remotes) {
    if (remotes.contains(QStringLiteral("origin"))) return QStringLiteral("origin");
    return remotes.isEmpty() ? QString() : remotes.first();
}

QStringList pushSuggestions(const QStringList &remoteBranches, const QString &remote, const QString &filter) {
    const QString prefix = remote + u'/';
    QStringList out;
    for (const QString &b : remoteBranches)
        if (b.startsWith(prefix)) out << b.mid(prefix.size());
    if (filter.trimmed().isEmpty()) return out;
    QStringList kept;
    for (const QString &b : std::as_const(out))
        if (b.toLower().contains(filter.toLower())) kept << b;
    return kept;
}

QString verb(RebaseAction a) {
    switch (a) {
    case RebaseAction::pick: return QStringLiteral("pick");
    case RebaseAction::reword: return QStringLiteral("reword");
    case RebaseAction::squash: return QStringLiteral("squash");
    case RebaseAction::fixup: return QStringLiteral("fixup");
    case RebaseAction::drop: return QStringLiteral("drop");
    }
    return {};
}

QString label(RebaseAction a) {
    const QString v = verb(a);
    return v.left(1).toUpper() + v.mid(1);
}

QColor color(RebaseAction a) {
    switch (a) {
    case RebaseAction::pick: return QColor(0x34, 0xC7, 0x59);
    case RebaseAction::reword: return QColor(0x2E, 0xA8, 0xE6);
    case RebaseAction::squash:
    case RebaseAction::fixup: return QColor(0xAF, 0x52, 0xDE);
    case RebaseAction::drop: return QColor(0xEF, 0x44, 0x44);
    }
    return {};
}

QList<RebaseAction> allActions() {
    return {RebaseAction::pick, RebaseAction::reword, RebaseAction::squash, RebaseAction::fixup, RebaseAction::drop};
}

QString aiDiff(const QString &diff) {
    if (diff.size() <= kAiDiffLimit) return diff;
    return diff.left(kAiDiffLimit) + QStringLiteral("\n… (diff truncated)");
}

QString aiUserText(const QString &diff) {
    return QStringLiteral("Write a commit message for this git diff:\n\n```diff\n") + diff + QStringLiteral("\n```");
}

QString aiSystemPrompt() {
    return QStringList{
        QStringLiteral("You are an expert software engineer writing a git commit message."),
        QStringLiteral("Follow the Conventional Commits style: \"<type>(<optional scope>): <subject>\"."),
        QStringLiteral("Types: feat, fix, refactor, perf, docs, style, test, chore, build, ci."),
        QStringLiteral("Rules:"),
        QStringLiteral("- Subject line max ~72 chars, imperative mood, lowercase after the colon, no trailing period."),
        QStringLiteral("- If the change is non-trivial, add a blank line then 1-4 concise bullet points (\"- ...\") "
                       "describing what changed and why."),
        QStringLiteral("- Base the message ONLY on the actual diff. Do NOT invent changes."),
        QStringLiteral("- Output ONLY the commit message — no code fences, no preamble, no quotes."),
    }
        .join(u'\n');
}

PanelPlan panelPlan(int width, int centreNeed, bool railWanted, bool sidebarWanted, bool rightWanted, GitPanel pinned) {
    PanelPlan plan{railWanted, sidebarWanted, rightWanted, rightWanted ? kRightWidth : 0};
    const auto used = [&plan] {
        return (plan.rail ? kRailWidth + 1 : 0) + (plan.sidebar ? kSidebarWidth + 1 : 0) + (plan.right ? plan.rightWidth + 1 : 0);
    };
    const auto fits = [&] { return width - used() >= centreNeed; };
    struct Step {
        GitPanel panel;
        bool hides; // else it narrows
        std::function<void()> apply;
    };
    QList<Step> steps{{GitPanel::rail, true, [&plan] { plan.rail = false; }},
                      {GitPanel::right, false,
                       [&] {
                           const int shortBy = centreNeed - (width - used());
                           plan.rightWidth = std::max(kRightMinWidth, plan.rightWidth - shortBy);
                       }},
                      {GitPanel::sidebar, true, [&plan] { plan.sidebar = false; }},
                      {GitPanel::right, true, [&plan] {
                           plan.right = false;
                           plan.rightWidth = 0;
                       }}};
    // The pinned panel's steps come last, and it never goes.
    std::stable_partition(steps.begin(), steps.end(), [pinned](const Step &s) { return s.panel != pinned; });
    for (const Step &s : steps) {
        if (fits()) break;
        if (s.hides && s.panel == pinned) continue;
        s.apply();
    }
    // The right panel takes back what a later step freed.
    if (plan.right) plan.rightWidth = std::clamp(width - centreNeed - (used() - plan.rightWidth - 1) - 1, kRightMinWidth, kRightWidth);
    return plan;
}

} // namespace GitRules
