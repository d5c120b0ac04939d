#include "domain/services/connections/navicat_import_service.h"

#include <QDateTime>
#include <QXmlStreamReader>
#include <QtConcurrent>
#include <atomic>
#include <chrono>
#include <cmath>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/import_file.h"
#include "core/utils/json.h"
#include "domain/models/connection_profile.h"
#include "domain/models/engine_names.h"

namespace {
const QString kFormatError = QStringLiteral("File bukan format Navicat yang valid: ");

// A document type declaration can define entities that rewrite attributes or expand without
// bound; the tool's own exports never carry one, so such a file is refused as a whole.
class DoctypeRefused : public AppException {
public:
    DoctypeRefused()
        : AppException(QStringLiteral("File berisi deklarasi DOCTYPE atau entitas XML. Ekspor Navicat tidak pernah "
                                      "memuatnya, jadi tidak ada koneksi yang diimport dari file ini.")) {}
};

std::optional<QString> firstAttribute(const QXmlStreamAttributes &attrs, std::initializer_list<const char *> names) {
    for (const char *n : names) {
        const QString name = QLatin1String(n);
        if (attrs.hasAttribute(name)) return attrs.value(name).toString();
    }
    return std::nullopt;
}

std::optional<int> decimal(const QString &text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

std::optional<QString> groupFromSavePath(const std::optional<QString> &savePath, const QString &name) {
    if (!savePath || savePath->isEmpty()) return std::nullopt;
    QString path = *savePath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.size() < 2) return std::nullopt;
    const QString last = pieces.last().trimmed();
    if (last.isEmpty() || last == name) return std::nullopt;
    return last;
}

std::optional<NavicatConnectionDraft> readConnectionElement(const QXmlStreamAttributes &attrs) {
    NavicatConnectionDraft d;
    d.type = firstAttribute(attrs, {"ConnType", "ConnectionType", "Type"}).value_or(QStringLiteral("MYSQL")).trimmed().toUpper();
    const auto name = firstAttribute(attrs, {"ConnectionName", "ConnName", "Name"});
    if (!name || name->trimmed().isEmpty()) return std::nullopt;
    d.name = name->trimmed();
    d.host = firstAttribute(attrs, {"Host"}).value_or(QStringLiteral("localhost")).trimmed();
    const auto port = firstAttribute(attrs, {"Port"});
    d.port = (port ? decimal(*port) : std::nullopt).value_or(NavicatImportService::defaultPortInt(d.type));
    d.username = firstAttribute(attrs, {"UserName", "Username"}).value_or(QString()).trimmed();
    if (const auto db = firstAttribute(attrs, {"Database", "DatabaseName", "DefaultDatabase"}); db && !db->trimmed().isEmpty())
        d.database = db->trimmed();
    d.group = groupFromSavePath(firstAttribute(attrs, {"SettingsSavePath"}), d.name);

    const QString sshHost = firstAttribute(attrs, {"SSH_Host"}).value_or(QString()).trimmed();
    d.useSsh = firstAttribute(attrs, {"SSH"}).value_or(QString()).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 &&
               !sshHost.isEmpty();
    if (d.useSsh) {
        d.sshHost = sshHost;
        const auto sshPort = firstAttribute(attrs, {"SSH_Port"});
        d.sshPort = (sshPort ? decimal(*sshPort) : std::nullopt).value_or(22);
        d.sshUsername = firstAttribute(attrs, {"SSH_UserName"}).value_or(QString()).trimmed();
    }
    d.sshUseKey = firstAttribute(attrs, {"SSH_AuthenMethod"}).value_or(QString()).toUpper() == QLatin1String("PUBLICKEY") &&
                  !firstAttribute(attrs, {"SSH_PrivateKey"}).value_or(QString()).trimmed().isEmpty();
    d.supported = d.selected = NavicatConnectionDraft::isSupportedType(d.type);
    return d;
}

// The text form of a JSON value: texts as they are, numbers by their digits.
QString textForm(const Json &v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_number_integer()) return QString::number(v.get<qint64>());
    if (v.is_number_unsigned()) return QString::number(v.get<quint64>());
    if (v.is_number_float()) {
        const double d = v.get<double>();
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 1e15)
            return QString::number(qint64(d)) + QStringLiteral(".0");
        return QString::number(d, 'g', 17);
    }
    if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return json::dump(v);
}

