#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "domain/services/dependency_audit/dependency_audit_service.h"
#include "support/qt_printers.h"

namespace dependency_audit_parsing_test {

namespace {

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// "name|constraint|installed|dev" per dependency, for one-line comparisons.
QStringList rows(const DependencyList &deps) {
    QStringList out;
    for (const auto &d : deps)
        out << d->name + u'|' + d->constraint + u'|' + d->installed + u'|' + (d->dev ? u'd' : u'-');
    return out;
}

QString scanError(const QString &folder, PkgEcosystem e) {
    try {
        DependencyAuditService::scan(folder, e);
    } catch (const AppException &ex) {
        return ex.message();
    }
    return {};
}

TEST(DependencyAuditDetect, LooksOnlyAtTheFolderInEnumerationOrder) {
    QTemporaryDir dir;
    const QString root = dir.path();
    EXPECT_TRUE(DependencyAuditService::detect(root).isEmpty());
    writeFile(root + "/pubspec.yaml", "name: x\n");
    writeFile(root + "/package.json", "{}");
    QDir(root).mkdir("sub");
    writeFile(root + "/sub/composer.json", "{}");
    QDir(root).mkdir("composer.json"); // a folder of that name is not a manifest
    EXPECT_EQ(DependencyAuditService::detect(root), (QList<PkgEcosystem>{PkgEcosystem::npm, PkgEcosystem::pub}));
}

struct ScanCase {
    const char *what;
    PkgEcosystem ecosystem;
    QByteArray manifest;
    std::optional<QByteArray> lock; // none: no lock file
    QStringList expected;
    bool hasLock;
};

TEST(DependencyAuditScan, JoinsManifestAndLock) {
    const ScanCase cases[] = {
        {"a name in both sections, guessed versions, sorted by character codes", PkgEcosystem::npm,
         R"({"dependencies":{"zeta":"^1.2.3","Alpha":"latest","left-pad":">=1.0.0 <2.0.0","pre":"~2.0.0-rc.1"},
             "devDependencies":{"zeta":"^1.2.3","num":5}})",
         std::nullopt,
         {"Alpha|latest||-", "left-pad|>=1.0.0 <2.0.0|1.0.0|-", "pre|~2.0.0-rc.1|2.0.0-rc.1|-", "zeta|^1.2.3|1.2.3|-",
          "zeta|^1.2.3|1.2.3|d"},
         false},
        {"package-lock: nested copies ignored, scoped keys kept", PkgEcosystem::npm,
         R"({"dependencies":{"a":"^1.0.0","@s/b":"^2.0.0"}})",
         R"({"packages":{"":{"version":"0.0.1"},"node_modules/a":{"version":"1.4.0"},
             "node_modules/x/node_modules/a":{"version":"0.1.0"},"node_modules/@s/b":{"version":"2.3.0"}}})",
         {"@s/b|^2.0.0|2.3.0|-", "a|^1.0.0|1.4.0|-"}, true},
        {"package-lock: the older dependencies layout", PkgEcosystem::npm, R"({"dependencies":{"a":"^1.0.0"}})",
         R"({"lockfileVersion":1,"dependencies":{"a":{"version":"1.0.5"}}})", {"a|^1.0.0|1.0.5|-"}, true},
        {"package-lock: a non-object member stops reading, earlier entries stay", PkgEcosystem::npm,
         R"({"dependencies":{"a":"^1.0.0","b":"^1.0.0"}})",
         R"({"packages":{"node_modules/a":{"version":"1.0.9"},"node_modules/b":"broken","node_modules/c":{"version":"3.0.0"}}})",
         {"a|^1.0.0|1.0.9|-", "b|^1.0.0|1.0.0|-"}, true},
        {"a zero-byte lock is no lock", PkgEcosystem::npm, R"({"dependencies":{"a":"^1.0.0"}})", QByteArray(),
         {"a|^1.0.0|1.0.0|-"}, false},
        {"a lock that is not JSON is no lock", PkgEcosystem::npm, R"({"dependencies":{"a":"^1.0.0"}})", "{oops",
         {"a|^1.0.0|1.0.0|-"}, false},
        {"composer: php, ext- and lib- dropped, the v removed, packages-dev wins", PkgEcosystem::composer,
         R"({"require":{"php":">=8.1","ext-json":"*","lib-curl":"*","monolog/monolog":"^3.0","vendor/both":"^1.0"},
             "require-dev":{"phpunit/phpunit":"^10"}})",
         R"({"packages":[{"name":"monolog/monolog","version":"v3.5.0"},{"name":"vendor/both","version":"1.0.0"}],
             "packages-dev":[{"name":"vendor/both","version":"v1.2.0"},{"name":"phpunit/phpunit"}]})",
         {"monolog/monolog|^3.0|3.5.0|-", "phpunit/phpunit|^10|10|d", "vendor/both|^1.0|1.2.0|-"}, true},
        {"composer.lock: a non-object in packages stops reading", PkgEcosystem::composer,
         R"({"require":{"a/a":"^1.0","b/b":"^2.0"}})",
         R"({"packages":[{"name":"a/a","version":"v1.1.0"},7,{"name":"b/b","version":"2.9.0"}]})",
         {"a/a|^1.0|1.1.0|-", "b/b|^2.0|2.0|-"}, true},
        {"pubspec.lock: versions under packages only; a blank line ends the block", PkgEcosystem::pub,
         "dependencies:\n  http: ^1.0.0\n  path: ^1.8.0\n  meta: any\n",
         "packages:\n  http:\n    dependency: direct\n    version: \"1.2.1\"\n  path:\n    version: 1.9.0\n\n  meta:\n    "
         "version: \"1.11.0\"\nsdks:\n  dart: \">=3.0.0\"\n",
         {"http|^1.0.0|1.2.1|-", "meta|any||-", "path|^1.8.0|1.9.0|-"}, true},
        {"pubspec.lock without versions", PkgEcosystem::pub, "dependencies:\n  http: ^1.0.0\n",
         "packages:\n  http:\n    dependency: direct\n", {"http|^1.0.0|1.0.0|-"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        writeFile(dir.filePath(PkgEcosystemX::manifestFile(c.ecosystem)), c.manifest);
        if (c.lock) writeFile(dir.filePath(PkgEcosystemX::lockFile(c.ecosystem)), *c.lock);
        const AuditResult r = DependencyAuditService::scan(dir.path(), c.ecosystem);
        EXPECT_EQ(rows(r.deps), c.expected);
        EXPECT_EQ(r.hasLock, c.hasLock);
        for (const auto &d : r.deps) {
            EXPECT_EQ(d->ecosystem, c.ecosystem);
            EXPECT_TRUE(d->latest.isEmpty());
            EXPECT_TRUE(d->vulns.isEmpty());
        }
    }
}

