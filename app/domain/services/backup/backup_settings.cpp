#include "domain/services/backup/backup_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QVersionNumber>
#include <QtConcurrent>
#include <algorithm>

#include "core/utils/async.h"
#include "platform/preferences.h"

namespace {
const QString kMethodKey = QStringLiteral("backup_method");
const QString kMysqlDumpKey = QStringLiteral("backup_mysqldump_path");
const QString kPgDumpKey = QStringLiteral("backup_pgdump_path");

const QStringList kMysqlDumpCandidates = {
    QStringLiteral("/opt/homebrew/bin/mysqldump"),
    QStringLiteral("/opt/homebrew/opt/mariadb/bin/mysqldump"),
    QStringLiteral("/opt/homebrew/opt/mariadb@11.4/bin/mysqldump"),
    QStringLiteral("/opt/homebrew/opt/mariadb@11.2/bin/mysqldump"),
    QStringLiteral("/opt/homebrew/opt/mariadb@11.1/bin/mysqldump"),
    QStringLiteral("/opt/homebrew/opt/mariadb@10.11/bin/mysqldump"),
    QStringLiteral("/opt/homebrew/opt/mariadb@10.6/bin/mysqldump"),
    QStringLiteral("/opt/homebrew/opt/mariadb@10.5/bin/mysqldump"),
    QStringLiteral("/opt/homebrew/opt/mariadb@10.4/bin/mysqldump"),
    QStringLiteral("/opt/homebrew/opt/mysql/bin/mysqldump"),
    QStringLiteral("/opt/homebrew/opt/mysql@8.4/bin/mysqldump"),
    QStringLiteral("/opt/homebrew/opt/mysql@8.0/bin/mysqldump"),
    QStringLiteral("/opt/homebrew/opt/mysql@5.7/bin/mysqldump"),
    QStringLiteral("/opt/homebrew/opt/mysql-client/bin/mysqldump"),
    QStringLiteral("/opt/homebrew/opt/mysql-client@8.4/bin/mysqldump"),
    QStringLiteral("/opt/homebrew/opt/mysql-client@8.0/bin/mysqldump"),
    QStringLiteral("/usr/local/bin/mysqldump"),
    QStringLiteral("/usr/local/opt/mariadb/bin/mysqldump"),
    QStringLiteral("/usr/local/opt/mariadb@10.6/bin/mysqldump"),
    QStringLiteral("/usr/local/opt/mysql/bin/mysqldump"),
    QStringLiteral("/usr/local/opt/mysql@8.0/bin/mysqldump"),
    QStringLiteral("/usr/local/opt/mysql-client/bin/mysqldump"),
    QStringLiteral("/usr/local/mysql/bin/mysqldump"),
    QStringLiteral("/usr/bin/mysqldump"),
    QStringLiteral("/Applications/MAMP/Library/bin/mysqldump"),
    QStringLiteral("/Applications/MAMP PRO/Library/bin/mysqldump"),
    QStringLiteral("/Applications/XAMPP/xamppfiles/bin/mysqldump"),
    QStringLiteral("/opt/local/bin/mysqldump"),
};

const QStringList kPgDumpCandidates = {
    QStringLiteral("/opt/homebrew/bin/pg_dump"),
    QStringLiteral("/opt/homebrew/opt/postgresql@17/bin/pg_dump"),
    QStringLiteral("/opt/homebrew/opt/postgresql@16/bin/pg_dump"),
    QStringLiteral("/opt/homebrew/opt/postgresql@15/bin/pg_dump"),
    QStringLiteral("/opt/homebrew/opt/postgresql@14/bin/pg_dump"),
    QStringLiteral("/opt/homebrew/opt/postgresql@13/bin/pg_dump"),
    QStringLiteral("/opt/homebrew/opt/postgresql@12/bin/pg_dump"),
    QStringLiteral("/opt/homebrew/opt/libpq/bin/pg_dump"),
    QStringLiteral("/usr/local/bin/pg_dump"),
    QStringLiteral("/usr/local/opt/postgresql/bin/pg_dump"),
    QStringLiteral("/usr/local/opt/postgresql@17/bin/pg_dump"),
    QStringLiteral("/usr/local/opt/postgresql@16/bin/pg_dump"),
    QStringLiteral("/usr/bin/pg_dump"),
    QStringLiteral("/opt/local/bin/pg_dump"),
};

const QStringList kPackageFolders = {QStringLiteral("/opt/homebrew/opt"), QStringLiteral("/usr/local/opt")};

// Debian keeps each PostgreSQL version's programs here; /usr/bin/pg_dump is only a wrapper.
const QString kPostgresLibFolder = QStringLiteral("/usr/lib/postgresql");

// A file, or a link to one; whether it is executable is not checked.
bool isFile(const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

QString firstExisting(const QStringList &paths) {
    for (const QString &p : paths)
        if (isFile(p)) return p;
    return {};
}

QStringList replacedAll(QStringList paths, const QString &from, const QString &to) {
    for (QString &p : paths) p.replace(from, to);
    return paths;
}

struct Locations {
    QStringList mysqlDump, pgDump, packageFolders;
};

QStringList scan(const QStringList &folders, const QString &program) {
    QStringList found;
    for (const QString &folder : folders) {
        QDir dir(folder);
        if (!dir.exists()) continue;
        // Symbolic links are listed but not followed for the type test.
        const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
        for (const QFileInfo &e : entries) {
            if (!e.isSymLink() && !e.isDir()) continue;
            const QString name = e.fileName().toLower();
            if (!name.startsWith(QLatin1String("mariadb")) && !name.startsWith(QLatin1String("mysql"))) continue;
            const QString candidate = e.filePath() + QStringLiteral("/bin/") + program;
            if (isFile(candidate)) found << candidate;
        }
    }
    return found;
}

QString detectMysqlDumpIn(const Locations &l) {
    const QStringList scanned = scan(l.packageFolders, QStringLiteral("mysqldump"));
    if (!scanned.isEmpty()) return scanned.first();
    return firstExisting(l.mysqlDump);
}

QString detectPgDumpIn(const Locations &l) { return firstExisting(l.pgDump); }

QString resolveMysqlDump(const Locations &l, const QString &stored) {
    if (isFile(stored)) return stored;
    const QString detected = detectMysqlDumpIn(l);
    return detected.isEmpty() ? QStringLiteral("mysqldump") : detected;
}

QString resolvePgDump(const Locations &l, const QString &stored) {
    if (isFile(stored)) return stored;
    const QString detected = detectPgDumpIn(l);
    return detected.isEmpty() ? QStringLiteral("pg_dump") : detected;
}

QString resolveMysqlClient(const Locations &l, const QString &storedDump) {
    if (!storedDump.isEmpty()) {
        const QString client = QString(storedDump).replace(QStringLiteral("mysqldump"), QStringLiteral("mysql"));
        if (isFile(client)) return client;
    }
    const QStringList scanned = scan(l.packageFolders, QStringLiteral("mysql"));
    if (!scanned.isEmpty()) return scanned.first();
    const QString found = firstExisting(replacedAll(l.mysqlDump, QStringLiteral("mysqldump"), QStringLiteral("mysql")));
    return found.isEmpty() ? QStringLiteral("mysql") : found;
}

QString resolvePsqlClient(const Locations &l, const QString &storedPgDump) {
    const QString pgDump = resolvePgDump(l, storedPgDump);
    if (pgDump != QLatin1String("pg_dump")) {
        const QString psql = QString(pgDump).replace(QStringLiteral("pg_dump"), QStringLiteral("psql"));
        if (isFile(psql)) return psql;
    }
    const QString found = firstExisting(replacedAll(l.pgDump, QStringLiteral("pg_dump"), QStringLiteral("psql")));
    return found.isEmpty() ? QStringLiteral("psql") : found;
}

template <typename F> QFuture<QString> onWorker(F job) { return QtConcurrent::run(std::move(job)); }

} // namespace

QString backupMethodName(BackupMethod method) {
    return method == BackupMethod::cliTool ? QStringLiteral("cliTool") : QStringLiteral("nativeQuery");
}

BackupMethod backupMethodFromName(const QString &name) {
    return name == QLatin1String("cliTool") ? BackupMethod::cliTool : BackupMethod::nativeQuery;
}

BackupSettings &BackupSettings::instance() {
    static BackupSettings settings;
    return settings;
}

BackupSettings::BackupSettings(QString root) : m_root(std::move(root)) {
    while (m_root.endsWith(u'/')) m_root.chop(1);
}

QFuture<void> BackupSettings::init() {
    m_ready = true; // the preference store is always at hand
    return async::ready();
}

BackupMethod BackupSettings::method() const {
    if (!m_ready) return BackupMethod::nativeQuery;
    return backupMethodFromName(Preferences::instance().getString(kMethodKey, QString()));
}

QFuture<void> BackupSettings::setMethod(BackupMethod method) {
    if (m_ready) Preferences::instance().setString(kMethodKey, backupMethodName(method));
    return async::ready();
}

QString BackupSettings::mysqlDumpPath() const {
    return m_ready ? Preferences::instance().getString(kMysqlDumpKey, QString()) : QString();
}

QString BackupSettings::pgDumpPath() const {
    return m_ready ? Preferences::instance().getString(kPgDumpKey, QString()) : QString();
}

QFuture<void> BackupSettings::setMysqlDumpPath(const QString &path) {
    if (m_ready) Preferences::instance().setString(kMysqlDumpKey, path);
    return async::ready();
}

QFuture<void> BackupSettings::setPgDumpPath(const QString &path) {
    if (m_ready) Preferences::instance().setString(kPgDumpKey, path);
    return async::ready();
}

QStringList BackupSettings::mysqlDumpCandidates() const {
    QStringList out;
    for (const QString &p : kMysqlDumpCandidates) out << m_root + p;
    return out;
}

QStringList BackupSettings::pgDumpCandidates() const {
    QStringList out;
    for (const QString &p : kPgDumpCandidates) out << m_root + p;
    // Then each installed PostgreSQL version, the newest first (a dump program must not be
    // older than the server).
    QDir lib(m_root + kPostgresLibFolder);
    QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(),
              [](const QString &a, const QString &b) { return QVersionNumber::fromString(a) > QVersionNumber::fromString(b); });
    for (const QString &v : versions) out << lib.filePath(v) + QStringLiteral("/bin/pg_dump");
    return out;
}

