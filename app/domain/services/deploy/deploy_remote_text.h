#pragma once
// The plain text work of a deploy session: quoting words for the remote shell, reading what the
// server prints (env files, git remotes, df, git status, the incoming log and diff), judging
// each preflight check from its command's output, and the check that lets a branch into a
// user-written step. No network and no widgets: the fuzz target links this file.
#include <QHash>
#include <QString>
#include <QStringList>

// The outcome of one remote command.
struct ExecResult {
    int exitCode = -1; // -1 when the server sent no exit status
    QString stdOut;
    QString stdErr;
    // stdout, then a newline and stderr when stderr is not empty, trimmed.
    QString combined() const;
};

// One line of a check list.
struct PreflightResult {
    QString label;
    bool passed = false;
    QString detail;
    bool operator==(const PreflightResult &) const = default;
};

// An env file's entries in their first order; a repeated key keeps its first place.
class DeployEnvMap {
public:
    void insert(const QString &key, const QString &value);
    bool contains(const QString &key) const { return m_values.contains(key); }
    QString value(const QString &key) const { return m_values.value(key); }
    const QStringList &keys() const { return m_keys; }
    qsizetype size() const { return m_keys.size(); }
    bool operator==(const DeployEnvMap &) const = default;

private:
    QStringList m_keys;
    QHash<QString, QString> m_values;
};

struct DeployEnvDiff {
    QStringList different;       // local keys the server holds with another value
    QStringList missingOnLocal;  // server keys the local map lacks
    QStringList missingOnServer; // local keys the server lacks
};

namespace DeployRemoteText {

// The value as one single-quoted shell word, each "'" written as '\''.
QString quoted(const QString &value);

// Every "{branch}" replaced by the branch, as written.
QString withBranch(const QString &command, const QString &branch);
// True when the branch may go into a user-written command: letters, digits (any script) and
// ". _ / + @ % , = -", not empty and not beginning with "-".
bool branchIsPlain(const QString &branch);

// Trimmed; "(tidak ada output)" when empty; the first line; past 100 characters cut with "…".
QString firstLine(const QString &text);
// owner/name of a git remote in URL or user@host:path form (".git" removed); empty for none.
QString repoPathFromUrl(const QString &url);

DeployEnvMap parseEnv(const QString &text);
DeployEnvDiff diffEnv(const DeployEnvMap &local, const DeployEnvMap &server);

// The used percentage from the df pipeline's output; 0 when it is not a number.
int diskPercent(const QString &output);

// "NO_CHANGES", or the "COMMITS:" and "FILES CHANGED:" sections.
QString incomingDiff(const QString &log, const QString &stat);

// The preflight checks judged from their commands' results.
PreflightResult repoCheck(const ExecResult &r, const QString &projectPath);
PreflightResult branchCheck(const QString &found, const QString &branch);
PreflightResult cleanCheck(const ExecResult &r);
PreflightResult envCheck(const ExecResult &r, const QString &envPath);
PreflightResult diskCheck(const ExecResult &r);
PreflightResult commandCheck(const QString &label, const ExecResult &r);
PreflightResult originCheck(const ExecResult &r, const QString &linkedRepo);
// "(URL kosong, dilewati)" for an empty URL, else the HTTP code curl printed.
PreflightResult healthCheck(const QString &url, const ExecResult *r);

} // namespace DeployRemoteText
