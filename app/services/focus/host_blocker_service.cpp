#include "services/focus/host_blocker_service.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtConcurrent>

#include "platform/admin_elevator.h"
#include "platform/privileged_helper.h"

namespace {

QString hostsPath() { return PrivilegedHelper::paths().hosts; }

const QString kCancelled = QStringLiteral("Dibatalkan — password admin tidak dimasukkan.");

} // namespace

QString HostBlockerService::_readHosts() {
    const QString path = hostsPath();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw AppException(path + QStringLiteral(": ") + f.errorString());
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) throw AppException(path + QStringLiteral(": ") + f.errorString());
    return QString::fromUtf8(bytes);
}

QString HostBlockerService::_promptLine(const QString &tempPath, const QString &hostsPath) {
    const QString hosts = PrivilegedHelper::shellWord(hostsPath);
    // The flush runs only after a good copy and never changes the line's status.
    return QStringLiteral("cp ") + PrivilegedHelper::shellWord(tempPath) + QLatin1Char(' ') + hosts +
           QStringLiteral(" && chmod 644 ") + hosts +
           QStringLiteral(" && { resolvectl flush-caches >/dev/null 2>&1; nscd -i hosts >/dev/null 2>&1; true; }");
}

void HostBlockerService::_writeElevated(const QString &text) {
    // A private folder: another user can neither guess nor plant the file root copies.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/wrenfold-hosts-XXXXXX"));
    if (!folder.isValid())
        throw HostBlockerException(QStringLiteral("Gagal menulis /etc/hosts: ") + folder.errorString());
    QTemporaryFile temp(folder.filePath(QStringLiteral("tessmark_hosts_XXXXXX.tmp")));
    if (!temp.open() || temp.write(text.toUtf8()) < 0 || !temp.flush())
        throw HostBlockerException(QStringLiteral("Gagal menulis /etc/hosts: ") + temp.errorString());
    temp.close();
    // Both objects remove their files when this returns, whatever the outcome.
    if (PrivilegedHelper::isReadyNow()) {
        try {
            PrivilegedHelper::runNow({QStringLiteral("hosts-apply"), temp.fileName()});
        } catch (const PrivilegedHelperException &e) {
            throw HostBlockerException(e.message());
        }
        return;
    }
    const ElevatedResult r = AdminElevator::shared().runShellAsRoot(_promptLine(temp.fileName(), hostsPath()));
    if (r.ok()) return;
    if (r.cancelled()) throw HostBlockerException(kCancelled);
    // The text names /etc/hosts whatever the configured path: it is what the user knows.
    throw HostBlockerException(QStringLiteral("Gagal menulis /etc/hosts: ") + r.stdErr.trimmed());
}

void HostBlockerService::applyBlockNow(const QStringList &domains) {
    const QStringList clean = _normalize(domains);
    if (clean.isEmpty()) throw HostBlockerException(QStringLiteral("Tidak ada domain untuk diblokir."));
    _writeElevated(_appliedText(_readHosts(), clean));
}

void HostBlockerService::clearBlockNow() { _writeElevated(_stripBlock(_readHosts())); }

QFuture<void> HostBlockerService::applyBlock(const QStringList &domains) {
    return QtConcurrent::run([domains] { applyBlockNow(domains); });
}

QFuture<void> HostBlockerService::clearBlock() { return QtConcurrent::run(&HostBlockerService::clearBlockNow); }

bool HostBlockerService::isBlocking() {
    try {
        return _extractBlock(_readHosts()).has_value();
    } catch (const AppException &) {
        return false;
    }
}

QStringList HostBlockerService::activeDomains() {
    try {
        const std::optional<QString> block = _extractBlock(_readHosts());
        return block ? _parseDomains(*block) : QStringList();
    } catch (const AppException &) {
        return {};
    }
}
