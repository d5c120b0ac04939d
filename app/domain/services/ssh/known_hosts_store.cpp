#include "domain/services/ssh/known_hosts_store.h"

#include <QDir>
#include <QFile>

#include "core/utils/log.h"
#include "platform/app_paths.h"
#include "platform/durable_file.h"

Json KnownHostEntry::toJson() const {
    return Json{{"host", host}, {"port", port}, {"keyType", keyType}, {"fingerprint", fingerprint}, {"addedAt", addedAt}};
}

KnownHostEntry KnownHostEntry::fromJson(const Json &j) {
    KnownHostEntry e;
    e.host = KnownHostsStore::normalizeHost(json::str(j, "host"));
    e.port = json::integer(j, "port", 22);
    e.keyType = json::str(j, "keyType");
    e.fingerprint = json::str(j, "fingerprint");
    e.addedAt = json::time(j, "addedAt");
    return e;
}

namespace {
QMutex g_instanceMutex;
std::shared_ptr<KnownHostsStore> g_instance;

std::optional<QList<KnownHostEntry>> parseList(const QByteArray &bytes) {
    const auto parsed = json::parse(QString::fromUtf8(bytes));
    if (!parsed || !parsed->is_array()) return std::nullopt;
    QList<KnownHostEntry> list;
    for (const Json &item : *parsed) {
        if (!item.is_object()) continue;
        KnownHostEntry e = KnownHostEntry::fromJson(item);
        if (!e.host.isEmpty() && !e.fingerprint.isEmpty()) list << e;
    }
    return list;
}
} // namespace

KnownHostsStore::KnownHostsStore(QString filePath) : m_path(std::move(filePath)) {}

std::shared_ptr<KnownHostsStore> KnownHostsStore::instance() {
    QMutexLocker lock(&g_instanceMutex);
    if (!g_instance)
        g_instance = std::make_shared<KnownHostsStore>(
            QDir(AppPaths::applicationSupport()).filePath(QStringLiteral("ssh_known_hosts.json")));
    return g_instance;
}

void KnownHostsStore::setInstanceFile(const QString &path) {
    QMutexLocker lock(&g_instanceMutex);
    g_instance = std::make_shared<KnownHostsStore>(path);
}

QString KnownHostsStore::normalizeHost(const QString &host) {
    QString h = host.trimmed().toLower();
    if (h.startsWith('[') && h.endsWith(']')) h = h.mid(1, h.size() - 2);
    return h;
}

QString KnownHostsStore::hostLabel(const QString &host, int port) {
    const QString h = normalizeHost(host);
    return (h.contains(':') ? QStringLiteral("[%1]").arg(h) : h) + QStringLiteral(":%1").arg(port);
}

QList<KnownHostEntry> KnownHostsStore::loadLocked() const {
    // A damaged file falls back to the copy kept by the previous write rather than to
    // "nothing known", which would turn every stored host into a first-seen one.
    for (const QString &candidate : {m_path, DurableFile::backupPath(m_path)}) {
        QFile f(candidate);
        if (!f.exists()) continue;
        if (!f.open(QIODevice::ReadOnly)) continue;
        if (auto list = parseList(f.readAll())) return *list;
        wfLog("KnownHosts") << "unreadable file" << candidate;
    }
    return {};
}

bool KnownHostsStore::saveLocked(const QList<KnownHostEntry> &list, QString *error) {
    Json arr = Json::array();
    for (const auto &e : list) arr.push_back(e.toJson());
    return DurableFile::write(m_path, QByteArray::fromStdString(arr.dump(2)) + '\n', error);
}

QList<KnownHostEntry> KnownHostsStore::entries() const {
    QMutexLocker lock(&m_mutex);
    return loadLocked();
}

QList<KnownHostEntry> KnownHostsStore::lookup(const QString &host, int port) const {
    const QString h = normalizeHost(host);
    QList<KnownHostEntry> found;
    for (const auto &e : entries())
        if (e.host == h && e.port == port) found << e;
    return found;
}

KnownHostsStore::Check KnownHostsStore::check(const QString &host, int port, const QString &keyType,
                                              const QString &fingerprint) const {
    const auto stored = lookup(host, port);
    Check result;
    if (stored.isEmpty()) return result;
    for (const auto &e : stored)
        if (e.keyType == keyType && e.fingerprint == fingerprint) {
            result.verdict = Verdict::Known;
            return result;
        }
    result.verdict = Verdict::Changed;
    result.stored = stored.first();
    for (const auto &e : stored)
        if (e.keyType == keyType) result.stored = e;
    return result;
}

bool KnownHostsStore::remember(const QString &host, int port, const QString &keyType, const QString &fingerprint,
                               QString *error) {
    QMutexLocker lock(&m_mutex);
    QList<KnownHostEntry> list = loadLocked();
    const QString h = normalizeHost(host);
    list.removeIf([&](const KnownHostEntry &e) { return e.host == h && e.port == port && e.keyType == keyType; });
    KnownHostEntry e;
    e.host = h;
    e.port = port;
    e.keyType = keyType;
    e.fingerprint = fingerprint;
    e.addedAt = QDateTime::currentDateTimeUtc();
    list << e;
    return saveLocked(list, error);
}

bool KnownHostsStore::forget(const QString &host, int port, QString *error) {
    QMutexLocker lock(&m_mutex);
    QList<KnownHostEntry> list = loadLocked();
    const QString h = normalizeHost(host);
    const auto removed = list.removeIf([&](const KnownHostEntry &e) { return e.host == h && e.port == port; });
    if (removed == 0) return false;
    return saveLocked(list, error);
}
