#include "domain/services/git/git_remote_rules.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include "core/l10n/app_strings.h"
#include "domain/services/git/git_parse.h"

namespace GitRemoteRules {

namespace {
const QChar kRemoteUnitSep(0x1F);
// A remote that never answers ends the connection attempt instead of the busy bar staying.
const QString kRemoteConnectLimit = QStringLiteral(" -o ConnectTimeout=15");
} // namespace

// ---- failures ----

bool needsAuth(const GitResult &result) {
    static const char *const kWords[] = {"authentication failed",  "permission denied", "could not read username",
                                         "could not read password", "passphrase",        "host key verification failed",
                                         "terminal prompts disabled", "publickey",       "invalid username or password"};
    const QString text = (result.stdErr + u'\n' + result.stdOut).toLower();
    for (const char *w : kWords)
        if (text.contains(QLatin1String(w))) return true;
    return false;
}

bool isSshRoute(const QString &url) {
    return url.isEmpty() || url.startsWith(QLatin1String("git@")) || url.startsWith(QLatin1String("ssh://"));
}

QString credsHostLine(const QString &url) {
    if (url.isEmpty()) return QStringLiteral("remote");
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid()) return url;
    return u.host();
}

std::pair<QString, int> splitHostPort(const QString &text) {
    static const QRegularExpression bracketed(QStringLiteral("^\\[([^\\]]+)\\]:(\\d+)$"));
    const auto m = bracketed.match(text);
    if (m.hasMatch()) return {m.captured(1), m.captured(2).toInt()};
    return {text, 22};
}

HostKeyFailure hostKeyFailure(const GitResult &result) {
    const QString text = result.stdErr + u'\n' + result.stdOut;
    HostKeyFailure f;
    static const QRegularExpression changed(QStringLiteral("Host key for (\\S+) has changed"));
    static const QRegularExpression unknown(QStringLiteral("No (\\S+) host key is known for (\\S+)"));
    if (const auto m = changed.match(text); m.hasMatch()) {
        f.kind = HostKeyFailure::changed;
        std::tie(f.host, f.port) = splitHostPort(m.captured(1));
    } else if (text.contains(QLatin1String("REMOTE HOST IDENTIFICATION HAS CHANGED"))) {
        f.kind = HostKeyFailure::changed;
    } else if (const auto m = unknown.match(text); m.hasMatch()) {
        f.kind = HostKeyFailure::unknown;
        f.keyType = m.captured(1);
        std::tie(f.host, f.port) = splitHostPort(m.captured(2));
    } else if (text.contains(QLatin1String("Host key verification failed."))) {
        f.kind = HostKeyFailure::unknown;
    }
    return f;
}

std::optional<std::pair<QString, int>> sshHostOf(const QString &url) {
    if (url.startsWith(QLatin1String("ssh://"))) {
        const QUrl u(url);
        if (!u.isValid() || u.host().isEmpty()) return std::nullopt;
        return std::make_pair(u.host(), u.port(22));
    }
    static const QRegularExpression scp(QStringLiteral("^(?:[^@/:]+@)?([^@/:\\[]+):(?!//)"));
    const auto m = scp.match(url);
    if (!m.hasMatch()) return std::nullopt;
    return std::make_pair(m.captured(1), 22);
}

// ---- environments and scripts ----

QString shellQuote(const QString &word) { // called qualified: ADL on QString also finds the global one
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./=:+-]+\\z"));
    if (plain.match(word).hasMatch()) return word;
    QString q = word;
    q.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + q + u'\'';
}