const Json *firstValue(const Json &entry, std::initializer_list<const char *> keys) {
    for (const char *k : keys) {
        auto it = entry.find(k);
        if (it != entry.end() && !it->is_null()) return &*it;
    }
    return nullptr;
}

std::optional<NavicatConnectionDraft> readJsonEntry(const Json &entry) {
    NavicatConnectionDraft d;
    const Json *type = firstValue(entry, {"type", "connectionType", "ConnType"});
    d.type = (type ? textForm(*type) : QStringLiteral("MYSQL")).toUpper();
    const Json *name = firstValue(entry, {"name", "connectionName", "ConnectionName"});
    if (!name) return std::nullopt;
    d.name = textForm(*name);
    if (d.name.isEmpty()) return std::nullopt;
    const Json *host = firstValue(entry, {"host"});
    d.host = host ? textForm(*host) : QStringLiteral("localhost");
    if (const Json *port = firstValue(entry, {"port"})) {
        if (!port->is_number()) return std::nullopt;
        const double value = port->get<double>();
        if (!std::isfinite(value) || value < -2147483648.0 || value > 2147483647.0) return std::nullopt;
        d.port = int(std::trunc(value));
    } else {
        d.port = NavicatImportService::defaultPortInt(d.type);
    }
    const Json *user = firstValue(entry, {"username", "userName", "UserName"});
    d.username = user ? textForm(*user) : QString();
    if (const Json *db = firstValue(entry, {"database", "Database"})) d.database = textForm(*db);
    d.supported = d.selected = NavicatConnectionDraft::isSupportedType(d.type);
    return d;
}

QString toBase36(quint64 v) {
    if (v == 0) return QStringLiteral("0");
    QString out;
    while (v > 0) {
        const int digit = int(v % 36);
        out.prepend(QLatin1Char(digit < 10 ? char('0' + digit) : char('a' + digit - 10)));
        v /= 36;
    }
    return out;
}

// Microseconds since the epoch, strictly rising across calls of this process.
quint64 nextMicros() {
    static std::atomic<quint64> last{0};
    const quint64 now = quint64(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    quint64 prev = last.load();
    quint64 next;
    do {
        next = std::max(now, prev + 1);
    } while (!last.compare_exchange_weak(prev, next));
    return next;
}
} // namespace

bool NavicatConnectionDraft::isSupportedType(const QString &type) {
    const QString t = type.toUpper();
    return t == QLatin1String("MYSQL") || t == QLatin1String("POSTGRESQL") || t == QLatin1String("MONGODB");
}

QString NavicatConnectionDraft::typeLabel() const {
    const QString t = type.toUpper();
    if (t == QLatin1String("MYSQL")) return QStringLiteral("MySQL");
    if (t == QLatin1String("POSTGRESQL")) return QStringLiteral("PostgreSQL");
    if (t == QLatin1String("MONGODB")) return QStringLiteral("MongoDB");
    if (t == QLatin1String("SQLITE")) return QStringLiteral("SQLite (skip)");
    if (t == QLatin1String("REDIS")) return QStringLiteral("Redis (skip)");
    return type;
}

QString NavicatConnectionDraft::wrenfoldEngine() const {
    const QString t = type.toUpper();
    if (t == QLatin1String("POSTGRESQL")) return EngineNames::postgresql;
    if (t == QLatin1String("MONGODB")) return EngineNames::mongodb;
    return EngineNames::mysql;
}

