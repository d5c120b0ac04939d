#pragma once
// The dependency audit of one local project folder: which package ecosystems it uses, the
// dependencies its manifest declares with the versions its lock file installed, and what the
// outside world knows of them (the newest published version, known vulnerabilities).
//
// Local half (static, synchronous, reads files only): detect, scan, parseManifest, parseLock.
// The readers work line by line where the files are not JSON (the pub reader is not a YAML
// parser). A manifest that is missing or does not decode fails the scan with AppException; a
// lock file never fails it: reading stops at its first bad member, keeping what came before.
//
// Outside half (an instance, asynchronous, UI thread): latestVersion asks the ecosystem's
// registry, fillVulnerabilities the OSV database. Every request is one QNetworkAccessManager
// call with a whole-call deadline (20 s unless the endpoints say otherwise), certificates
// verified; only status 200 counts as an answer. The records are shared pointers: the lookups
// fill `latest` and `vulns` of the very records a scan returned, on the UI thread.
//
// Names come from the project's manifest, so they are never trusted: they are
// percent-encoded into request paths, and upgradeCommand writes a name that is not a plain
// name of its ecosystem as one single-quoted shell word.
#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/json.h"

class QNetworkAccessManager;

enum class PkgEcosystem { npm, composer, pub };

// The fixed attributes of an ecosystem.
struct PkgEcosystemX {
    static QString manifestFile(PkgEcosystem e); // "package.json", "composer.json", "pubspec.yaml"
    static QString lockFile(PkgEcosystem e);     // "package-lock.json", "composer.lock", "pubspec.lock"
    static QString label(PkgEcosystem e);        // "npm", "Composer", "pub"
    static QString osvEcosystem(PkgEcosystem e); // "npm", "Packagist", "Pub"
};

enum class VersionGap { unknown, upToDate, patch, minor, major };

// The service addresses, without a trailing "/". Defaults are the public HTTPS endpoints; the
// installation settings "dep_audit_<member>_url" replace them one by one.
struct DependencyAuditEndpoints {
    QString npm = QStringLiteral("https://registry.npmjs.org");
    QString packagist = QStringLiteral("https://repo.packagist.org");
    QString pub = QStringLiteral("https://pub.dev");
    QString osv = QStringLiteral("https://api.osv.dev");
    QString osvWeb = QStringLiteral("https://osv.dev");
    QString githubAdvisories = QStringLiteral("https://github.com");
    int timeoutMs = 20000; // per request, the whole call

    static DependencyAuditEndpoints fromSettings();
};

struct Vulnerability {
    QString id;
    QString summary; // "Detail tidak terbaca" when the detail was not fetched or not readable
    QString severity; // upper case, or empty
    QString fixedIn;

    // CRITICAL 4, HIGH 3, MODERATE/MEDIUM 2, LOW 1, else 0; case-insensitive.
    int rank() const;
    // The GitHub advisory page for "GHSA…" ids, else the OSV page.
    QString url(const DependencyAuditEndpoints &endpoints = {}) const;
};

struct SemVer {
    int major = 0;
    int minor = 0;
    int patch = 0;
    QString pre; // empty for a release

    static std::optional<SemVer> parse(const QString &text);
    // -1, 0 or 1; 0 when either side does not parse. Pre-releases compare as plain text.
    static int compare(const QString &a, const QString &b);
    static VersionGap gap(const QString &installed, const QString &latest);
};

class Dependency {
public:
    Dependency(QString name, QString constraint, QString installed, bool dev, PkgEcosystem ecosystem)
        : name(std::move(name)), constraint(std::move(constraint)), installed(std::move(installed)), dev(dev),
          ecosystem(ecosystem) {}
    const QString name;
    const QString constraint;
    const QString installed;
    const bool dev;
    const PkgEcosystem ecosystem;
    // Only these two change after creation (the lookups set them).
    QString latest;
    QList<Vulnerability> vulns; // strongest first

    VersionGap gap() const { return SemVer::gap(installed, latest); }
    int worstSeverity() const;
    bool vulnerable() const { return !vulns.isEmpty(); }
};

