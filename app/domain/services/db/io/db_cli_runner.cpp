#include "domain/services/db/io/db_cli_runner.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcessEnvironment>
#include <QSaveFile>

#include "core/utils/async.h"
#include "domain/services/db/database_service.h"
#include "domain/services/db/io/db_io_files.h"
#include "domain/services/ssh/ssh_client.h"
#include "platform/process_runner.h"
#include "platform/streaming_process.h"

namespace {
QMutex g_shellMutex;
QString g_shellProgram;
} // namespace

void ShellCommandRun::setShellProgram(const QString &program) {
    QMutexLocker lock(&g_shellMutex);
    g_shellProgram = program;
}

QString ShellCommandRun::shellProgram() {
    QMutexLocker lock(&g_shellMutex);
    return g_shellProgram.isEmpty() ? QStringLiteral("/bin/bash") : g_shellProgram;
}

ShellCommandRun::ShellCommandRun(QString command, QMap<QString, QString> environment, QObject *parent)
    : QObject(parent), m_command(std::move(command)), m_environment(std::move(environment)) {}

ShellCommandRun::~ShellCommandRun() = default;

QString ShellCommandRun::chunkText(const QByteArray &bytes) { return QString::fromLatin1(bytes).trimmed(); }

void ShellCommandRun::start() {
    m_process = new StreamingProcess(shellProgram(), {QStringLiteral("-c"), m_command}, this);
    QProcessEnvironment env;
    for (auto it = m_environment.begin(); it != m_environment.end(); ++it) env.insert(it.key(), it.value());
    m_process->setEnvironment(env);
    connect(m_process, &StreamingProcess::standardOutput, this, [this](const QByteArray &bytes) {
        const QString text = chunkText(bytes);
        if (!text.isEmpty()) Q_EMIT standardOutput(text);
    });
    connect(m_process, &StreamingProcess::standardError, this, [this](const QByteArray &bytes) {
        const QString text = chunkText(bytes);
        if (!text.isEmpty()) Q_EMIT standardError(text);
    });
    connect(m_process, &StreamingProcess::failed, this, [this](const QString &message) {
        Q_EMIT startRefused(message);
        Q_EMIT failed(message);
        deleteLater();
    });
    connect(m_process, &StreamingProcess::finished, this, [this](int code, bool crashed) {
        if (crashed)
            Q_EMIT failed(QStringLiteral("proses dihentikan (sinyal ") + QString::number(code) + u')');
        else
            Q_EMIT finished(code);
        deleteLater();
    });
    m_process->start();
}

void ShellCommandRun::stop() {
    if (m_process) m_process->stop();
}