int NavicatImportService::defaultPortInt(const QString &type) {
    const QString t = type.toUpper();
    if (t == QLatin1String("POSTGRESQL")) return 5432;
    if (t == QLatin1String("MONGODB")) return 27017;
    if (t == QLatin1String("REDIS")) return 6379;
    return 3306;
}

QString NavicatImportService::defaultPortStr(const QString &type) { return QString::number(defaultPortInt(type)); }

QList<NavicatConnectionDraft> NavicatImportService::parseNcx(const QString &text) {
    QList<NavicatConnectionDraft> drafts;
    QXmlStreamReader reader(text);
    // External entities are never resolved (no resolver is set); internal ones are bounded.
    reader.setEntityExpansionLimit(1024);
    while (!reader.atEnd()) {
        reader.readNext();
        // The declaration arrives before any element, so nothing is read or expanded from it.
        if (reader.isDTD() || reader.isEntityReference()) throw DoctypeRefused();
        if (reader.isStartElement() && reader.qualifiedName() == QLatin1String("Connection")) {
            try {
                if (auto d = readConnectionElement(reader.attributes())) drafts << *d;
            } catch (...) {
                // A faulty element is left out; the others still count.
            }
        }
    }
    if (reader.hasError())
        throw AppException(QStringLiteral("%1 (baris %2, kolom %3)")
                               .arg(reader.errorString())
                               .arg(reader.lineNumber())
                               .arg(reader.columnNumber()));
    return drafts;
}

QList<NavicatConnectionDraft> NavicatImportService::parseNavicatJson(const QString &text) {
    const auto doc = json::parse(text);
    if (!doc) throw AppException(QStringLiteral("bukan JSON"));
    const Json *entries = nullptr;
    if (doc->is_array()) {
        entries = &*doc;
    } else if (doc->is_object() && doc->contains("connections")) {
        entries = &(*doc)["connections"];
        if (!entries->is_array()) throw AppException(QStringLiteral("Struktur JSON tidak dikenal"));
    } else {
        throw AppException(QStringLiteral("Struktur JSON tidak dikenal"));
    }
    QList<NavicatConnectionDraft> drafts;
    for (const Json &entry : *entries) {
        if (!entry.is_object()) continue;
        try {
            if (auto d = readJsonEntry(entry)) drafts << *d;
        } catch (...) {
            // A faulty entry is skipped alone.
        }
    }
    return drafts;
}

QList<NavicatConnectionDraft> NavicatImportService::parseText(const QString &text) {
    QString xmlError;
    try {
        return parseNcx(text);
    } catch (const DoctypeRefused &) {
        throw;
    } catch (const AppException &e) {
        xmlError = e.message();
    }
    try {
        return parseNavicatJson(text);
    } catch (const AppException &) {
        throw AppException(kFormatError + xmlError);
    }
}

QList<NavicatConnectionDraft> NavicatImportService::parseFile(const QString &path) {
    return parseText(ImportFile::readUtf8(path, kMaxFileBytes));
}

QFuture<std::optional<QList<NavicatConnectionDraft>>> NavicatImportService::parseChosenFile(const std::optional<QString> &path) {
    using Result = std::optional<QList<NavicatConnectionDraft>>;
    if (!path) return async::ready<Result>(std::nullopt);
    // Reading and parsing a large file stays off the user-interface thread.
    return QtConcurrent::run([p = *path]() -> Result { return parseFile(p); });
}

ConnectionProfile NavicatImportService::toProfile(const NavicatConnectionDraft &draft) {
    ConnectionProfile p(toBase36(nextMicros()), draft.name, draft.wrenfoldEngine(), draft.host, draft.port, draft.username,
                        QString());
    p.dbName = draft.database;
    p.useSsh = draft.useSsh;
    p.sshHost = draft.sshHost;
    p.sshPort = draft.sshPort.value_or(22);
    p.sshUsername = draft.sshUsername;
    p.sshPassword = std::nullopt;
    p.useSshKey = draft.sshUseKey;
    return p;
}
