#pragma once
// The code editor git panel's reading of git's answers: which section an entry stands in and
// with which letter and colour, its commit list, a commit's files, and its branch names.
#include <QColor>
#include <QList>
#include <QString>
#include <utility>

#include "domain/services/git/git_types.h"

struct PanelCommit {
    QString hash, author, when, subject;
    QString shortHash() const { return hash.size() < 7 ? hash : hash.left(7); }
    bool operator==(const PanelCommit &) const = default;
};

namespace EditorGitRules {

bool staged(const FileStatus &f);
bool hasWorktreeChange(const FileStatus &f);
// "C" conflicted, "U" untracked, else the index letter when staged or the work-tree letter; blank → "M".
QString letter(const FileStatus &f);
QList<FileStatus> conflicts(const QList<FileStatus> &files);
QList<FileStatus> stagedFiles(const QList<FileStatus> &files);
QList<FileStatus> unstagedFiles(const QList<FileStatus> &files);
QColor statusColor(const QString &letter);
// The commit dialog's letter colours.
QColor commitFileColor(const QString &letter);

// Lines of four U+001F-separated fields (hash, author, relative date, subject).
QList<PanelCommit> parseLog(const QString &out);
// "show --name-status -z": (status, path) pairs in output order; a rename or copy gives its new path.
QList<std::pair<QString, QString>> parseNameStatusZ(const QString &out);
// A push that failed only because the branch has no upstream yet.
bool needsUpstream(const GitResult &result);
// Trimmed, runs of white space to "-", the characters ~ ^ : ? * [ ] \ removed.
QString cleanBranchName(const QString &text);
// The first two non-blank lines of stderr (stdout when stderr is blank) joined with " · ".
QString cleanErr(const GitResult &result);

} // namespace EditorGitRules