QMap<QString, QString> noPromptEnv(const QString &sshProgram) {
    return {{QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0")},
            {QStringLiteral("GIT_SSH_COMMAND"), GitRemoteRules::shellQuote(sshProgram) + QStringLiteral(" -o BatchMode=yes") + kRemoteConnectLimit}};
}

QList<std::pair<QString, QString>> askpassEntries(const QString &script, const QString &secret, const QString &user,
                                                  const QString &sshProgram) {
    return {{QStringLiteral("GIT_ASKPASS"), script},
            {QStringLiteral("SSH_ASKPASS"), script},
            {QStringLiteral("SSH_ASKPASS_REQUIRE"), QStringLiteral("force")},
            // OpenSSH needs no display with SSH_ASKPASS_REQUIRE=force: the inherited one stays.
            {QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY")},
            {QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0")},
            {QStringLiteral("GIT_GUI_USER"), user},
            {QStringLiteral("GIT_GUI_PASS"), secret},
            {QStringLiteral("GIT_SSH_COMMAND"), GitRemoteRules::shellQuote(sshProgram) + kRemoteConnectLimit}};
}

QMap<QString, QString> askpassEnv(const QString &script, const QString &secret, const QString &user,
                                  const QString &sshProgram) {
    QMap<QString, QString> env;
    for (const auto &[k, v] : askpassEntries(script, secret, user, sshProgram)) env.insert(k, v);
    return env;
}

QByteArray askpassScript() {
    return QByteArrayLiteral("#!/bin/sh\n"
                             "case \"$1\" in\n"
                             "  *\"try again\"*) printf '\\n' ;;\n"
                             "  *[Uu]sername*) printf '%s\\n' \"$GIT_GUI_USER\" ;;\n"
                             "  *) printf '%s\\n' \"$GIT_GUI_PASS\" ;;\n"
                             "esac\n");
}

QByteArray credentialHelperScript() {
    return QByteArrayLiteral("#!/bin/sh\n"
                             "[ \"$1\" = get ] || exit 0\n"
                             "printf 'username=%s\\npassword=%s\\n' \"$GIT_GUI_USER\" \"$GIT_GUI_PASS\"\n");
}

QStringList oneShotHelperOptions(const QString &script) {
    // "!" runs the helper through the shell: the path is quoted, so a blank in it is harmless.
    return {QStringLiteral("-c"), QStringLiteral("credential.helper="), QStringLiteral("-c"),
            QStringLiteral("credential.helper=!") + GitRemoteRules::shellQuote(script)};
}

QByteArray sequenceScript() {
    return QByteArrayLiteral("#!/bin/sh\n"
                             "printf '%s\\n' \"$GIT_GUI_TODO\" > \"$1\"\n");
}

QStringList httpStallOptions() {
    return {QStringLiteral("-c"), QStringLiteral("http.lowSpeedLimit=1"), QStringLiteral("-c"),
            QStringLiteral("http.lowSpeedTime=30")};
}

// ---- push and pull ----

std::optional<QStringList> upstreamFallback(const QStringList &args, const GitResult &result,
                                            const std::optional<QString> &currentBranch) {
    if (result.ok() || !result.stdErr.contains(QLatin1String("has no upstream"))) return std::nullopt;
    if (!currentBranch || currentBranch->isEmpty() || args.isEmpty() || args.first() != QLatin1String("push"))
        return std::nullopt;
    return QStringList{QStringLiteral("push"), QStringLiteral("-u"), QStringLiteral("origin"), *currentBranch};
}

QString pullOption(const QString &mode) {
    if (mode == QLatin1String("rebase")) return QStringLiteral("--rebase");
    if (mode == QLatin1String("ff")) return QStringLiteral("--ff-only");
    return QStringLiteral("--no-rebase");
}

QStringList pushToBranchArgs(const QString &branch, const PushChoice &choice) {
    QStringList args{QStringLiteral("push")};
    if (choice.setUpstream) args << QStringLiteral("-u");
    if (choice.force) args << QStringLiteral("--force-with-lease");
    args << choice.remote << branch + u':' + choice.branch;
    return args;
}

QStringList remoteBranchNames(const QList<GitRef> &remoteBranches) {
    QStringList out;
    for (const GitRef &r : remoteBranches)
        if (!r.name.endsWith(QLatin1String("/HEAD"))) out << r.name;
    return out;
}

std::optional<std::pair<QString, QString>> splitRemoteBranch(const QString &name) {
    const qsizetype slash = name.indexOf(u'/');
    if (slash <= 0) return std::nullopt;
    return std::make_pair(name.left(slash), name.mid(slash + 1));
}

// ---- remotes ----

QList<Remote> parseRemotes(const QString &out) {
    static const QRegularExpression line(QStringLiteral("^(\\S+)\\s+(\\S+)\\s+\\(fetch\\)"));
    QList<Remote> remotes;
    for (const QString &raw : out.split(u'\n')) {
        const auto m = line.match(raw.trimmed());
        if (!m.hasMatch()) continue;
        auto it = std::find_if(remotes.begin(), remotes.end(), [&](const Remote &r) { return r.name == m.captured(1); });
        if (it != remotes.end())
            it->url = m.captured(2);
        else
            remotes.append({m.captured(1), m.captured(2)});
    }
    return remotes;
}

// ---- clean-up and recovery ----

QStringList parseCleanDryRun(const QString &out) {
    static const QRegularExpression line(QStringLiteral("^Would remove (.+)$"));
    QStringList names;
    for (const QString &raw : out.split(u'\n')) {
        const auto m = line.match(raw.trimmed());
        // git quotes names with special characters; the path after "--" must be the real one.
        if (m.hasMatch()) names << GitParse::unquoteCPath(m.captured(1));
    }
    return names;
}

QString reflogFormat() { return QStringLiteral("--format=%h") + kRemoteUnitSep + QStringLiteral("%gd") + kRemoteUnitSep + QStringLiteral("%gs"); }

QList<ReflogEntry> parseReflog(const QString &out) {
    QList<ReflogEntry> entries;
    for (const QString &line : out.split(u'\n')) {
        if (line.trimmed().isEmpty()) continue;
        const QStringList parts = line.split(kRemoteUnitSep);
        if (parts.size() < 3) continue;
        entries.append({parts[0], parts[1], parts[2]});
    }
    return entries;
}

QString undoBody(const QString &lastSubject) {
    QString body = tr_("gitc_undo_last_body_pre");
    if (!lastSubject.isEmpty()) body += QStringLiteral("\n\n") + tr_("gitc_last_action") + QStringLiteral(": ") + lastSubject;
    return body + QStringLiteral("\n\n") + tr_("gitc_undo_last_body_post");
}

QString restoreBody(const ReflogEntry &entry) {
    return QStringLiteral("Reset --hard ") + tr_("gitc_to") + u' ' + entry.selector + QStringLiteral(" (") + entry.hash +
           QStringLiteral(")?") + QStringLiteral("\n\n") + tr_("gitc_worktree_will_change");
}

// ---- interactive rebase ----

QList<RebaseItem> parseRebaseLog(const QString &out) {
    QList<RebaseItem> items;
    for (const QString &line : out.split(u'\n')) {
        if (line.trimmed().isEmpty()) continue;
        const QStringList parts = line.split(kRemoteUnitSep);
        if (parts.size() < 2) continue;
        items.append({parts[0], parts[1], RebaseAction::pick});
    }
    return items;
}

std::optional<QString> rebaseTodo(const QList<RebaseItem> &newestFirst) {
    QList<RebaseItem> todo;
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it)
        if (it->action != RebaseAction::drop) todo.append(*it);
    if (todo.isEmpty()) return std::nullopt;
    // The oldest commit has nothing before it in the plan to fold into.
    if (todo.first().action == RebaseAction::squash || todo.first().action == RebaseAction::fixup)
        todo.first().action = RebaseAction::pick;
    QStringList lines;
    for (const RebaseItem &i : todo) lines << GitRules::verb(i.action) + u' ' + i.sha;
    return lines.join(u'\n');
}

// ---- host keys ----

QList<ScannedKey> parseKeyscan(const QString &out) {
    QList<ScannedKey> keys;
    for (const QString &raw : out.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const QStringList parts = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (parts.size() < 3) continue;
        keys.append({parts[1], parts[2]});
    }
    return keys;
}

std::optional<ScannedKey> pickKey(const QList<ScannedKey> &keys, const QString &sshWord) {
    if (keys.isEmpty()) return std::nullopt;
    const QString w = sshWord.toUpper();
    for (const ScannedKey &k : keys) {
        if (w == QLatin1String("ED25519") && k.type == QLatin1String("ssh-ed25519")) return k;
        if (w == QLatin1String("RSA") && (k.type == QLatin1String("ssh-rsa") || k.type.startsWith(QLatin1String("rsa-sha2"))))
            return k;
        if (w == QLatin1String("ECDSA") && k.type.startsWith(QLatin1String("ecdsa-"))) return k;
    }
    return keys.first();
}

QString fingerprint(const ScannedKey &key) {
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromBase64(key.blob.toLatin1()), QCryptographicHash::Sha256);
    return QStringLiteral("SHA256:") + QString::fromLatin1(digest.toBase64(QByteArray::OmitTrailingEquals));
}

SshConfig parseSshG(const QString &out, const QString &home) {
    SshConfig c;
    for (const QString &raw : out.split(u'\n')) {
        const QStringList parts = raw.trimmed().split(u' ', Qt::SkipEmptyParts);
        if (parts.size() < 2) continue;
        const QString key = parts[0].toLower();
        if (key == QLatin1String("userknownhostsfile") && c.knownHostsFile.isEmpty()) {
            QString file = parts[1];
            if (file.startsWith(QLatin1String("~/"))) file = home + file.mid(1);
            c.knownHostsFile = file;
        } else if (key == QLatin1String("hashknownhosts")) {
            c.hashKnownHosts = parts[1].toLower() == QLatin1String("yes");
        }
    }
    return c;
}

QString knownHostsLine(const QString &host, int port, const ScannedKey &key, bool hashed, const QByteArray &salt) {
    const QString name = port == 22 ? host : QStringLiteral("[%1]:%2").arg(host).arg(port);
    QString first = name;
    if (hashed) {
        QByteArray s = salt;
        if (s.isEmpty()) {
            s.resize(20);
            for (char &ch : s) ch = char(QRandomGenerator::system()->bounded(256));
        }
        const QByteArray mac = QMessageAuthenticationCode::hash(name.toUtf8(), s, QCryptographicHash::Sha1);
        first = QStringLiteral("|1|") + QString::fromLatin1(s.toBase64()) + u'|' + QString::fromLatin1(mac.toBase64());
    }
    return first + u' ' + key.type + u' ' + key.blob;
}

} // namespace GitRemoteRules
