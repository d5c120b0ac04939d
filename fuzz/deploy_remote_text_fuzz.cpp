// The deploy session's readers of server output over any text (env files, git remotes, df,
// git status, command output, the incoming log and diff), and the branch rule: a branch it lets
// into a user-written step reads as exactly one plain word under the POSIX word splitter below.
#include <optional>

#include "domain/services/deploy/deploy_remote_text.h"
#include "fuzz_input.h"

namespace {

// The words of a command line, or nothing when the line holds anything the shell would expand
// or treat as an operator or a quote (only plain words separated by blanks come back).
std::optional<QStringList> plainWords(const QString &line) {
    static const QString special = QStringLiteral("'\"\\$`|&;<>()*?[]{}~#!\n\r\t");
    QStringList words;
    QString word;
    for (const QChar c : line) {
        if (c == u' ') {
            if (!word.isEmpty()) words << std::exchange(word, QString());
            continue;
        }
        if (special.contains(c) || c.isSpace() || c.category() == QChar::Other_Control) return std::nullopt;
        word += c;
    }
    if (!word.isEmpty()) words << word;
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace DeployRemoteText;
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QString text = fuzz::textOrUtf16Of(selector, data, size);

    const DeployEnvMap env = parseEnv(text);
    for (const QString &k : env.keys()) fuzz::require(!k.isEmpty() && !k.startsWith(u'#') && !k.contains(u'\n'));
    const DeployEnvDiff self = diffEnv(env, env);
    fuzz::require(self.different.isEmpty() && self.missingOnLocal.isEmpty() && self.missingOnServer.isEmpty());
    const DeployEnvMap half = parseEnv(text.left(text.size() / 2));
    const DeployEnvDiff d = diffEnv(half, env);
    for (const QString &k : d.different + d.missingOnServer) fuzz::require(half.contains(k));
    for (const QString &k : d.missingOnLocal) fuzz::require(env.contains(k) && !half.contains(k));

    (void)repoPathFromUrl(text);
    const QString first = firstLine(text);
    fuzz::require(!first.contains(u'\n') && first.size() <= 101);
    (void)diskPercent(text);

    const ExecResult out{int(selector) - 128, text, text.right(7)};
    (void)repoCheck(out, text);
    (void)cleanCheck(out);
    (void)diskCheck(out);
    (void)envCheck(out, text);
    (void)originCheck(out, text.left(12));
    (void)commandCheck(text, out);
    (void)healthCheck(text, &out);
    const QString diff = incomingDiff(text.left(text.size() / 3), text.mid(text.size() / 3));
    fuzz::require(diff == u"NO_CHANGES" || diff.startsWith(u"COMMITS:\n"));

    // Quoting: the word is wrapped whole and keeps no bare quote inside.
    const QString q = quoted(text);
    fuzz::require(q.startsWith(u'\'') && q.endsWith(u'\'') && q.size() >= 2);

    for (const QString &branch : {text, text.trimmed(), text.section(u'\n', 0, 0)}) {
        if (!branchIsPlain(branch)) continue;
        const auto words = plainWords(withBranch(QStringLiteral("git pull origin {branch}"), branch));
        fuzz::require(words && *words == (QStringList{QStringLiteral("git"), QStringLiteral("pull"), QStringLiteral("origin"), branch}));
        fuzz::require(!branch.startsWith(u'-'));
    }
    return 0;
}
