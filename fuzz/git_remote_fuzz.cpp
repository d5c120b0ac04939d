// What the git client's remote operations read from git and ssh: "remote -v", the clean dry
// run, the reflog and rebase log lines, ssh's host-key refusals, ssh-keyscan and "ssh -G".
#include "domain/services/git/git_remote_rules.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    namespace R = GitRemoteRules;
    const QString text = fuzz::textOf(data, size);
    for (const R::Remote &r : R::parseRemotes(text)) fuzz::require(!r.name.isEmpty() && !r.url.isEmpty());
    for (const QString &name : R::parseCleanDryRun(text)) (void)name;
    for (const R::ReflogEntry &e : R::parseReflog(text)) fuzz::require(!e.hash.contains(QChar(0x1F)));
    const QList<RebaseItem> items = R::parseRebaseLog(text);
    const auto todo = R::rebaseTodo(items);
    fuzz::require(items.isEmpty() == !todo.has_value());
    const R::HostKeyFailure f = R::hostKeyFailure({255, {}, text});
    fuzz::require(f.kind != R::HostKeyFailure::none || f.host.isEmpty());
    (void)R::sshHostOf(text);
    (void)R::credsHostLine(text);
    (void)R::needsAuth({1, text, text});
    for (const R::ScannedKey &k : R::parseKeyscan(text)) fuzz::require(R::fingerprint(k).startsWith(QLatin1String("SHA256:")));
    (void)R::parseSshG(text, QStringLiteral("/home/x"));
    return 0;
}
