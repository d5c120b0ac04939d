#include "platform/preferences.h"

#include <QFile>
#include <QTemporaryDir>

#include "platform/durable_file.h"

#include <QDir>

#include "platform/app_paths.h"

namespace {
std::unique_ptr<Preferences> &slot() {
    static std::unique_ptr<Preferences> s;
    return s;
}
QMutex &slotMutex() {
    static QMutex m;
    return m;
}
// Keys are stored in one flat section; QSettings would read "/" as a group separator.
QString flat(const QString &key) { return QString(key).replace('/', QStringLiteral("%2F")); }
// Values are kept with a type mark so that a string like "true" or "5" stays a string and a
// one-item list stays a list, whatever INI makes of them.
constexpr auto kStr = "s:";
constexpr auto kList = "l:";
constexpr auto kBool = "b:";
constexpr auto kInt = "i:";
} // namespace

Preferences &Preferences::instance() {
    QMutexLocker lock(&slotMutex());
    if (!slot()) slot() = std::make_unique<Preferences>(QDir(AppPaths::config()).filePath("preferences.ini"));
    return *slot();
}

void Preferences::setInstanceFile(const QString &iniPath) {
    QMutexLocker lock(&slotMutex());
    slot() = std::make_unique<Preferences>(iniPath);
}

Preferences::Preferences(const QString &iniPath) : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

QString Preferences::fileName() const { return m_settings->fileName(); }

std::optional<QString> Preferences::rawEntry(const QString &key) {
    QMutexLocker lock(&m_mutex);
    QFile file(m_settings->fileName());
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray prefix = flat(key).toUtf8() + '=';
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QByteArray trimmed = line.endsWith('\r') ? line.chopped(1) : line;
        if (trimmed.startsWith(prefix)) return QString::fromUtf8(trimmed.mid(prefix.size()));
    }
    return std::nullopt;
}

bool Preferences::entryRoundTrips(const QString &key) {
    const std::optional<QString> raw = rawEntry(key);
    if (!raw) return true;
    QVariant value;
    {
        QMutexLocker lock(&m_mutex);
        value = m_settings->value(flat(key));
    }
    QTemporaryDir dir;
    if (!dir.isValid()) return true;
    const QString path = dir.filePath(QStringLiteral("entry.ini"));
    {
        QSettings again(path, QSettings::IniFormat);
        again.setValue(flat(key), value);
        again.sync();
    }
    return Preferences(path).rawEntry(key) == raw;
}

bool Preferences::keepFileCopy() {
    QMutexLocker lock(&m_mutex);
    QFile file(m_settings->fileName());
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    return DurableFile::write(m_settings->fileName() + QStringLiteral(".unreadable"), bytes, nullptr,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void Preferences::setAccessSpy(std::function<void(const QString &, bool)> spy) {
    QMutexLocker lock(&m_mutex);
    m_spy = std::move(spy);
}

QVariant Preferences::read(const QString &key) {
    QMutexLocker lock(&m_mutex);
    if (m_spy) m_spy(key, false);
    m_settings->sync(); // picks up writes of another process
    return m_settings->value(flat(key));
}

// QSettings keeps its first error for good: after a failed write a fresh instance lets the next
// write report for itself (the unwritten values stay in Qt's shared cache of the file).
void Preferences::reopen() {
    const QString path = m_settings->fileName();
    m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

bool Preferences::write(const QString &key, const QVariant &value) {
    QMutexLocker lock(&m_mutex);
    if (m_spy) m_spy(key, true);
    if (m_settings->status() != QSettings::NoError) reopen();
    m_settings->sync();
    // The file is rewritten whole on every write, so a value it already holds is not written
    // again; after a failed write the cache may hold values the file lacks, so nothing is skipped
    // until a write succeeds.
    if (!m_unwritten && m_settings->status() == QSettings::NoError) {
        const bool same = value.isValid() ? m_settings->value(flat(key)) == value : !m_settings->contains(flat(key));
        if (same) return true;
    }
    // QSettings replaces the file by a rename of its own; the one before stays as the backup.
    (void)DurableFile::keepBackup(m_settings->fileName());
    if (value.isValid())
        m_settings->setValue(flat(key), value);
    else
        m_settings->remove(flat(key));
    m_settings->sync();
    m_unwritten = m_settings->status() != QSettings::NoError;
    if (!m_unwritten) return true;
    reopen();
    return false;
}

std::optional<QString> Preferences::getString(const QString &key) {
    const QVariant v = read(key);
    if (!v.isValid()) return std::nullopt;
    const QString s = v.toString();
    if (s.startsWith(QLatin1String(kStr))) return s.mid(2);
    return std::nullopt;
}

std::optional<QStringList> Preferences::getStringList(const QString &key) {
    const QVariant v = read(key);
    if (!v.isValid()) return std::nullopt;
    const QStringList l = v.toStringList();
    if (l.isEmpty() || l.first() != QLatin1String(kList)) return std::nullopt;
    return l.mid(1);
}

std::optional<bool> Preferences::getBool(const QString &key) {
    const QString s = read(key).toString();
    if (s == QLatin1String("b:1")) return true;
    if (s == QLatin1String("b:0")) return false;
    return std::nullopt;
}

std::optional<int> Preferences::getInt(const QString &key) {
    const QString s = read(key).toString();
    if (!s.startsWith(QLatin1String(kInt))) return std::nullopt;
    bool ok = false;
    const int v = s.mid(2).toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

std::optional<qint64> Preferences::getInt64(const QString &key) {
    const QString s = read(key).toString();
    if (!s.startsWith(QLatin1String(kInt))) return std::nullopt;
    bool ok = false;
    const qint64 v = s.mid(2).toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

bool Preferences::setString(const QString &key, const QString &value) { return write(key, QString(kStr) + value); }
bool Preferences::setStringList(const QString &key, const QStringList &value) {
    return write(key, QStringList{QString(kList)} + value);
}
bool Preferences::setBool(const QString &key, bool value) { return write(key, QString(kBool) + (value ? "1" : "0")); }
bool Preferences::setInt(const QString &key, int value) { return write(key, QString(kInt) + QString::number(value)); }
bool Preferences::setInt64(const QString &key, qint64 value) { return write(key, QString(kInt) + QString::number(value)); }
void Preferences::remove(const QString &key) { (void)write(key, QVariant()); }

bool Preferences::contains(const QString &key) { return read(key).isValid(); }

QStringList Preferences::keys() {
    QMutexLocker lock(&m_mutex);
    if (m_spy) m_spy(QString(), false);
    m_settings->sync();
    QStringList out;
    for (const auto &k : m_settings->allKeys()) out << QString(k).replace(QStringLiteral("%2F"), "/");
    return out;
}