using DependencyPtr = std::shared_ptr<Dependency>;
using DependencyList = QList<DependencyPtr>;

struct AuditResult {
    DependencyList deps; // sorted by name (character codes)
    bool hasLock = false; // the lock file gave at least one installed version

    int outdated() const;
    int majorBehind() const;
    int vulnerable() const;
};

class DependencyAuditService {
public:
    explicit DependencyAuditService(DependencyAuditEndpoints endpoints = DependencyAuditEndpoints::fromSettings());
    ~DependencyAuditService();
    DependencyAuditService(const DependencyAuditService &) = default; // shares the manager
    DependencyAuditService &operator=(const DependencyAuditService &) = delete;
    const DependencyAuditEndpoints &endpoints() const { return m_endpoints; }

    // --- local files ---
    // The ecosystems whose manifest is a file directly in the folder, in enumeration order.
    static QList<PkgEcosystem> detect(const QString &folder);
    // Fails with "<manifest> tidak ada di <folder>" when the manifest is missing, or with the
    // reader's or decoder's text when it cannot be read.
    static AuditResult scan(const QString &folder, PkgEcosystem ecosystem);
    // In manifest order, `installed` empty. npm and Composer fail when the text is not a JSON object.
    static DependencyList parseManifest(const QString &text, PkgEcosystem ecosystem);
    // Never fails: what could be read before the first problem.
    static QHash<QString, QString> parseLock(const QString &text, PkgEcosystem ecosystem);
    static DependencyList _parsePubspec(const QString &text);
    static DependencyList _fromMap(const Json &section, bool dev, PkgEcosystem ecosystem);
    static bool _isRealComposerPackage(const QString &name);
    static QString _stripComment(const QString &text);

    // --- answers of the outside services (pure, also what the fuzz target feeds) ---
    // The latest version in a registry's 200 answer; empty when a member is missing. Fails
    // (AppException) when the body is not a JSON object.
    static QString latestFromAnswer(const QByteArray &body, const QString &name, PkgEcosystem ecosystem);
    // One advisory's 200 answer; none when it is not a JSON object or a member has the wrong kind.
    static std::optional<Vulnerability> vulnFromAnswer(const QString &id, const QByteArray &body);
    // These two fail (AppException) on a member of the wrong kind inside the levels they walk.
    static QString severityOf(const Json &advisory);
    static std::optional<double> _cvssBaseScore(const QString &cvss);
    static QString firstFixedVersion(const Json &advisory);
    // The shell command(s) that upgrade these dependencies; the ecosystem of the first decides.
    static QString upgradeCommand(const DependencyList &deps);
    // Whether upgradeCommand writes the name as it stands (else single-quoted).
    static bool isPlainName(const QString &name, PkgEcosystem ecosystem);

    // --- lookups (UI thread) ---
    // Empty text on a non-200 answer or a missing member; fails on network, time-out and
    // bodies that are not JSON objects.
    QFuture<QString> latestVersion(const QString &name, PkgEcosystem ecosystem);
    // Groups of 8, each awaited whole; progress(done, total) once per dependency in finishing
    // order. Never fails: a failed lookup leaves `latest` empty. Cancelling the returned
    // future starts no further group (fillVulnerabilities: no further request).
    using Progress = std::function<void(int done, int total)>;
    QFuture<void> fillLatest(const DependencyList &deps, Progress progress);
    // Batches of 100, one after the other; a batch answered with another status than 200 is
    // skipped; at most 60 advisory details, one at a time. A failed batch request fails the
    // call and leaves every `vulns` as it was.
    QFuture<void> fillVulnerabilities(const DependencyList &deps);
    // None on any failure.
    QFuture<std::optional<Vulnerability>> _vulnDetail(const QString &id);

    // The URLs the lookups ask (names percent-encoded).
    QString registryUrl(const QString &name, PkgEcosystem ecosystem) const;

    static constexpr int kLookupGroup = 8;
    static constexpr int kBatchSize = 100;
    static constexpr int kMaxDetails = 60;

private:
    DependencyAuditEndpoints m_endpoints;
    std::shared_ptr<QNetworkAccessManager> m_manager;
};
