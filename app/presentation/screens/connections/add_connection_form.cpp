#include "presentation/screens/connections/add_connection_form.h"

#include <QUuid>

#include "domain/models/engine_names.h"
#include "domain/models/ssh_profile.h"

namespace ConnForm {

const QList<EngineTile> &engineTiles() {
    static const QList<EngineTile> tiles = {
        {EngineNames::mysql, QStringLiteral("MySQL"), QStringLiteral("storage"), 0, QStringLiteral("3306")},
        {EngineNames::postgresql, QStringLiteral("Postgres"), QStringLiteral("dns"), 0xFF336791, QStringLiteral("5432")},
        {EngineNames::mongodb, QStringLiteral("MongoDB"), QStringLiteral("account_tree"), 0xFF4DB33D, QStringLiteral("27017")},
        {EngineNames::redis, QStringLiteral("Redis"), QStringLiteral("bolt"), 0xFFDC382D, QStringLiteral("6379")},
        {EngineNames::sqlite, QStringLiteral("SQLite"), QStringLiteral("insert_drive_file"), 0xFF003B57, QString()},
        {EngineNames::mssql, QStringLiteral("MSSQL"), QStringLiteral("window"), 0xFFCC2927, QStringLiteral("1433")},
        {EngineNames::firestore, QStringLiteral("Firebase"), QStringLiteral("cloud"), 0xFFFFA000, QString()},
        {EngineNames::cockroachdb, QStringLiteral("Cockroach"), QStringLiteral("bug_report"), 0xFF6933FF,
         QStringLiteral("26257")},
        {EngineNames::supabase, QStringLiteral("Supabase"), QStringLiteral("flash_on"), 0xFF3ECF8E, QStringLiteral("5432")},
        {EngineNames::sshOnly, QStringLiteral("SSH"), QStringLiteral("terminal"), 0, QStringLiteral("22")},
        {EngineNames::restApi, QStringLiteral("REST API"), QStringLiteral("api"), 0xFF00B4D8, QStringLiteral("443")},
        {EngineNames::ftp, QStringLiteral("FTP"), QStringLiteral("folder_shared"), 0xFFFF7043, QStringLiteral("21")},
        {EngineNames::sftp, QStringLiteral("SFTP"), QStringLiteral("lock"), 0xFF26A69A, QStringLiteral("22")},
    };
    return tiles;
}

std::optional<EngineTile> tileOf(const QString &engine) {
    for (const auto &t : engineTiles())
        if (t.engine == engine) return t;
    return std::nullopt;
}

QString engineIcon(const QString &engine) {
    const auto t = tileOf(engine);
    return t ? t->icon : QStringLiteral("storage");
}

QColor engineColor(const QString &engine, const QColor &primary, const QColor &tertiary) {
    if (engine == EngineNames::sshOnly) return tertiary.isValid() ? tertiary : primary;
    const auto t = tileOf(engine);
    return t && t->color ? QColor::fromRgba(t->color) : primary;
}

bool showsDatabaseSection(const QString &e) {
    return e != EngineNames::sshOnly && e != EngineNames::restApi && e != EngineNames::ftp && e != EngineNames::sftp;
}
bool showsSshSection(const QString &e) { return e != EngineNames::restApi && e != EngineNames::ftp; }
bool isFileServer(const QString &e) { return e == EngineNames::ftp || e == EngineNames::sftp; }

QString databaseSectionTitle(const QString &e) {
    if (e == EngineNames::sqlite) return QStringLiteral("DATABASE FILE");
    if (e == EngineNames::firestore) return QStringLiteral("FIREBASE CONFIG");
    return QStringLiteral("DATABASE CONFIG");
}

ConnectionFormState stateFrom(const ConnectionProfile &p) {
    ConnectionFormState s;
    s.engine = p.engine;
    s.alias = p.alias;
    s.host = p.host;
    s.port = QString::number(p.port);
    s.username = p.username;
    s.password = p.password;
    s.database = p.dbName.value_or(QString());
    s.groupId = p.groupId;
    s.environment = p.environment;
    s.useSsh = p.useSsh;
    s.useSshKey = p.useSshKey;
    s.sshHost = p.sshHost.value_or(QString());
    s.sshPort = QString::number(p.sshPort);
    s.sshUser = p.sshUsername.value_or(QString());
    s.sshKeyOrPassword = (p.useSshKey ? p.sshPrivateKey : p.sshPassword).value_or(QString());
    s.sshPassphrase = p.sshKeyPassphrase.value_or(QString());
    s.restBaseUrl = p.restBaseUrl.value_or(QString());
    s.restAuthType = p.restAuthType.value_or(QStringLiteral("None"));
    s.restToken = p.restAuthToken.value_or(QString());
    s.restHeaders = p.restCustomHeaders.value_or(QString());
    return s;
}

void changeEngine(ConnectionFormState &s, const QString &engine) {
    s.engine = engine;
    const auto tile = tileOf(engine);
    s.port = tile ? tile->port : QStringLiteral("3306");
    if (engine == EngineNames::sqlite || engine == EngineNames::firestore) {
        s.host.clear();
        s.username.clear();
        s.password.clear();
        if (engine == EngineNames::firestore) s.database = QStringLiteral("(default)");
    } else if (engine == EngineNames::supabase) {
        s.username = QStringLiteral("postgres");
    } else if (engine == EngineNames::sshOnly) {
        s.useSsh = true;
    } else if (engine == EngineNames::restApi) {
        s.restAuthType = QStringLiteral("Bearer");
    }
}

bool holdsWork(const ConnectionFormState &now, const ConnectionFormState &opened) {
    const auto unrevealed = [](ConnectionFormState s) {
        s.showPassword = s.showSshPassphrase = s.showSshKey = false;
        return s;
    };
    const ConnectionFormState typed = unrevealed(now), was = unrevealed(opened);
    if (typed == was) return false;
    // On a blank new form a tile tap is browsing; on a saved connection the engine is an edit.
    if (was != ConnectionFormState{}) return true;
    ConnectionFormState tapped;
    changeEngine(tapped, now.engine);
    return typed != unrevealed(tapped);
}

namespace {
int portOr(const QString &text, int fallback) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? v : fallback;
}
std::optional<QString> noneWhenEmpty(const QString &text) { return text.isEmpty() ? std::nullopt : std::optional<QString>(text); }
std::optional<QString> trimmedWhenTyped(const QString &text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text.trimmed());
}
} // namespace

