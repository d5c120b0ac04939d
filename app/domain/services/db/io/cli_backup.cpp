#include "domain/services/db/io/cli_backup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThread>
#include <atomic>
#include <zlib.h>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/db/database_session.h"
#include "domain/services/db/io/db_cli_runner.h"
#include "domain/services/db/io/db_io_job.h"
#include "domain/services/db/io/native_backup_format.h"
#include "domain/services/ssh/ssh_client.h"

namespace cli_backup {

namespace {

QMutex g_limitsMutex;
Limits g_limits;

QString text(const std::optional<QString> &value) { return value.value_or(QString()); }

// The remote output into the partial file, through gzip (level 6, 15-bit window) when asked.
class OutputFile {
public:
    OutputFile(const QString &path, bool gzip) : m_file(path), m_gzip(gzip) {}
    ~OutputFile() {
        if (m_zInit) deflateEnd(&m_z);
    }
    bool open() {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail(m_file.errorString());
        if (m_gzip) {
            m_z = {};
            if (deflateInit2(&m_z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return fail(QStringLiteral("zlib"));
            m_zInit = true;
        }
        return true;
    }
    void write(const QByteArray &chunk) { push(chunk, Z_NO_FLUSH); }
    bool close() {
        if (m_gzip && m_zInit) push({}, Z_FINISH);
        m_file.close();
        return m_error.isEmpty();
    }
    QString error() const { return m_error; }

private:
    bool fail(const QString &message) {
        if (m_error.isEmpty()) m_error = message;
        return false;
    }
    void push(const QByteArray &chunk, int flush) {
        if (!m_error.isEmpty()) return;
        if (!m_gzip) {
            if (m_file.write(chunk) != chunk.size()) fail(m_file.errorString());
            return;
        }
        m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(chunk.constData()));
        m_z.avail_in = uInt(chunk.size());
        char out[64 * 1024];
        int rc = Z_OK;
        do {
            m_z.next_out = reinterpret_cast<Bytef *>(out);
            m_z.avail_out = sizeof out;
            rc = deflate(&m_z, flush);
            const qint64 n = qint64(sizeof out) - m_z.avail_out;
            if (n > 0 && m_file.write(out, n) != n) {
                fail(m_file.errorString());
                return;
            }
        } while (m_z.avail_out == 0 || (flush == Z_FINISH && rc == Z_OK));
    }

    QFile m_file;
    bool m_gzip;
    z_stream m_z{};
    bool m_zInit = false;
    QString m_error;
};

} // namespace

Limits limits() {
    QMutexLocker lock(&g_limitsMutex);
    return g_limits;
}

void setLimits(const Limits &l) {
    QMutexLocker lock(&g_limitsMutex);
    g_limits = l;
}

db_cli::DumpRequest dumpRequest(const QString &database, const DumpOptions &o, int connectTimeoutSeconds) {
    db_cli::DumpRequest r;
    r.database = database;
    r.tables = o.tables;
    r.noData = !o.includeData;
    r.noCreateInfo = !o.includeStructure;
    r.compress = o.compress;
    r.connectTimeoutSeconds = connectTimeoutSeconds;
    return r;
}

bool overSsh(const ConnectionProfile &p) { return p.useSsh && !text(p.sshHost).isEmpty(); }

QString databaseOf(const ConnectionProfile &p, const QString &selectedDb) {
    if (!selectedDb.isEmpty()) return selectedDb;
    const QString own = text(p.dbName);
    return own.isEmpty() ? QStringLiteral("database") : own;
}

QString outputPathOf(const QString &outputDir, const QString &database, bool compress, const QDateTime &local) {
    return outputDir + u'/' + database + u'_' + local.toString(QStringLiteral("yyyy-MM-dd_HH-mm")) +
           (compress ? QStringLiteral(".sql.gz") : QStringLiteral(".sql"));
}

Plan plan(const Inputs &in, const QString &toolPath, const QMap<QString, QString> &baseEnvironment) {
    Plan p;
    p.family = db_cli::familyFor(in.profile.engine).value_or(db_cli::Family::mysql);
    p.engine = in.profile.engine;
    p.database = databaseOf(in.profile, in.selectedDb);
    p.outputPath = outputPathOf(in.outputDir, p.database, in.compress, in.local);
    p.partialPath = p.outputPath + QStringLiteral(".partial");
    p.overSsh = overSsh(in.profile);
    p.toolPath = p.overSsh ? db_cli::dumpName(p.family) : toolPath;
    p.target = db_cli::targetOf(in.profile);
    p.dump =
        dumpRequest(p.database, {in.includeStructure, in.includeData, in.selectedTables, in.compress}, limits().connectSeconds);
    p.environment = db_cli::childEnvironment(baseEnvironment, p.family, p.target.password);
    return p;
}

QStringList bannerLines(const Plan &p) {
    QStringList out;
    out << (p.overSsh ? QStringLiteral("🔐 Backup via SSH + CLI Tool") : QStringLiteral("🖥 Backup via CLI Tool"));
    if (!p.overSsh) out << QStringLiteral("Binary : ") + p.toolPath;
    out << QStringLiteral("Engine : ") + p.engine;
    const QString port = QString::number(p.target.port);
    out << QStringLiteral("Host   : ") + p.target.host + u':' + port;
    out << QStringLiteral("DB     : ") + p.database;
    out << QStringLiteral("Output : ") + p.outputPath;
    return out;
}

QString sshLine(const ConnectionProfile &profile) {
    return QStringLiteral("SSH    : ") + text(profile.sshUsername) + u'@' + text(profile.sshHost) + u':' +
           QString::number(profile.sshPort);
}

QString localCommand(const Plan &p) { return db_cli::backupDumpCommand(p.family, p.toolPath, p.target, p.dump, p.partialPath); }

std::optional<QString> finish(const Plan &p, int exitCode, const LogFn &log) {
    if (exitCode != 0) {
        log(QStringLiteral("❌ Backup GAGAL — exit code ") + QString::number(exitCode) +
                QStringLiteral(" (file mungkin tidak lengkap, JANGAN dipakai)."),
            LogType::error);
        if (exitCode == 127) {
            log(QStringLiteral("  ⚠ Binary tidak ditemukan: ") + p.toolPath, LogType::warn);
            log(QStringLiteral("  → Coba atur path CLI di tombol ⚙ Path CLI, atau ganti ke Native Query."), LogType::warn);
        }
        return std::nullopt;
    }
    const QFileInfo partial(p.partialPath);
    if (!partial.exists() || partial.size() == 0) {
        log(QStringLiteral("❌ Exit code 0 tapi file KOSONG/tidak ada — backup GAGAL."), LogType::error);
        log(QStringLiteral("  → Cek kredensial/hak akses DB, atau coba mode Native Query."), LogType::warn);
        return std::nullopt;
    }
    QFile::remove(p.outputPath);
    if (!QFile::rename(p.partialPath, p.outputPath)) {
        log(QStringLiteral("❌ Exception: ") + QFile(p.partialPath).errorString(), LogType::error);
        return std::nullopt;
    }
    log(QStringLiteral("✅ Selesai! Exit code: 0"), LogType::success);
    log(QStringLiteral("💾 File: ") + p.outputPath + QStringLiteral(" (") +
            native_backup::formatBytes(QFileInfo(p.outputPath).size()) + u')',
        LogType::success);
    return p.outputPath;
}

SshConnectParams sshParams(const ConnectionProfile &profile) {
    SshConnectParams s;
    const QString host = text(profile.sshHost);
    s.host = host.isEmpty() ? profile.host : host;
    s.port = profile.sshPort;
    const QString user = text(profile.sshUsername);
    s.username = user.isEmpty() ? QStringLiteral("root") : user;
    const QString key = text(profile.sshPrivateKey);
    if (profile.useSshKey && !key.isEmpty()) {
        s.privateKey = key;
        s.keyPassphrase = text(profile.sshKeyPassphrase);
        s.passwordUse = SshPasswordUse::never;
    } else if (!text(profile.sshPassword).isEmpty()) {
        s.password = text(profile.sshPassword);
        s.passwordUse = SshPasswordUse::whenNotEmpty;
    } else {
        s.passwordUse = SshPasswordUse::never;
    }
    s.keyDecoding = SshKeyDecoding::resolve;
    s.keyLoading = SshKeyLoading::afterConnect;
    const Limits l = limits();
    s.connectTimeoutSeconds = l.connectSeconds;
    s.requestTimeoutMs = l.requestMs;
    return s;
}

int runSsh(const ConnectionProfile &profile, const Plan &p, const LogFn &log, const std::function<bool()> &cancelled) {
    const Limits l = limits();
    std::shared_ptr<SshClient> client;
    const auto closeClient = [&client] {
        if (!client) return;
        try {
            async::take(client->close());
        } catch (const std::exception &) {}
    };
    try {
        client = async::take(SshClient::connectTo(sshParams(profile)));
        const QString script = db_cli::backupRemoteScript(p.family, p.target, p.dump);
        OutputFile out(p.partialPath, p.dump.compress);
        if (!out.open()) throw AppException(out.error());
        QMutex mutex;
        std::atomic_bool moved{false};
        SshExecOptions options;
        // The remote sh reads the script from its standard input: no argument list holds it.
        options.stdinData = (script + u'\n').toUtf8();
        options.onStdOut = [&](const QByteArray &chunk) {
            moved = true;
            QMutexLocker lock(&mutex);
            out.write(chunk);
        };
        options.onStdErr = [&](const QByteArray &chunk) {
            moved = true;
            const QString line = ShellCommandRun::chunkText(chunk);
            if (!line.isEmpty()) log(QStringLiteral("⚠ ") + line, LogType::warn);
        };
        QFuture<SshExecResult> run = client->exec(QStringLiteral("sh -s"), options);
        QElapsedTimer since;
        since.start();
        bool silent = false, stopped = false;
        while (!run.isFinished()) {
            if (!moved && since.elapsed() > l.silenceMs) silent = true;
            if (cancelled && cancelled()) stopped = true;
            if (silent || stopped) break;
            QThread::msleep(20);
        }
        if (silent || stopped) {
            closeClient();
            // The closed connection fails the exec; its message is not the reason here.
            try {
                run.waitForFinished();
            } catch (const std::exception &) {}
            QMutexLocker lock(&mutex);
            out.close();
            if (silent)
                log(AppStrings::of("dbbackup_cli_silent").arg(p.toolPath).arg(l.silenceMs / 1000), LogType::error);
            else
                log(AppStrings::of("dbbackup_cancelled"), LogType::warn);
            return -1;
        }
        const SshExecResult result = async::take(run);
        QMutexLocker lock(&mutex);
        if (!out.close()) throw AppException(QStringLiteral("Gagal menulis file: ") + out.error());
        closeClient();
        return result.exitCode;
    } catch (const std::exception &e) {
        log(QStringLiteral("❌ ") + displayMessage(e), LogType::error);
    }
    closeClient();
    return -1;
}

void checkMysqlReachable(const ConnectionProfile &profile) {
    DatabaseSession session;
    session.setConnectTimeout(limits().connectSeconds);
    struct Disposer {
        BaseSession &s;
        ~Disposer() { db_io::disposeQuietly(s); }
    } disposer{session};
    async::take(session.connect(profile));
}

} // namespace cli_backup
