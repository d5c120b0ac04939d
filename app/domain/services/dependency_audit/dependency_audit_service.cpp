#include "domain/services/dependency_audit/dependency_audit_service.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "core/utils/app_exception.h"
#include "core/utils/shell_quote.h"

namespace {

QString depAuditText(const Json &j) { return QString::fromStdString(j.get<std::string>()); }

// The member `key` of `j`, or null when absent; a `j` that is not an object is a member of
// the wrong kind one level up.
const Json *depAuditMember(const Json &j, const char *key) {
    if (!j.is_object()) throw AppException(QStringLiteral("Bukan objek JSON"));
    const auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

std::optional<QString> depAuditTextMember(const Json &j, const char *key) {
    const Json *m = depAuditMember(j, key);
    if (!m || !m->is_string()) return std::nullopt;
    return depAuditText(*m);
}

// Decodes a whole file's text; nlohmann's own message on failure.
Json depAuditDecode(const QString &text, const QString &what) {
    try {
        return Json::parse(text.toStdString());
    } catch (const std::exception &e) {
        throw AppException(what + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
}

QString depAuditDropV(const QString &version) {
    return version.startsWith(u'v') ? version.mid(1) : version;
}

bool depAuditIsNumber(const QString &part, int *out) {
    if (part.isEmpty()) return false;
    for (const QChar c : part)
        if (c < u'0' || c > u'9') return false;
    bool ok = false;
    *out = part.toInt(&ok);
    return ok;
}

} // namespace

QString PkgEcosystemX::manifestFile(PkgEcosystem e) {
    switch (e) {
    case PkgEcosystem::npm: return QStringLiteral("package.json");
    case PkgEcosystem::composer: return QStringLiteral("composer.json");
    case PkgEcosystem::pub: return QStringLiteral("pubspec.yaml");
    }
    return {};
}

QString PkgEcosystemX::lockFile(PkgEcosystem e) {
    switch (e) {
    case PkgEcosystem::npm: return QStringLiteral("package-lock.json");
    case PkgEcosystem::composer: return QStringLiteral("composer.lock");
    case PkgEcosystem::pub: return QStringLiteral("pubspec.lock");
    }
    return {};
}

QString PkgEcosystemX::label(PkgEcosystem e) {
    switch (e) {
    case PkgEcosystem::npm: return QStringLiteral("npm");
    case PkgEcosystem::composer: return QStringLiteral("Composer");
    case PkgEcosystem::pub: return QStringLiteral("pub");
    }
    return {};
}

QString PkgEcosystemX::osvEcosystem(PkgEcosystem e) {
    switch (e) {
    case PkgEcosystem::npm: return QStringLiteral("npm");
    case PkgEcosystem::composer: return QStringLiteral("Packagist");
    case PkgEcosystem::pub: return QStringLiteral("Pub");
    }
    return {};
}

// --- records ---

int Vulnerability::rank() const {
    const QString s = severity.toUpper();
    if (s == QLatin1String("CRITICAL")) return 4;
    if (s == QLatin1String("HIGH")) return 3;
    if (s == QLatin1String("MODERATE") || s == QLatin1String("MEDIUM")) return 2;
    if (s == QLatin1String("LOW")) return 1;
    return 0;
}

QString Vulnerability::url(const DependencyAuditEndpoints &endpoints) const {
    if (id.startsWith(QLatin1String("GHSA"))) return endpoints.githubAdvisories + QStringLiteral("/advisories/") + id;
    return endpoints.osvWeb + QStringLiteral("/vulnerability/") + id;
}

int Dependency::worstSeverity() const {
    int worst = 0;
    for (const auto &v : vulns) worst = std::max(worst, v.rank());
    return worst;
}

int AuditResult::outdated() const {
    return int(std::count_if(deps.begin(), deps.end(), [](const DependencyPtr &d) {
        const VersionGap g = d->gap();
        return g == VersionGap::patch || g == VersionGap::minor || g == VersionGap::major;
    }));
}

int AuditResult::majorBehind() const {
    return int(std::count_if(deps.begin(), deps.end(), [](const DependencyPtr &d) { return d->gap() == VersionGap::major; }));
}

int AuditResult::vulnerable() const {
    return int(std::count_if(deps.begin(), deps.end(), [](const DependencyPtr &d) { return d->vulnerable(); }));
}

// --- versions ---

std::optional<SemVer> SemVer::parse(const QString &text) {
    QString rest = text.trimmed();
    if (rest.isEmpty()) return std::nullopt;
    if (rest.startsWith(u'v') || rest.startsWith(u'V')) rest.remove(0, 1);
    const qsizetype plus = rest.indexOf(u'+');
    if (plus >= 0) rest.truncate(plus);
    SemVer v;
    QString core = rest;
    const qsizetype dash = rest.indexOf(u'-');
    if (dash >= 0) {
        v.pre = rest.mid(dash + 1);
        core = rest.left(dash);
    }
    const QStringList parts = core.split(u'.');
    int numbers[3] = {0, 0, 0};
    for (qsizetype i = 0; i < std::min<qsizetype>(parts.size(), 3); ++i)
        if (!depAuditIsNumber(parts[i], &numbers[i])) return std::nullopt;
    v.major = numbers[0];
    v.minor = numbers[1];
    v.patch = numbers[2];
    return v;
}

int SemVer::compare(const QString &a, const QString &b) {
    const auto x = parse(a);
    const auto y = parse(b);
    if (!x || !y) return 0;
    for (const auto &[p, q] : {std::pair{x->major, y->major}, std::pair{x->minor, y->minor}, std::pair{x->patch, y->patch}})
        if (p != q) return p < q ? -1 : 1;
    if (x->pre == y->pre) return 0;
    if (x->pre.isEmpty()) return 1;
    if (y->pre.isEmpty()) return -1;
    return x->pre < y->pre ? -1 : 1;
}

VersionGap SemVer::gap(const QString &installed, const QString &latest) {
    const auto i = parse(installed);
    const auto l = parse(latest);
    if (!i || !l) return VersionGap::unknown;
    if (compare(installed, latest) >= 0) return VersionGap::upToDate;
    if (i->major != l->major) return VersionGap::major;
    if (i->minor == l->minor) return VersionGap::patch;
    return VersionGap::minor;
}

// --- local files ---

QList<PkgEcosystem> DependencyAuditService::detect(const QString &folder) {
    QList<PkgEcosystem> found;
    for (const auto e : {PkgEcosystem::npm, PkgEcosystem::composer, PkgEcosystem::pub})
        if (QFileInfo(folder + u'/' + PkgEcosystemX::manifestFile(e)).isFile()) found << e;
    return found;
}

AuditResult DependencyAuditService::scan(const QString &folder, PkgEcosystem ecosystem) {
    const QString manifestName = PkgEcosystemX::manifestFile(ecosystem);
    const QString manifestPath = folder + u'/' + manifestName;
    if (!QFileInfo(manifestPath).isFile()) throw AppException(manifestName + QStringLiteral(" tidak ada di ") + folder);

    QString lockText;
    QFile lock(folder + u'/' + PkgEcosystemX::lockFile(ecosystem));
    if (lock.exists() && lock.open(QIODevice::ReadOnly)) lockText = QString::fromUtf8(lock.readAll());
    const QHash<QString, QString> installed = lockText.isEmpty() ? QHash<QString, QString>() : parseLock(lockText, ecosystem);

    QFile manifest(manifestPath);
    if (!manifest.open(QIODevice::ReadOnly)) throw AppException(manifestName + QStringLiteral(": ") + manifest.errorString());
    const DependencyList declared = parseManifest(QString::fromUtf8(manifest.readAll()), ecosystem);

    static const QRegularExpression guess(QStringLiteral("\\d+(\\.\\d+)*(-[0-9A-Za-z.-]+)?"));
    AuditResult result;
    for (const auto &d : declared) {
        QString version = installed.value(d->name);
        if (!installed.contains(d->name)) version = guess.match(d->constraint).captured(0);
        result.deps << std::make_shared<Dependency>(d->name, d->constraint, version, d->dev, ecosystem);
    }
    std::stable_sort(result.deps.begin(), result.deps.end(),
                     [](const DependencyPtr &a, const DependencyPtr &b) { return a->name < b->name; });
    result.hasLock = !installed.isEmpty();
    return result;
}

DependencyList DependencyAuditService::parseManifest(const QString &text, PkgEcosystem ecosystem) {
    if (ecosystem == PkgEcosystem::pub) return _parsePubspec(text);
    const QString file = PkgEcosystemX::manifestFile(ecosystem);
    const Json doc = depAuditDecode(text, file);
    if (!doc.is_object()) throw AppException(file + QStringLiteral(": isinya bukan objek JSON"));
    const bool npm = ecosystem == PkgEcosystem::npm;
    const char *runtime = npm ? "dependencies" : "require";
    const char *development = npm ? "devDependencies" : "require-dev";
    auto section = [&](const char *key) { return doc.contains(key) ? doc.at(key) : Json(); };
    DependencyList out = _fromMap(section(runtime), false, ecosystem);
    out += _fromMap(section(development), true, ecosystem);
    if (!npm) out.removeIf([](const DependencyPtr &d) { return !_isRealComposerPackage(d->name); });
    return out;
}

DependencyList DependencyAuditService::_fromMap(const Json &section, bool dev, PkgEcosystem ecosystem) {
    DependencyList out;
    if (!section.is_object()) return out;
    for (const auto &[key, value] : section.items())
        if (value.is_string())
            out << std::make_shared<Dependency>(QString::fromStdString(key), depAuditText(value), QString(), dev, ecosystem);
    return out;
}

bool DependencyAuditService::_isRealComposerPackage(const QString &name) {
    return name.contains(u'/') && !name.startsWith(QLatin1String("ext-")) && !name.startsWith(QLatin1String("lib-")) &&
           name != QLatin1String("php");
}

QString DependencyAuditService::_stripComment(const QString &text) {
    const qsizetype hash = text.indexOf(u'#');
    return hash < 0 ? text : text.left(hash);
}

DependencyList DependencyAuditService::_parsePubspec(const QString &text) {
    static const QRegularExpression entry(QStringLiteral("^\\s{2}([A-Za-z0-9_.-]+):\\s*(.*)$"));
    DependencyList out;
    QString section;
    std::optional<QString> pending;
    for (QString line : text.split(u'\n')) {
        line.replace(u'\t', QStringLiteral("  "));
        if (line.trimmed().isEmpty()) continue;
        if (!line.startsWith(u' ')) {
            const qsizetype colon = line.indexOf(u':');
            section = (colon < 0 ? line : line.left(colon)).trimmed();
            if (section != QLatin1String("dependencies") && section != QLatin1String("dev_dependencies")) section.clear();
            pending.reset();
            continue;
        }
        if (section.isEmpty()) continue;
        qsizetype indent = 0;
        while (indent < line.size() && line.at(indent).isSpace()) ++indent;
        const bool dev = section == QLatin1String("dev_dependencies");
        if (indent < 4) {
            const auto m = entry.match(line);
            if (!m.hasMatch()) continue;
            pending = m.captured(1);
            const QString value = _stripComment(m.captured(2)).trimmed();
            if (value.isEmpty()) continue; // a nested block follows
            QString constraint = value;
            constraint.remove(u'"').remove(u'\'');
            out << std::make_shared<Dependency>(*pending, constraint, QString(), dev, PkgEcosystem::pub);
            pending.reset();
        } else if (pending) {
            const QString nested = line.trimmed();
            if (!nested.startsWith(QLatin1String("version:"))) continue;
            QString constraint = _stripComment(nested.mid(8));
            constraint.remove(u'"');
            out << std::make_shared<Dependency>(*pending, constraint.trimmed(), QString(), dev, PkgEcosystem::pub);
            pending.reset();
        }
    }
    return out;
}

QHash<QString, QString> DependencyAuditService::parseLock(const QString &text, PkgEcosystem ecosystem) {
    QHash<QString, QString> map;
    if (ecosystem == PkgEcosystem::pub) {
        static const QRegularExpression name(QStringLiteral("^\\s{2}([A-Za-z0-9_.-]+):\\s*$"));
        static const QRegularExpression version(QStringLiteral("^\\s{4}version:\\s*\"?([^\"\\s]+)\"?"));
        bool inPackages = false;
        std::optional<QString> pending;
        for (const QString &line : text.split(u'\n')) {
            if (!line.startsWith(u' ')) {
                inPackages = line.trimmed() == QLatin1String("packages:");
                pending.reset();
                continue;
            }
            if (!inPackages) continue;
            if (const auto m = name.match(line); m.hasMatch()) {
                pending = m.captured(1);
            } else if (pending) {
                if (const auto v = version.match(line); v.hasMatch()) {
                    map.insert(*pending, v.captured(1));
                    pending.reset();
                }
            }
        }
        return map;
    }
    try {
        const Json doc = Json::parse(text.toStdString());
        if (!doc.is_object()) return map;
        if (ecosystem == PkgEcosystem::npm) {
            if (const Json *packages = depAuditMember(doc, "packages"); packages && packages->is_object()) {
                for (const auto &[key, value] : packages->items()) {
                    const QString k = QString::fromStdString(key);
                    if (!k.startsWith(QLatin1String("node_modules/"))) continue;
                    const QString pkg = k.mid(13);
                    if (pkg.contains(QLatin1String("/node_modules/"))) continue; // a nested copy
                    if (const auto v = depAuditTextMember(value, "version")) map.insert(pkg, *v);
                }
            }
            if (map.isEmpty()) {
                if (const Json *older = depAuditMember(doc, "dependencies"); older && older->is_object())
                    for (const auto &[key, value] : older->items())
                        if (const auto v = depAuditTextMember(value, "version")) map.insert(QString::fromStdString(key), *v);
            }
        } else {
            for (const char *listKey : {"packages", "packages-dev"}) {
                const Json *list = depAuditMember(doc, listKey);
                if (!list || !list->is_array()) continue;
                for (const Json &pkg : *list) {
                    const auto n = depAuditTextMember(pkg, "name");
                    const auto v = depAuditTextMember(pkg, "version");
                    if (n && v) map.insert(*n, depAuditDropV(*v));
                }
            }
        }
    } catch (const std::exception &) {
        // Reading stops at the first problem; what came before stays.
    }
    return map;
}

// --- answers of the outside services ---

QString DependencyAuditService::latestFromAnswer(const QByteArray &body, const QString &name, PkgEcosystem ecosystem) {
    Json doc;
    try {
        doc = Json::parse(body.toStdString());
    } catch (const std::exception &e) {
        throw AppException(QString::fromUtf8(e.what()));
    }
    if (!doc.is_object()) throw AppException(QStringLiteral("Jawaban registry bukan objek JSON"));
    auto nested = [&](const char *outer, const char *inner) -> QString {
        const Json *o = depAuditMember(doc, outer);
        if (!o || !o->is_object()) return {};
        return depAuditTextMember(*o, inner).value_or(QString());
    };
    switch (ecosystem) {
    case PkgEcosystem::npm: return nested("dist-tags", "latest");
    case PkgEcosystem::pub: return nested("latest", "version");
    case PkgEcosystem::composer: {
        const Json *packages = depAuditMember(doc, "packages");
        if (!packages || !packages->is_object()) return {};
        const auto it = packages->find(name.toStdString());
        if (it == packages->end() || !it->is_array()) return {};
        for (const Json &entry : *it) {
            if (!entry.is_object()) continue;
            const QString version = depAuditDropV(depAuditTextMember(entry, "version").value_or(QString()));
            const auto v = SemVer::parse(version);
            if (v && v->pre.isEmpty()) return version;
        }
        return {};
    }
    }
    return {};
}

std::optional<double> DependencyAuditService::_cvssBaseScore(const QString &cvss) {
    static const QRegularExpression score(QStringLiteral("/(\\d+\\.\\d+)$"));
    const auto m = score.match(cvss);
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).toDouble();
}

QString DependencyAuditService::severityOf(const Json &advisory) {
    if (const Json *specific = depAuditMember(advisory, "database_specific"); specific && !specific->is_null()) {
        const QString s = depAuditTextMember(*specific, "severity").value_or(QString());
        if (!s.isEmpty()) return s.toUpper();
    }
    const Json *severity = depAuditMember(advisory, "severity");
    if (!severity || !severity->is_array()) return {};
    for (const Json &entry : *severity) {
        const auto scoreText = depAuditTextMember(entry, "score");
        if (!scoreText || !scoreText->startsWith(QLatin1String("CVSS:"))) continue;
        const auto base = _cvssBaseScore(*scoreText);
        if (!base) continue;
        if (*base >= 9.0) return QStringLiteral("CRITICAL");
        if (*base >= 7.0) return QStringLiteral("HIGH");
        if (*base >= 4.0) return QStringLiteral("MODERATE");
        return QStringLiteral("LOW");
    }
    return {};
}

QString DependencyAuditService::firstFixedVersion(const Json &advisory) {
    const Json *affected = depAuditMember(advisory, "affected");
    if (!affected || !affected->is_array()) return {};
    for (const Json &a : *affected) {
        const Json *ranges = depAuditMember(a, "ranges");
        if (!ranges || !ranges->is_array()) continue;
        for (const Json &r : *ranges) {
            const Json *events = depAuditMember(r, "events");
            if (!events || !events->is_array()) continue;
            for (const Json &e : *events) {
                const QString fixed = depAuditTextMember(e, "fixed").value_or(QString());
                if (!fixed.isEmpty()) return fixed;
            }
        }
    }
    return {};
}

std::optional<Vulnerability> DependencyAuditService::vulnFromAnswer(const QString &id, const QByteArray &body) {
    try {
        const Json doc = Json::parse(body.toStdString());
        if (!doc.is_object()) return std::nullopt;
        Vulnerability v;
        v.id = id;
        v.summary = depAuditTextMember(doc, "summary").value_or(depAuditTextMember(doc, "details").value_or(QString()));
        v.severity = severityOf(doc);
        v.fixedIn = firstFixedVersion(doc);
        return v;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// --- the upgrade command ---

bool DependencyAuditService::isPlainName(const QString &name, PkgEcosystem ecosystem) {
    // Anchored with \A and \z: "$" would also match before a final newline.
    static const QRegularExpression npmName(QStringLiteral("\\A(@[a-z0-9][a-z0-9._~-]*/)?[a-z0-9][a-z0-9._~-]*\\z"));
    static const QRegularExpression composerName(QStringLiteral("\\A[A-Za-z0-9][A-Za-z0-9._-]*/[A-Za-z0-9][A-Za-z0-9._-]*\\z"));
    // Dart identifiers, without "$": the shell would expand it.
    static const QRegularExpression pubName(QStringLiteral("\\A[A-Za-z_][A-Za-z0-9_]*\\z"));
    switch (ecosystem) {
    case PkgEcosystem::npm: return npmName.match(name).hasMatch();
    case PkgEcosystem::composer: return composerName.match(name).hasMatch();
    case PkgEcosystem::pub: return pubName.match(name).hasMatch();
    }
    return false;
}

QString DependencyAuditService::upgradeCommand(const DependencyList &deps) {
    if (deps.isEmpty()) return {};
    const PkgEcosystem ecosystem = deps.first()->ecosystem;
    auto word = [ecosystem](const QString &text, const QString &name) {
        return isPlainName(name, ecosystem) ? text : singleQuoted(text);
    };
    QStringList names;
    for (const auto &d : deps) names << word(d->name, d->name);
    switch (ecosystem) {
    case PkgEcosystem::pub: return QStringLiteral("dart pub upgrade --major-versions ") + names.join(u' ');
    case PkgEcosystem::composer: return QStringLiteral("composer require ") + names.join(u' ') + QStringLiteral(" --with-all-dependencies");
    case PkgEcosystem::npm: break;
    }
    QStringList runtime, development;
    for (const auto &d : deps) (d->dev ? development : runtime) << word(d->name + QStringLiteral("@latest"), d->name);
    QStringList lines;
    if (!runtime.isEmpty()) lines << QStringLiteral("npm install ") + runtime.join(u' ');
    if (!development.isEmpty()) lines << QStringLiteral("npm install --save-dev ") + development.join(u' ');
    return lines.join(u'\n');
}
