#include "domain/services/git/editor_git_rules.h"

#include <QRegularExpression>

#include "domain/services/git/git_parse.h"

namespace EditorGitRules {

bool staged(const FileStatus &f) { return !f.conflicted() && f.x != u' ' && f.x != u'?'; }

bool hasWorktreeChange(const FileStatus &f) { return f.untracked() || (!f.conflicted() && f.y != u' '); }

QString letter(const FileStatus &f) {
    if (f.conflicted()) return QStringLiteral("C");
    if (f.untracked()) return QStringLiteral("U");
    const QString l = staged(f) ? f.x : f.y;
    return l.trimmed().isEmpty() ? QStringLiteral("M") : l;
}

QList<FileStatus> conflicts(const QList<FileStatus> &files) {
    QList<FileStatus> out;
    for (const FileStatus &f : files)
        if (f.conflicted()) out.append(f);
    return out;
}

QList<FileStatus> stagedFiles(const QList<FileStatus> &files) {
    QList<FileStatus> out;
    for (const FileStatus &f : files)
        if (staged(f) && !f.untracked()) out.append(f);
    return out;
}

QList<FileStatus> unstagedFiles(const QList<FileStatus> &files) {
    QList<FileStatus> out;
    for (const FileStatus &f : files)
        if (hasWorktreeChange(f) && !f.conflicted()) out.append(f);
    return out;
}

QColor statusColor(const QString &letter) {
    if (letter == u'A') return QColor::fromRgba(0xFF10B981);
    if (letter == u'D') return QColor::fromRgba(0xFFEF5350);
    if (letter == u'U') return QColor::fromRgba(0xFF6366F1);
    if (letter == u'R') return QColor::fromRgba(0xFF06B6D4);
    if (letter == u'C') return QColor::fromRgba(0xFFFF9800);
    return QColor::fromRgba(0xFFF59E0B);
}

QColor commitFileColor(const QString &letter) {
    if (letter == u'A') return QColor::fromRgba(0xFF10B981);
    if (letter == u'D') return QColor::fromRgba(0xFFEF5350);
    if (letter == u'R') return QColor::fromRgba(0xFF06B6D4);
    return QColor::fromRgba(0xFFF59E0B);
}

QList<PanelCommit> parseLog(const QString &out) {
    QList<PanelCommit> commits;
    for (const QString &line : out.split(u'\n')) {
        if (line.trimmed().isEmpty()) continue;
        const QStringList p = line.split(QChar(0x1F));
        if (p.size() < 4) continue;
        commits.append({p[0], p[1], p[2], p[3]});
    }
    return commits;
}

QList<std::pair<QString, QString>> parseNameStatusZ(const QString &out) {
    QList<std::pair<QString, QString>> entries;
    const QStringList f = out.split(QChar(0));
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QString status = f[i].trimmed();
        if (status.isEmpty()) continue;
        const bool twoPaths = status.startsWith(u'R') || status.startsWith(u'C');
        const qsizetype pathAt = i + (twoPaths ? 2 : 1);
        if (pathAt >= f.size()) break;
        entries.append({status, f[pathAt]});
        i = pathAt;
    }
    return entries;
}

bool needsUpstream(const GitResult &result) {
    if (result.exitCode == 0) return false;
    const QString &e = result.stdErr;
    return e.contains(QLatin1String("has no upstream")) || e.contains(QLatin1String("no upstream branch")) ||
           e.contains(QLatin1String("set the remote as upstream"));
}

QString cleanBranchName(const QString &text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    static const QRegularExpression removed(QStringLiteral(R"([~^:?*\[\]\\])"));
    return text.trimmed().replace(blanks, QStringLiteral("-")).remove(removed);
}

QString cleanErr(const GitResult &result) { return GitParse::cleanErr(result); }

} // namespace EditorGitRules
