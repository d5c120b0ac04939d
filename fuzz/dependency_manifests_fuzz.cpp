// The dependency audit's readers of outside input: any bytes as each ecosystem's manifest and
// lock file, as a registry answer and as an OSV advisory. The readers either fail with
// AppException (a manifest only) or give records; and the upgrade command of whatever names a
// manifest gave reads, under a POSIX shell's word rules, as the command's own words plus
// exactly one word per name, with nothing the shell would expand or run besides.
#include <QStringList>
#include <optional>

#include "domain/services/dependency_audit/dependency_audit_service.h"
#include "fuzz_input.h"

namespace {

// The words of one shell line as sh would split them, for the quoting upgradeCommand uses:
// plain characters, single quotes and backslash escapes. None when the text holds anything the
// shell treats specially outside quotes (operators, expansions, globs, comments), so such
// text can never pass as plain words.
std::optional<QList<QStringList>> shellLines(const QString &text) {
    static const QString special = QStringLiteral(";&|<>()$`\"*?[]#{}!\\\t\r");
    QList<QStringList> lines{{}};
    QString word;
    bool inWord = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\'') {
            const qsizetype end = text.indexOf(u'\'', i + 1);
            if (end < 0) return std::nullopt;
            word += text.mid(i + 1, end - i - 1);
            inWord = true;
            i = end;
        } else if (c == u'\\' && i + 1 < text.size() && text.at(i + 1) == u'\'') {
            word += u'\'';
            inWord = true;
            ++i;
        } else if (c == u' ' || c == u'\n') {
            if (inWord) lines.last() << word;
            word.clear();
            inWord = false;
            if (c == u'\n') lines.append(QStringList());
        } else if (special.contains(c) || (c == u'~' && !inWord)) {
            return std::nullopt;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) lines.last() << word;
    return lines;
}

void checkCommand(const DependencyList &deps) {
    if (deps.isEmpty()) return fuzz::require(DependencyAuditService::upgradeCommand(deps).isEmpty());
    const auto lines = shellLines(DependencyAuditService::upgradeCommand(deps));
    fuzz::require(lines.has_value());
    const PkgEcosystem e = deps.first()->ecosystem;
    QList<QStringList> expected;
    if (e == PkgEcosystem::npm) {
        QStringList runtime{"npm", "install"}, development{"npm", "install", "--save-dev"};
        for (const auto &d : deps) (d->dev ? development : runtime) << d->name + QStringLiteral("@latest");
        if (runtime.size() > 2) expected << runtime;
        if (development.size() > 3) expected << development;
    } else {
        QStringList words = e == PkgEcosystem::pub ? QStringList{"dart", "pub", "upgrade", "--major-versions"} : QStringList{"composer", "require"};
        for (const auto &d : deps) words << d->name;
        if (e == PkgEcosystem::composer) words << QStringLiteral("--with-all-dependencies");
        expected << words;
    }
    fuzz::require(*lines == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray body = fuzz::bytesOf(data, size);
    const QString text = fuzz::textOf(data, size);
    for (const auto e : {PkgEcosystem::npm, PkgEcosystem::composer, PkgEcosystem::pub}) {
        try {
            DependencyList deps = DependencyAuditService::parseManifest(text, e);
            for (const auto &d : deps) fuzz::require(d->installed.isEmpty() && d->ecosystem == e);
            checkCommand(deps);
        } catch (const AppException &) {
            fuzz::require(e != PkgEcosystem::pub); // the pub reader never fails
        }
        const auto lock = DependencyAuditService::parseLock(text, e);
        DependencyList locked;
        for (auto it = lock.begin(); it != lock.end(); ++it)
            locked << std::make_shared<Dependency>(it.key(), QString(), it.value(), locked.size() % 2 == 1, e);
        checkCommand(locked);
        try {
            const QString latest = DependencyAuditService::latestFromAnswer(body, QStringLiteral("a/b"), e);
            if (e == PkgEcosystem::composer && !latest.isEmpty()) {
                const auto v = SemVer::parse(latest);
                fuzz::require(v && v->pre.isEmpty());
            }
        } catch (const AppException &) {
        }
    }
    if (const auto v = DependencyAuditService::vulnFromAnswer(QStringLiteral("GHSA-x"), body)) {
        fuzz::require(v->severity == v->severity.toUpper());
        fuzz::require(v->rank() >= 0 && v->rank() <= 4);
    }
    if (const auto j = fuzz::jsonOf(data, size)) {
        try {
            (void)DependencyAuditService::severityOf(*j);
        } catch (const AppException &) {
        }
        try {
            (void)DependencyAuditService::firstFixedVersion(*j);
        } catch (const AppException &) {
        }
    }
    (void)DependencyAuditService::_cvssBaseScore(text);
    if (const auto v = SemVer::parse(text)) fuzz::require(v->major >= 0 && v->minor >= 0 && v->patch >= 0);
    (void)SemVer::gap(text, QStringLiteral("1.0.0"));
    return 0;
}