namespace db_cli {

namespace {

QString sshUser(const ConnectionProfile &p) {
    const QString u = p.sshUsername.value_or(QString());
    return u.isEmpty() ? p.username : u;
}

QString sshHost(const ConnectionProfile &p) {
    const QString h = p.sshHost.value_or(QString());
    return h.isEmpty() ? p.host : h;
}

void logErrorLines(const QString &stdErr, const LogFn &log) {
    for (const QString &line : stdErr.trimmed().split(u'\n')) {
        const QString t = line.trimmed();
        if (t.isEmpty()) continue;
        log((isBenignDbWarning(t) ? QStringLiteral("ℹ ") : QStringLiteral("⚠ ")) + t);
    }
}

// The exit status as the logs name it; none when the server reported none.
QString exitText(int code) { return code < 0 ? QStringLiteral("tidak dilaporkan server") : QString::number(code); }

void closeQuietly(const std::shared_ptr<SshClient> &client) {
    if (!client) return;
    try {
        async::take(client->close());
    } catch (const std::exception &) {}
}

} // namespace

bool remoteRunSucceeded(int exitCode, const QString &stdErr) {
    return exitCode == 0 && !stdErr.contains(QLatin1String("ERROR "));
}

QString sshConnectingLine(const ConnectionProfile &p) {
    return QStringLiteral("🔐 Menyambung SSH ke ") + sshUser(p) + u'@' + sshHost(p) + u':' + QString::number(p.sshPort) +
           QStringLiteral("...");
}

bool runSshImport(const SshImportRequest &r, const LogFn &log) {
    const Family family = familyFor(r.profile.engine).value_or(Family::mysql);
    const Target t = targetOf(r.profile);
    std::shared_ptr<SshClient> client;
    bool failed = true;
    try {
        log(sshConnectingLine(r.profile));
        client = async::take(DatabaseService::getSshClient(r.profile));
        if (!client) {
            log(QStringLiteral("❌ Gagal membuat koneksi SSH (cek host/kredensial SSH)."));
            return true;
        }
        log(QStringLiteral("✅ SSH tersambung"));
        log(QStringLiteral("📂 Membaca file..."));
        QByteArray data;
        if (r.filePath.endsWith(QLatin1String(".gz"))) {
            const ProcessResult unzip = ProcessRunner::runSync(QStringLiteral("gunzip"), {QStringLiteral("-c"), r.filePath});
            if (!unzip.ok()) throw AppException(QStringLiteral("Gagal decompress: ") + unzip.stdErr.trimmed());
            data = unzip.stdOut.toUtf8();
        } else {
            QFile file(r.filePath);
            if (!file.open(QIODevice::ReadOnly)) throw AppException(file.errorString());
            data = file.readAll();
        }
        log(QStringLiteral("✅ File dibaca (") + db_io::kbText(data.size()) + QStringLiteral(" KB)"));
        const RestoreRequest restore{r.target, r.filePath};
        const QString command = remoteRestoreCommand(family, t, restore);
        log(QStringLiteral("🚀 Menjalankan import di server (via SSH)..."));
        const bool pg = family == Family::postgres;
        log(QStringLiteral("┄ ") + clientName(family) + QStringLiteral(" -h ") + t.host + u' ' +
            (pg ? QStringLiteral("-p") : QStringLiteral("-P")) + u' ' + QString::number(t.port) + u' ' +
            (pg ? QStringLiteral("-U") : QStringLiteral("-u")) + u' ' + t.user + QStringLiteral(" → ") +
            (pg ? pgRestoreDatabase(t, restore) : r.target));
        SshExecOptions options;
        options.stdinData = remoteStdinPrefix(family, t, restore) + data;
        data.clear();
        const SshExecResult out = async::take(client->exec(command, options));
        const QString stdOut = QString::fromUtf8(out.stdOut).trimmed();
        const QString stdErr = QString::fromUtf8(out.stdErr).trimmed();
        if (!stdOut.isEmpty()) log(stdOut);
        logErrorLines(stdErr, log);
        if (remoteRunSucceeded(out.exitCode, stdErr)) {
            log(QStringLiteral("✅ Import selesai di server — data tersimpan di ") + r.target + u'.');
            failed = false;
        } else {
            log(QStringLiteral("❌ Import GAGAL (exit code ") + exitText(out.exitCode) + QStringLiteral(")."));
        }
    } catch (const std::exception &e) {
        log(QStringLiteral("❌ Exception: ") + displayMessage(e));
    }
    closeQuietly(client);
    return failed;
}

bool runSshExport(const SshExportRequest &r, const LogFn &log) {
    const Family family = familyFor(r.profile.engine).value_or(Family::mysql);
    const Target t = targetOf(r.profile);
    std::shared_ptr<SshClient> client;
    bool failed = true;
    try {
        log(sshConnectingLine(r.profile));
        client = async::take(DatabaseService::getSshClient(r.profile));
        if (!client) {
            log(QStringLiteral("❌ Gagal membuat koneksi SSH (cek host/kredensial SSH)."));
            return true;
        }
        log(QStringLiteral("✅ SSH tersambung"));
        const QString command = remoteDumpCommand(family, t, r.dump);
        log(QStringLiteral("🚀 Menjalankan ") + dumpName(family) + QStringLiteral(" di server (via SSH)..."));
        QString targetText = r.dump.database;
        if (family == Family::postgres) {
            const PgScope scope = pgScope(t, r.dump.database);
            targetText =
                scope.schema.isEmpty() ? scope.database : scope.database + QStringLiteral(" (schema: ") + scope.schema + u')';
        }
        log(QStringLiteral("┄ -h ") + t.host + QStringLiteral(" -P ") + QString::number(t.port) + QStringLiteral(" -u ") +
            t.user + QStringLiteral(" ← ") + targetText);

        QSaveFile file(r.filePath);
        if (!file.open(QIODevice::WriteOnly)) throw AppException(file.errorString());
        QMutex mutex;
        QString writeError;
        SshExecOptions options;
        options.stdinData = t.password.toUtf8() + QByteArray(1, '\0');
        options.onStdOut = [&](const QByteArray &chunk) {
            QMutexLocker lock(&mutex);
            if (writeError.isEmpty() && file.write(chunk) != chunk.size()) writeError = file.errorString();
        };
        const SshExecResult out = async::take(client->exec(command, options));
        const QString stdErr = QString::fromUtf8(out.stdErr).trimmed();
        logErrorLines(stdErr, log);
        QMutexLocker lock(&mutex);
        if (!writeError.isEmpty()) throw AppException(QStringLiteral("Gagal menulis file: ") + writeError);
        if (remoteRunSucceeded(out.exitCode, stdErr)) {
            if (!file.commit()) throw AppException(QStringLiteral("Gagal menyimpan file: ") + file.errorString());
            log(QStringLiteral("💾 File: ") + r.filePath + QStringLiteral(" (") + db_io::kbText(QFileInfo(r.filePath).size()) +
                QStringLiteral(" KB)"));
            log(QStringLiteral("✅ Export selesai."));
            db_io::revealFile(r.filePath);
            failed = false;
        } else {
            file.cancelWriting();
            log(QStringLiteral("❌ Export GAGAL (exit code ") + exitText(out.exitCode) + QStringLiteral(")."));
        }
    } catch (const std::exception &e) {
        log(QStringLiteral("❌ Exception: ") + displayMessage(e));
    }
    closeQuietly(client);
    return failed;
}

} // namespace db_cli
