#pragma once
// The pure rules of the git client's remote operations and repository tools: which failures
// want credentials or a host-key answer, the environments and the askpass script of a retry,
// the argument lists of push and pull, and the readers of "remote -v", the clean dry run, the
// reflog, ssh's host-key messages, ssh-keyscan and "ssh -G". No process, no widget.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "domain/services/git/git_screen_rules.h"
#include "domain/services/git/git_types.h"

namespace GitRemoteRules {

// ---- failures ----
// stderr + "\n" + stdout lower-cased holds one of git's and ssh's words for a missing or failed
// login (nine texts, in order).
bool needsAuth(const GitResult &result);
// A URL that starts "git@" or "ssh://", or is empty, takes the SSH route; any other HTTPS.
bool isSshRoute(const QString &url);
// The host line of the login dialog: "remote" for an empty URL, else the URL's host (empty
// when it has none), else the whole text when it is no URL.
QString credsHostLine(const QString &url);

struct HostKeyFailure {
    enum Kind { none, unknown, changed } kind = none;
    QString host;    // empty when ssh did not name it
    int port = 22;
    QString keyType; // ssh's word ("ED25519", "RSA", "ECDSA"), empty when not named
};
// Reads ssh's refusal out of a failed run's error text: "Host key for H has changed" or "REMOTE
// HOST IDENTIFICATION HAS CHANGED" (changed); "No T host key is known for H" or "Host key
// verification failed." (unknown). H may be "[host]:port".
HostKeyFailure hostKeyFailure(const GitResult &result);
// "[h]:p" -> (h, p); "h" -> (h, 22).
std::pair<QString, int> splitHostPort(const QString &text);
// The host and port of an SSH remote address ("user@h:path", "ssh://user@h:p/path"); absent for
// other addresses.
std::optional<std::pair<QString, int>> sshHostOf(const QString &url);

// ---- environments and the askpass script ----
// GIT_TERMINAL_PROMPT=0 and GIT_SSH_COMMAND = ssh (quoted) with BatchMode and a connect limit.
QMap<QString, QString> noPromptEnv(const QString &sshProgram = QStringLiteral("ssh"));
// The eight entries of a retry, in order (DISPLAY as inherited: no entry of its own).
QList<std::pair<QString, QString>> askpassEntries(const QString &script, const QString &secret, const QString &user,
                                                  const QString &sshProgram = QStringLiteral("ssh"));
QMap<QString, QString> askpassEnv(const QString &script, const QString &secret, const QString &user = {},
                                  const QString &sshProgram = QStringLiteral("ssh"));
// The askpass script: user-name prompts get GIT_GUI_USER, a "try again" prompt an empty line
// (so ssh-add stops on a wrong passphrase), every other prompt GIT_GUI_PASS.
QByteArray askpassScript();
// The one-shot credential helper of a retry: answers "get" with GIT_GUI_USER and GIT_GUI_PASS
// and ignores "store" and "erase", so it keeps nothing.
QByteArray credentialHelperScript();
// The options that make that helper the only one of a retried run: the user's helpers are
// reset first, so a typed secret never reaches a helper the user did not choose for it.
QStringList oneShotHelperOptions(const QString &script);
// The sequence editor of an interactive rebase: writes GIT_GUI_TODO over its first argument.
QByteArray sequenceScript();
// The option pair that ends an HTTP transfer standing still for 30 s (a moving one is never cut).
QStringList httpStallOptions();
// A program name made safe for the shell line git runs GIT_SSH_COMMAND through.
QString shellQuote(const QString &word);

// ---- push and pull ----
// The upstream fallback: a failed push whose stderr holds "has no upstream" on a branch becomes
// "push", "-u", "origin", branch. Absent when it does not apply.
std::optional<QStringList> upstreamFallback(const QStringList &args, const GitResult &result,
                                            const std::optional<QString> &currentBranch);
// "rebase" -> "--rebase", "ff" -> "--ff-only", anything else "--no-rebase".
QString pullOption(const QString &mode);
QStringList pushToBranchArgs(const QString &branch, const PushChoice &choice);
// Remote-tracking names without those ending "/HEAD", order kept.
QStringList remoteBranchNames(const QList<GitRef> &remoteBranches);
// "origin/feature/x" -> ("origin", "feature/x"); absent when the first "/" is missing or first.
std::optional<std::pair<QString, QString>> splitRemoteBranch(const QString &name);

// ---- remotes ----
struct Remote {
    QString name, url;
    bool operator==(const Remote &) const = default;
};
// The "(fetch)" lines of "remote -v", in order of first appearance; a later line of a name
// replaces its address.
QList<Remote> parseRemotes(const QString &out);

// ---- clean-up and recovery ----
// The names after "Would remove " of a "clean -nd" run, unquoted, in order.
QStringList parseCleanDryRun(const QString &out);
struct ReflogEntry {
    QString hash, selector, subject;
    bool operator==(const ReflogEntry &) const = default;
};
// Lines of "%h" U+001F "%gd" U+001F "%gs"; blank lines and lines of fewer than three fields skipped.
QList<ReflogEntry> parseReflog(const QString &out);
QString reflogFormat();
QString undoBody(const QString &lastSubject);
QString restoreBody(const ReflogEntry &entry);

// ---- interactive rebase ----
// Lines of "%H" U+001F "%s", newest first, each a pick.
QList<RebaseItem> parseRebaseLog(const QString &out);
// The todo text of a plan given newest first: oldest first, drops left out, a first squash or
// fixup turned into pick; absent when every row is dropped.
std::optional<QString> rebaseTodo(const QList<RebaseItem> &newestFirst);

// ---- host keys ----
struct ScannedKey {
    QString type; // "ssh-ed25519", ...
    QString blob; // base64
};
// The keys of an ssh-keyscan answer ("host type base64" lines, comments skipped).
QList<ScannedKey> parseKeyscan(const QString &out);
// The key whose type matches ssh's word (ED25519 -> ssh-ed25519, RSA -> ssh-rsa/rsa-sha2-*,
// ECDSA -> ecdsa-*), else the first.
std::optional<ScannedKey> pickKey(const QList<ScannedKey> &keys, const QString &sshWord);
// "SHA256:" + unpadded base64 of the SHA-256 of the key blob.
QString fingerprint(const ScannedKey &key);
struct SshConfig {
    QString knownHostsFile; // the first user known-hosts file; "~/" expanded with `home`
    bool hashKnownHosts = false;
};
SshConfig parseSshG(const QString &out, const QString &home);
// The known-hosts line of a key: "host" (port 22) or "[host]:port", hashed as "|1|salt|hmac"
// when asked, then the type and the blob.
QString knownHostsLine(const QString &host, int port, const ScannedKey &key, bool hashed,
                       const QByteArray &salt = {});

} // namespace GitRemoteRules
