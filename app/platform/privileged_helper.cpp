#include "privileged_helper.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtConcurrent>

#include "core/utils/shell_quote.h"
#include "platform/admin_elevator.h"
#include "platform/process_runner.h"

namespace {

struct HelperState {
    QMutex lock;
    std::optional<HelperPaths> paths;
    std::optional<QString> visudo;
};

HelperState &helperState() {
    static HelperState s;
    return s;
}

QString visudoProgram() {
    QMutexLocker lock(&helperState().lock);
    return helperState().visudo.value_or(QStringLiteral("visudo"));
}

ProcessResult sudoRun(const HelperPaths &p, const QStringList &arguments) {
    ProcessOptions options;
    options.timeoutMs = 15000;
    options.newSession = true; // sudo -n never asks, and no terminal lets it try
    return ProcessRunner::runSync(p.sudo, QStringList{QStringLiteral("-n"), p.script} + arguments, options);
}

QString sha256Of(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

void PrivilegedHelper::setPaths(std::optional<HelperPaths> paths) {
    QMutexLocker lock(&helperState().lock);
    helperState().paths = std::move(paths);
}

HelperPaths PrivilegedHelper::paths() {
    QMutexLocker lock(&helperState().lock);
    return helperState().paths.value_or(HelperPaths::system());
}

void PrivilegedHelper::setVisudo(std::optional<QString> program) {
    QMutexLocker lock(&helperState().lock);
    helperState().visudo = std::move(program);
}

QString PrivilegedHelper::shellWord(const QString &text) { return ::singleQuoted(text); }

QString PrivilegedHelper::scriptText(const HelperPaths &p) {
    QFile f(QStringLiteral(":/platform/privileged_helper_script.sh"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromUtf8(f.readAll());
    text.replace(QLatin1String("@RUNNER@"), shellWord(p.runner));
    text.replace(QLatin1String("@DAEMON@"), shellWord(p.daemonCopy));
    text.replace(QLatin1String("@HOSTS@"), shellWord(p.hosts));
    text.replace(QLatin1String("@SOCKDIR@"), shellWord(p.socketFolder));
    return text;
}

bool PrivilegedHelper::fileExists() { return QFileInfo::exists(paths().script); }

QString PrivilegedHelper::accountName() {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._][A-Za-z0-9._-]*\\z"));
    const QString user = qEnvironmentVariable("USER");
    return plain.match(user).hasMatch() ? user : QString();
}

QString PrivilegedHelper::installLine(const HelperPaths &p, const QString &user, const QString &scriptCopy,
                                      const QString &scriptHash, const QString &daemonHash, const QString &visudo) {
    const QString owner = p.owner;
    const QString sudoersLine = user + QStringLiteral(" ALL=(root) NOPASSWD: ") + p.script;
    // Each copy is checked as it stands in place: a file changed after hashing never stays.
    const QString check = QStringLiteral("{ printf '%s\\n' ") + shellWord(scriptHash + QStringLiteral("  ") + p.script) +
                          QLatin1Char(' ') + shellWord(daemonHash + QStringLiteral("  ") + p.daemonCopy) +
                          QStringLiteral(" | sha256sum -c --quiet - >/dev/null 2>&1 || { rm -f ") + shellWord(p.script) +
                          QLatin1Char(' ') + shellWord(p.daemonCopy) +
                          QStringLiteral("; echo 'copy changed during install' >&2; false; }; }");
    const QStringList steps{
        QStringLiteral("mkdir -p ") + shellWord(p.folder),
        QStringLiteral("cp ") + shellWord(scriptCopy) + QLatin1Char(' ') + shellWord(p.script),
        QStringLiteral("chown ") + owner + QLatin1Char(' ') + shellWord(p.script),
        QStringLiteral("chmod 755 ") + shellWord(p.script),
        QStringLiteral("cp ") + shellWord(p.daemonBuild) + QLatin1Char(' ') + shellWord(p.daemonCopy),
        QStringLiteral("chown ") + owner + QLatin1Char(' ') + shellWord(p.daemonCopy),
        QStringLiteral("chmod 755 ") + shellWord(p.daemonCopy),
        check,
        QStringLiteral("echo ") + shellWord(sudoersLine) + QStringLiteral(" > ") + shellWord(p.sudoersStaging),
        QStringLiteral("chown ") + owner + QLatin1Char(' ') + shellWord(p.sudoersStaging),
        QStringLiteral("chmod 440 ") + shellWord(p.sudoersStaging),
        shellWord(visudo) + QStringLiteral(" -cf ") + shellWord(p.sudoersStaging),
        QStringLiteral("mv ") + shellWord(p.sudoersStaging) + QLatin1Char(' ') + shellWord(p.sudoers),
    };
    return steps.join(QStringLiteral(" && "));
}

QString PrivilegedHelper::uninstallLine(const HelperPaths &p) {
    return QStringLiteral("rm -f ") + shellWord(p.sudoers) + QLatin1Char(' ') + shellWord(p.script) + QLatin1Char(' ') +
           shellWord(p.daemonCopy) + QStringLiteral("; rmdir ") + shellWord(p.folder) + QStringLiteral(" 2>/dev/null; true");
}

void PrivilegedHelper::adminPrompt(const QString &line) {
    const ElevatedResult r = AdminElevator::shared().runShellAsRoot(line);
    if (r.ok()) return;
    if (r.cancelled()) throw PrivilegedHelperException(QStringLiteral("Dibatalkan — password admin tidak dimasukkan."));
    throw PrivilegedHelperException(QStringLiteral("Gagal memasang helper: ") + r.stdErr.trimmed());
}

bool PrivilegedHelper::isReadyNow() {
    const HelperPaths p = paths();
    if (!QFileInfo::exists(p.script)) return false;
    const ProcessResult r = sudoRun(p, {QStringLiteral("version")});
    if (r.exitCode != 0) return false;
    bool number = false;
    const int version = r.stdOut.trimmed().toInt(&number);
    return number && version == 1;
}

void PrivilegedHelper::installNow() {
    const QString user = accountName();
    if (user.isEmpty()) throw PrivilegedHelperException(QStringLiteral("Tidak bisa menentukan user saat ini."));
    const HelperPaths p = paths();
    // A private folder: the copy root installs cannot be swapped by another user.
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("wrenfold-helper.sh"));
    {
        QFile f(copy);
        if (!folder.isValid() || !f.open(QIODevice::WriteOnly))
            throw PrivilegedHelperException(QStringLiteral("Gagal memasang helper: ") + f.errorString());
        f.write(scriptText(p).toUtf8());
    }
    const QString daemonHash = sha256Of(p.daemonBuild);
    if (daemonHash.isEmpty())
        throw PrivilegedHelperException(QStringLiteral("Gagal memasang helper: ") + p.daemonBuild + QStringLiteral(": not readable"));
    adminPrompt(installLine(p, user, copy, sha256Of(copy), daemonHash, visudoProgram()));
    if (!isReadyNow()) throw PrivilegedHelperException(QStringLiteral("Helper terpasang tetapi belum aktif. Coba lagi."));
}

void PrivilegedHelper::uninstallNow() { adminPrompt(uninstallLine(paths())); }

QString PrivilegedHelper::runNow(const QStringList &arguments) {
    const ProcessResult r = sudoRun(paths(), arguments);
    const QString out = r.stdOut.trimmed();
    if (r.exitCode == 0 && !out.startsWith(QLatin1String("ERR"))) return out;
    throw PrivilegedHelperException(QStringLiteral("Helper gagal (") + arguments.join(QLatin1Char(' ')) + QStringLiteral("): ") +
                                    (out.isEmpty() ? r.stdErr.trimmed() : out));
}

QFuture<bool> PrivilegedHelper::isReady() { return QtConcurrent::run(&PrivilegedHelper::isReadyNow); }
QFuture<void> PrivilegedHelper::install() { return QtConcurrent::run(&PrivilegedHelper::installNow); }
QFuture<void> PrivilegedHelper::uninstall() { return QtConcurrent::run(&PrivilegedHelper::uninstallNow); }
QFuture<QString> PrivilegedHelper::run(const QStringList &arguments) {
    return QtConcurrent::run([arguments] { return runNow(arguments); });
}