std::optional<QString> portProblem(const ConnectionFormState &s) {
    const auto bad = [](const QString &text) {
        const QString t = text.trimmed();
        if (t.isEmpty()) return false;
        bool ok = false;
        const int v = t.toInt(&ok, 10);
        return !ok || v < 1 || v > 65535;
    };
    const QString &e = s.engine;
    const bool enginePort =
        e != EngineNames::sqlite && e != EngineNames::firestore && e != EngineNames::restApi && e != EngineNames::sshOnly;
    if (enginePort && bad(s.port)) return QStringLiteral("Port \"%1\" tidak valid: isi angka 1–65535.").arg(s.port.trimmed());
    const bool sshPort = showsSshSection(e) && (s.useSsh || e == EngineNames::sshOnly);
    if (sshPort && bad(s.sshPort))
        return QStringLiteral("Port SSH \"%1\" tidak valid: isi angka 1–65535.").arg(s.sshPort.trimmed());
    return std::nullopt;
}

ConnectionProfile buildProfile(const ConnectionFormState &s, const std::optional<ConnectionProfile> &edited) {
    const bool rest = s.engine == EngineNames::restApi;
    const bool sshOnly = s.engine == EngineNames::sshOnly;
    QString host = s.host;
    if (rest)
        host = s.restBaseUrl.isEmpty() ? QStringLiteral("rest-api") : s.restBaseUrl;
    else if (sshOnly)
        host = s.sshHost.isEmpty() ? QStringLiteral("localhost") : s.sshHost;
    const QString id = edited ? edited->id : QUuid::createUuid().toString(QUuid::WithoutBraces);
    ConnectionProfile p(id, s.alias.isEmpty() ? QStringLiteral("Untitled") : s.alias, s.engine, host,
                        rest ? 443 : portOr(s.port, 3306), s.username, s.password);
    p.dbName = noneWhenEmpty(s.database);
    p.groupId = s.groupId;
    p.environment = s.environment;
    if (edited) {
        p.usageCount = edited->usageCount;
        p.sortOrder = edited->sortOrder;
        // Not shown by the form, so an edit must not drop them.
        p.readOnly = edited->readOnly;
        p.sshGroupId = edited->sshGroupId;
        p.orgId = edited->orgId;
        p.orgName = edited->orgName;
        p.teamResourceId = edited->teamResourceId;
        p.orgGroupName = edited->orgGroupName;
        p.accessLevel = edited->accessLevel;
    }
    p.useSsh = s.useSsh || sshOnly;
    p.sshHost = noneWhenEmpty(s.sshHost);
    p.sshPort = portOr(s.sshPort, 22);
    p.sshUsername = noneWhenEmpty(s.sshUser);
    if (s.useSshKey) {
        p.sshPrivateKey = s.sshKeyOrPassword;
        if (!s.sshPassphrase.isEmpty()) p.sshKeyPassphrase = s.sshPassphrase;
    } else {
        p.sshPassword = s.sshKeyOrPassword;
    }
    p.useSshKey = s.useSshKey;
    if (sshOnly) {
        // The login of an SSH-only connection is the SSH section's; readers of port, username
        // and password see the same values as readers of the SSH fields.
        p.port = p.sshPort;
        p.username = s.sshUser;
        p.password = s.useSshKey ? QString() : s.sshKeyOrPassword;
    }
    if (rest) {
        p.restBaseUrl = trimmedWhenTyped(s.restBaseUrl);
        p.restAuthType = s.restAuthType;
        p.restAuthToken = trimmedWhenTyped(s.restToken);
        p.restCustomHeaders = trimmedWhenTyped(s.restHeaders);
    }
    return p;
}

QString lastSegment(const QString &path) { return path.section(QLatin1Char('/'), -1); }

void applySqliteFile(ConnectionFormState &s, const QString &path) {
    s.host = path;
    if (!s.alias.isEmpty() && !s.database.isEmpty()) return;
    const QString name = lastSegment(path);
    if (s.database.isEmpty()) s.database = name;
    if (s.alias.isEmpty()) {
        QString alias = name;
        for (const char *ending : {".sqlite", ".db", ".sqlite3"}) {
            if (alias.endsWith(QLatin1String(ending))) {
                alias.chop(int(qstrlen(ending)));
                break;
            }
        }
        s.alias = alias;
    }
}

void applySqliteFolder(ConnectionFormState &s, const QString &path) {
    s.host = path;
    if (s.alias.isEmpty()) s.alias = lastSegment(path);
}

void applyKeyFile(ConnectionFormState &s, const QString &text) {
    s.sshKeyOrPassword = text.trimmed();
    s.useSshKey = true;
}

void applySshProfile(ConnectionFormState &s, const SshProfile &h) {
    s.sshHost = h.host;
    s.sshPort = QString::number(h.port);
    s.sshUser = h.username;
    s.useSshKey = h.useKey;
    s.sshKeyOrPassword = h.useKey ? h.privateKey : h.password;
    s.useSsh = true;
}

} // namespace ConnForm