QStringList BackupSettings::packageFolders() const {
    QStringList out;
    for (const QString &p : kPackageFolders) out << m_root + p;
    return out;
}

QStringList BackupSettings::scanPackageFolders(const QString &program) const { return scan(packageFolders(), program); }

QFuture<QString> BackupSettings::resolvedMysqlDump() const {
    const QString stored = mysqlDumpPath().trimmed();
    const QString root = m_root;
    return onWorker([root, stored] {
        const BackupSettings at(root);
        return resolveMysqlDump({at.mysqlDumpCandidates(), {}, at.packageFolders()}, stored);
    });
}

QFuture<QString> BackupSettings::resolvedPgDump() const {
    const QString stored = pgDumpPath().trimmed();
    const QString root = m_root;
    return onWorker([root, stored] {
        const BackupSettings at(root);
        return resolvePgDump({{}, at.pgDumpCandidates(), {}}, stored);
    });
}

QFuture<QString> BackupSettings::resolvedMysqlClient() const {
    const QString stored = mysqlDumpPath().trimmed();
    const QString root = m_root;
    return onWorker([root, stored] {
        const BackupSettings at(root);
        return resolveMysqlClient({at.mysqlDumpCandidates(), {}, at.packageFolders()}, stored);
    });
}

QFuture<QString> BackupSettings::resolvedPsqlClient() const {
    const QString stored = pgDumpPath().trimmed();
    const QString root = m_root;
    return onWorker([root, stored] {
        const BackupSettings at(root);
        return resolvePsqlClient({{}, at.pgDumpCandidates(), {}}, stored);
    });
}

QFuture<QString> BackupSettings::detectMysqlDump() const {
    const QString root = m_root;
    return onWorker([root] {
        const BackupSettings at(root);
        return detectMysqlDumpIn({at.mysqlDumpCandidates(), {}, at.packageFolders()});
    });
}

QFuture<QString> BackupSettings::detectPgDump() const {
    const QString root = m_root;
    return onWorker([root] {
        const BackupSettings at(root);
        return detectPgDumpIn({{}, at.pgDumpCandidates(), {}});
    });
}
