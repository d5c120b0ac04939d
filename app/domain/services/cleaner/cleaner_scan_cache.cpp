#include "domain/services/cleaner/cleaner_scan_cache.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/utils/json.h"
#include "core/utils/log.h"
#include "domain/models/iso_date_time.h"
#include "domain/services/cleaner/scanner_service.h"
#include "platform/app_paths.h"
#include "platform/durable_file.h"

namespace {

struct WrongKind : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Any JSON number truncated to an integer; null or absent 0; anything else is a wrong kind.
qint64 integerOf(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return 0;
    if (it->is_number_unsigned()) return qint64(std::min<quint64>(it->get<quint64>(), quint64(std::numeric_limits<qint64>::max())));
    if (it->is_number_integer()) return it->get<qint64>();
    if (it->is_number_float()) {
        const double d = std::trunc(it->get<double>());
        if (d >= 9.2e18) return std::numeric_limits<qint64>::max();
        if (d <= -9.2e18) return std::numeric_limits<qint64>::min();
        return qint64(d);
    }
    throw WrongKind(std::string("\"") + key + "\" is not a number");
}

QString textOf(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return {};
    if (!it->is_string()) throw WrongKind(std::string("\"") + key + "\" is not a text");
    return QString::fromStdString(it->get<std::string>());
}

QString folderOf() { return AppPaths::applicationSupport() + QStringLiteral("/mac_cleaner"); }

} // namespace

QString CleanerScanCache::_cacheFile() {
    const QString folder = folderOf();
    QDir().mkpath(folder);
    return folder + QStringLiteral("/mac_cleaner_scan_cache_v1.json");
}

QByteArray CleanerScanCache::toBytes(const QList<Category> &categories, const QDateTime &timestamp) {
    Json root = Json::object();
    root["timestamp"] = isoTime::format(timestamp.toLocalTime());
    Json members = Json::object();
    for (const Category &c : categories) {
        Json items = Json::array();
        for (qsizetype i = 0; i < std::min<qsizetype>(c.items.size(), kMaxItems); ++i) {
            Json item = Json::object();
            item["path"] = c.items.at(i).path;
            item["size"] = c.items.at(i).size;
            items.push_back(std::move(item));
        }
        Json member = Json::object();
        member["totalSize"] = c.totalSize;
        member["truncated"] = c.items.size() > kMaxItems;
        member["fullCount"] = qint64(c.items.size());
        member["items"] = std::move(items);
        members[c.id.toStdString()] = std::move(member);
    }
    root["categories"] = std::move(members);
    return QByteArray::fromStdString(root.dump());
}

CleanerScanCache::Load CleanerScanCache::fromBytes(const QByteArray &bytes, QList<Category> &categories,
                                                   const QString &home, QDateTime *lastScan, QString *failure) {
    if (bytes.isEmpty()) return Load::unchanged;
    try {
        const Json root = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
        if (!root.is_object()) throw WrongKind("the file is not a JSON object");
        const auto parsed = isoTime::parse(textOf(root, "timestamp"));
        if (!parsed) return Load::unchanged;
        const auto all = root.find("categories");
        if (all != root.end() && !all->is_null() && !all->is_object()) throw WrongKind("\"categories\" is not an object");
        const bool any = all != root.end() && all->is_object();
        for (Category &c : categories) {
            if (!any) break;
            const auto m = all->find(c.id.toStdString());
            if (m == all->end() || m->is_null()) continue;
            if (!m->is_object()) throw WrongKind("category \"" + c.id.toStdString() + "\" is not an object");
            const auto list = m->find("items");
            if (list != m->end() && !list->is_null() && !list->is_array())
                throw WrongKind("\"items\" of \"" + c.id.toStdString() + "\" is not a list");
            QList<CleanItem> items;
            if (list != m->end() && list->is_array())
                for (const Json &e : *list) {
                    if (!e.is_object()) continue;
                    CleanItem item{textOf(e, "path"), integerOf(e, "size"), false};
                    // Only what a scanner could have found: the cleaner may delete it for good.
                    if (item.path.isEmpty() || !ScannerService::isStrictlyBelow(item.path, home)) continue;
                    items << item;
                }
            const qint64 total = integerOf(*m, "totalSize");
            c.items = std::move(items);
            c.totalSize = total;
            c.scanned = true;
        }
        if (lastScan) *lastScan = parsed->time;
        return Load::loaded;
    } catch (const std::exception &e) {
        const QString why = QString::fromUtf8(e.what());
        wfLog("MacCleaner") << QStringLiteral("load cache failed: ") + why;
        if (failure) *failure = why;
        return Load::failed;
    }
}

CleanerScanCache::Load CleanerScanCache::_loadCachedScan(QList<Category> &categories, QDateTime *lastScan) {
    QFile file(_cacheFile());
    if (!file.exists()) return Load::unchanged;
    if (!file.open(QIODevice::ReadOnly)) {
        wfLog("MacCleaner") << QStringLiteral("load cache failed: ") + file.errorString();
        return Load::failed;
    }
    return fromBytes(file.readAll(), categories, ScannerService::home(), lastScan);
}

bool CleanerScanCache::_saveScanCache(const QList<Category> &categories, const QDateTime &lastScan) {
    const QDateTime when = lastScan.isValid() ? lastScan : QDateTime::currentDateTime();
    QString why;
    if (DurableFile::write(_cacheFile(), toBytes(categories, when), &why)) return true;
    wfLog("MacCleaner") << QStringLiteral("save cache failed: ") + why;
    return false;
}

void CleanerScanCache::_clearScanCache() {
    const QString path = _cacheFile();
    QFile::remove(path);
    QFile::remove(DurableFile::backupPath(path));
}