TEST(DependencyAuditScan, FailsOnAMissingOrUndecodableManifest) {
    QTemporaryDir dir;
    EXPECT_EQ(scanError(dir.path(), PkgEcosystem::composer), "composer.json tidak ada di " + dir.path());
    struct Case {
        const char *what;
        PkgEcosystem ecosystem;
        QByteArray manifest;
        const char *startsWith;
    } cases[] = {
        {"a list", PkgEcosystem::npm, "[1,2]", "package.json: isinya bukan objek JSON"},
        {"a text", PkgEcosystem::composer, "\"x\"", "composer.json: isinya bukan objek JSON"},
        {"not JSON", PkgEcosystem::npm, "{\"dependencies\":", "package.json: [json.exception.parse_error"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(dir.filePath(PkgEcosystemX::manifestFile(c.ecosystem)), c.manifest);
        EXPECT_TRUE(scanError(dir.path(), c.ecosystem).startsWith(c.startsWith)) << scanError(dir.path(), c.ecosystem).toStdString();
    }
}

TEST(DependencyAuditManifest, SectionsThatAreNotObjectsGiveNothing) {
    for (const char *doc : {R"({"dependencies":null})", R"({"dependencies":["a"]})", R"({"dependencies":"a"})", R"({})"})
        EXPECT_TRUE(DependencyAuditService::parseManifest(doc, PkgEcosystem::npm).isEmpty()) << doc;
}

struct PubspecCase {
    const char *what;
    const char *text;
    QStringList expected;
};

TEST(DependencyAuditPubspec, ReadsLineByLine) {
    const PubspecCase cases[] = {
        {"inline, comment, quotes", "name: app\ndependencies:\n  a: ^1.0.0 # pinned\n  b: '2.0.0'\n  c: \"^3.1.0\"\n",
         {"a|^1.0.0||-", "b|2.0.0||-", "c|^3.1.0||-"}},
        {"a nested version; double quotes removed, single kept", "dependencies:\n  a:\n    hosted: https://x\n    version: \"^1.2.0\" # c\n"
                                                                  "  b:\n    version: '1.0.0'\n",
         {"a|^1.2.0||-", "b|'1.0.0'||-"}},
        {"an empty nested version still counts", "dependencies:\n  a:\n    version:\n", {"a|||-"}},
        {"SDK and path entries give nothing", "dependencies:\n  flutter:\n    sdk: flutter\n  local:\n    path: ../local\n  x: 1.0.0\n",
         {"x|1.0.0||-"}},
        {"four spaces under the key is not an entry", "dependencies:\n    a: 1.0.0\n  b: 2.0.0\n", {"b|2.0.0||-"}},
        {"a tab counts as two spaces", "dependencies:\n\ta: 1.0.0\n", {"a|1.0.0||-"}},
        {"a column-one comment ends the section", "dependencies:\n  a: 1.0.0\n# comment\n  b: 2.0.0\n", {"a|1.0.0||-"}},
        {"dev section and other keys", "environment:\n  sdk: '>=3.0.0'\ndev_dependencies:\n  lints: ^3.0.0\nflutter:\n  uses: true\n",
         {"lints|^3.0.0||d"}},
        {"blank lines keep the state; CRLF lines", "dependencies:\r\n\r\n  a: 1.0.0\r\n\n  b:\r\n\n    version: 2.0.0\r\n",
         {"a|1.0.0||-", "b|2.0.0||-"}},
        {"fits nowhere", "just some text\n  a: 1\n", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rows(DependencyAuditService::parseManifest(QString::fromUtf8(c.text), PkgEcosystem::pub)), c.expected);
    }
    EXPECT_EQ(DependencyAuditService::_stripComment("a # b # c"), "a ");
    EXPECT_EQ(DependencyAuditService::_stripComment("none"), "none");
}

TEST(DependencyAuditComposer, NameFilter) {
    const std::pair<const char *, bool> cases[] = {
        {"php", false}, {"ext-json", false}, {"lib-icu", false}, {"monolog/monolog", true}, {"ext-x/y", false},
        {"phpunit", false}, {"php/x", true},
    };
    for (const auto &[name, real] : cases) EXPECT_EQ(DependencyAuditService::_isRealComposerPackage(name), real) << name;
}

TEST(SemVerRules, ParseCompareAndGap) {
    struct ParseCase {
        const char *text;
        std::optional<std::tuple<int, int, int, const char *>> expected;
    } parses[] = {
        {"v1.2.3", std::tuple{1, 2, 3, ""}}, {"5", std::tuple{5, 0, 0, ""}}, {"1.2", std::tuple{1, 2, 0, ""}},
        {"1.2.3.4", std::tuple{1, 2, 3, ""}}, {"^1.2", std::nullopt}, {"1.x", std::nullopt}, {"", std::nullopt},
        {"1..2", std::nullopt}, {"1.0.0-beta+build", std::tuple{1, 0, 0, "beta"}}, {" V2.0.0-rc.1-x ", std::tuple{2, 0, 0, "rc.1-x"}},
        {"v", std::nullopt}, {"99999999999.0.0", std::nullopt},
    };
    for (const auto &c : parses) {
        SCOPED_TRACE(c.text);
        const auto v = SemVer::parse(c.text);
        ASSERT_EQ(v.has_value(), c.expected.has_value());
        if (!v) continue;
        const auto &[ma, mi, pa, pre] = *c.expected;
        EXPECT_EQ(std::tuple(v->major, v->minor, v->patch, v->pre), std::tuple(ma, mi, pa, QString(pre)));
    }
    struct CompareCase {
        const char *a, *b;
        int expected;
    } compares[] = {
        {"1.0.0", "1.0.0-rc.1", 1}, {"1.0.0-rc.1", "1.0.0", -1}, {"1.0.0-rc.1", "1.0.0-beta.2", 1},
        {"1.0.0-beta.10", "1.0.0-beta.9", -1}, {"1.2.3", "1.10.0", -1}, {"2.0.0", "1.99.99", 1}, {"1.0", "1.0.0", 0},
        {"x", "1.0.0", 0},
    };
    for (const auto &c : compares) EXPECT_EQ(SemVer::compare(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    struct GapCase {
        const char *installed, *latest;
        VersionGap expected;
    } gaps[] = {
        {"1.2.3", "2.0.0", VersionGap::major}, {"1.2.3", "1.3.0", VersionGap::minor}, {"1.2.3", "1.2.4", VersionGap::patch},
        {"1.2.3", "1.2.3", VersionGap::upToDate}, {"1.2.3", "1.2.0", VersionGap::upToDate},
        {"1.2.3-beta.1", "1.2.3", VersionGap::patch}, {"1.2.3-beta.1", "1.2.3-beta.2", VersionGap::patch},
        {"", "1.0.0", VersionGap::unknown}, {"1.0.0", "", VersionGap::unknown},
    };
    for (const auto &c : gaps) EXPECT_EQ(SemVer::gap(c.installed, c.latest), c.expected) << c.installed << " → " << c.latest;
}

TEST(DependencyAuditAdvisories, SeverityAndFixedVersion) {
    struct Case {
        const char *what;
        const char *advisory;
        const char *severity;
    } cases[] = {
        {"database_specific, lower case", R"({"database_specific":{"severity":"moderate"}})", "MODERATE"},
        {"empty database_specific falls back to CVSS", R"({"database_specific":{"severity":""},"severity":[{"score":"CVSS:3.1/AV:N/9.0"}]})",
         "CRITICAL"},
        {"plain vector only", R"({"severity":[{"type":"CVSS_V3","score":"CVSS:3.1/AV:N/AC:L/PR:N/UI:N/S:U/C:H/I:H/A:H"}]})", ""},
        {"first scored entry decides", R"({"severity":[{"score":"CVSS:3.1/AV:N"},{"score":"x/9.9"},{"score":"CVSS:3.1/AV:N/6.99"},{"score":"CVSS:3.1/9.5"}]})",
         "MODERATE"},
        {"7.0 edge", R"({"severity":[{"score":"CVSS:3.1/AV:N/7.0"}]})", "HIGH"},
        {"4.0 edge", R"({"severity":[{"score":"CVSS:3.1/AV:N/4.0"}]})", "MODERATE"},
        {"below 4", R"({"severity":[{"score":"CVSS:3.1/AV:N/3.9"}]})", "LOW"},
        {"score not a text", R"({"severity":[{"score":9.8}]})", ""},
        {"severity not a list", R"({"severity":"HIGH"})", ""},
        {"nothing", R"({})", ""},
    };
    for (const auto &c : cases) EXPECT_EQ(DependencyAuditService::severityOf(Json::parse(c.advisory)), c.severity) << c.what;
    EXPECT_EQ(DependencyAuditService::_cvssBaseScore("CVSS:3.1/AV:N/7.5"), 7.5);
    EXPECT_EQ(DependencyAuditService::_cvssBaseScore("CVSS:3.1/AV:N/7"), std::nullopt);

    const std::pair<const char *, const char *> fixes[] = {
        {R"({"affected":[{"ranges":[{"events":[{"introduced":"0"},{"fixed":"1.2.4"}]}]},{"ranges":[{"events":[{"fixed":"2.0.1"}]}]}]})", "1.2.4"},
        {R"({"affected":"x"})", ""},
        {R"({"affected":[{"ranges":"x"},{"ranges":[{"events":{"fixed":"9"}},{"events":[{"fixed":""},{"fixed":"3.1.0"}]}]}]})", "3.1.0"},
        {R"({})", ""},
    };
    for (const auto &[doc, fixed] : fixes) EXPECT_EQ(DependencyAuditService::firstFixedVersion(Json::parse(doc)), fixed) << doc;
}

TEST(DependencyAuditAdvisories, DetailAnswers) {
    const auto v = DependencyAuditService::vulnFromAnswer(
        "GHSA-1", R"({"details":"long text","database_specific":{"severity":"high"},"affected":[{"ranges":[{"events":[{"fixed":"1.0.1"}]}]}]})");
    ASSERT_TRUE(v);
    EXPECT_EQ(std::tuple(v->id, v->summary, v->severity, v->fixedIn), std::tuple(QString("GHSA-1"), QString("long text"), QString("HIGH"), QString("1.0.1")));
    EXPECT_EQ(v->url(), "https://github.com/advisories/GHSA-1");
    EXPECT_EQ((Vulnerability{"CVE-2024-1", {}, {}, {}}).url(), "https://osv.dev/vulnerability/CVE-2024-1");
    EXPECT_EQ(DependencyAuditService::vulnFromAnswer("X", R"({"summary":"short","details":"long"})")->summary, "short");
    for (const char *bad : {"not json", "[1]", R"({"database_specific":"high"})", R"({"affected":[7]})"})
        EXPECT_FALSE(DependencyAuditService::vulnFromAnswer("X", bad)) << bad;
}

TEST(DependencyAuditRecords, RanksAndCounters) {
    const std::pair<const char *, int> ranks[] = {{"critical", 4}, {"HIGH", 3}, {"Moderate", 2}, {"medium", 2}, {"LOW", 1}, {"", 0}, {"WEIRD", 0}};
    for (const auto &[s, r] : ranks) EXPECT_EQ((Vulnerability{"x", {}, s, {}}).rank(), r) << s;
    AuditResult result;
    auto add = [&](const char *installed, const char *latest, QList<Vulnerability> vulns = {}) {
        auto d = std::make_shared<Dependency>(QString::number(result.deps.size()), QString(), installed, false, PkgEcosystem::npm);
        d->latest = latest;
        d->vulns = vulns;
        result.deps << d;
    };
    add("1.0.0", "2.0.0");
    add("1.0.0", "1.1.0", {{"a", {}, "LOW", {}}, {"b", {}, "HIGH", {}}});
    add("1.0.0", "1.0.0");
    add("", "3.0.0", {{"c", {}, "", {}}});
    EXPECT_EQ(std::tuple(result.outdated(), result.majorBehind(), result.vulnerable()), std::tuple(2, 1, 2));
    EXPECT_EQ(result.deps[1]->worstSeverity(), 3);
    EXPECT_EQ(result.deps[3]->worstSeverity(), 0);
}

// --- the upgrade command, also run by a real shell against recording stand-ins ---

DependencyList depsOf(PkgEcosystem e, std::initializer_list<std::pair<const char *, bool>> names) {
    DependencyList out;
    for (const auto &[n, dev] : names) out << std::make_shared<Dependency>(QString::fromUtf8(n), QString(), QString(), dev, e);
    return out;
}

struct CommandCase {
    const char *what;
    DependencyList deps;
    QString command;
    QStringList calls; // per program run: the program, then its arguments, joined by "|"
};

TEST(DependencyAuditUpgrade, CommandsReachTheProgramsWordForWord) {
    const CommandCase cases[] = {
        {"npm runtime and development lines", depsOf(PkgEcosystem::npm, {{"react", false}, {"@types/node", true}, {"lodash", false}}),
         "npm install react@latest lodash@latest\nnpm install --save-dev @types/node@latest",
         {"npm|install|react@latest|lodash@latest", "npm|install|--save-dev|@types/node@latest"}},
        {"npm development only", depsOf(PkgEcosystem::npm, {{"jest", true}}), "npm install --save-dev jest@latest",
         {"npm|install|--save-dev|jest@latest"}},
        {"npm hostile names", depsOf(PkgEcosystem::npm, {{"x; rm -rf ~", false}, {"it's", false}, {"$(touch pwned)", true}, {"Upper", false}}),
         "npm install 'x; rm -rf ~@latest' 'it'\\''s@latest' 'Upper@latest'\nnpm install --save-dev '$(touch pwned)@latest'",
         {"npm|install|x; rm -rf ~@latest|it's@latest|Upper@latest", "npm|install|--save-dev|$(touch pwned)@latest"}},
        {"a trailing newline is not a plain name", depsOf(PkgEcosystem::npm, {{"react\n", false}}), "npm install 'react\n@latest'",
         {"npm|install|react\n@latest"}},
        {"composer", depsOf(PkgEcosystem::composer, {{"monolog/monolog", false}, {"php-http/client.x", true}}),
         "composer require monolog/monolog php-http/client.x --with-all-dependencies",
         {"composer|require|monolog/monolog|php-http/client.x|--with-all-dependencies"}},
        {"composer hostile", depsOf(PkgEcosystem::composer, {{"a/b`id`", false}, {"a/b/c", false}}),
         "composer require 'a/b`id`' 'a/b/c' --with-all-dependencies", {"composer|require|a/b`id`|a/b/c|--with-all-dependencies"}},
        {"pub", depsOf(PkgEcosystem::pub, {{"http", false}, {"_x9", true}}), "dart pub upgrade --major-versions http _x9",
         {"dart|pub|upgrade|--major-versions|http|_x9"}},
        {"pub hostile", depsOf(PkgEcosystem::pub, {{"$HOME", false}, {"a\nb", false}}), "dart pub upgrade --major-versions '$HOME' 'a\nb'",
         {"dart|pub|upgrade|--major-versions|$HOME|a\nb"}},
        {"the empty list", {}, "", {}},
    };
    QTemporaryDir bin;
    const QString log = bin.filePath("calls.log");
    for (const char *program : {"npm", "composer", "dart"}) {
        const QString path = bin.filePath(program);
        // Each argument ended by an RS byte (names may hold newlines), the run by a lone "--END--".
        writeFile(path, QByteArray("#!/bin/sh\nprintf '%s\\036' \"") + program + "\" \"$@\" --END-- >> \"$WF_CALLS\"\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString command = DependencyAuditService::upgradeCommand(c.deps);
        EXPECT_EQ(command, c.command);
        QFile::remove(log);
        QProcess sh;
        sh.setWorkingDirectory(bin.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", bin.path() + ":/usr/bin:/bin");
        env.insert("WF_CALLS", log);
        sh.setProcessEnvironment(env);
        sh.start("/bin/sh", {"-c", command});
        ASSERT_TRUE(sh.waitForFinished(10000));
        QFile f(log);
        QStringList calls;
        if (f.open(QIODevice::ReadOnly)) {
            QStringList words;
            for (const QByteArray &w : f.readAll().split('\036')) {
                if (w == "--END--") {
                    calls << words.join(u'|');
                    words.clear();
                } else if (!w.isEmpty()) {
                    words << QString::fromUtf8(w);
                }
            }
        }
        EXPECT_EQ(calls, c.calls);
        EXPECT_FALSE(QFile::exists(bin.filePath("pwned")));
    }
}

} // namespace

} // namespace dependency_audit_parsing_test
