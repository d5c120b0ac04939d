// The powermetrics run of SystemMonitorService: one process for the whole application,
// started through the administrator prompt and read while it runs.
#include <QCoreApplication>
#include <QDir>
#include <QPointer>

#include "core/utils/async.h"
#include "core/utils/shell_quote.h"
#include "platform/admin_elevator.h"
#include "services/system/system_monitor_service.h"

namespace {

struct PowermetricsRun {
    QPointer<ElevatedStream> stream;
    PowermetricsText::SampleCutter cutter;
    QString errors;
    bool appleSilicon = false;
};

PowermetricsRun *g_run = nullptr;
QString g_commandOverride;

QString failureText(const ElevatedResult &r, const QString &errors) {
    if (r.cancelled()) return QStringLiteral("Dibatalkan oleh user (auth ditolak).");
    const QString t = errors.trimmed();
    if (!t.isEmpty())
        for (const QString &line : t.split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty()) return QStringLiteral("powermetrics: ") + line.trimmed();
    return QStringLiteral("powermetrics exit code ") + QString::number(r.exitCode);
}

} // namespace

QString SystemMonitorService::powermetricsCommand(bool appleSilicon) {
    if (!g_commandOverride.isEmpty()) return g_commandOverride;
    const QString standIn = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("wrenfold-powermetrics"));
    return singleQuoted(standIn) + QStringLiteral(" --samplers ") +
           (appleSilicon ? QStringLiteral("cpu_power,gpu_power,thermal") : QStringLiteral("smc")) +
           QStringLiteral(" -i 2000 -b 1");
}

void SystemMonitorService::setPowermetricsCommand(const QString &line) { g_commandOverride = line; }

bool SystemMonitorService::powermetricsRunning() { return g_run != nullptr; }

QFuture<bool> SystemMonitorService::startPowermetrics(std::function<void(const QString &)> onError,
                                                      std::function<void(const PowermetricsSample &)> onSample) {
    if (g_run) return async::ready(true);
    const bool appleSilicon = isAppleSilicon().result();
    QString error;
    ElevatedStream *stream = AdminElevator::shared().startShellAsRoot(powermetricsCommand(appleSilicon), &error);
    if (!stream) {
        if (onError) onError(error);
        return async::ready(false);
    }
    auto *run = new PowermetricsRun;
    run->stream = stream;
    run->appleSilicon = appleSilicon;
    g_run = run;
    QObject::connect(stream, &ElevatedStream::standardOutput, stream, [run, onSample](const QByteArray &chunk) {
        for (const QString &part : run->cutter.feed(chunk)) {
            const auto sample = run->appleSilicon ? _parseAppleSiliconSample(part) : _parseIntelSample(part);
            // A callback may stop the run: the rest of this piece is dropped with it.
            if (sample && onSample) onSample(*sample);
            if (g_run != run) return;
        }
    });
    QObject::connect(stream, &ElevatedStream::standardError, stream,
                     [run](const QByteArray &chunk) { run->errors += QString::fromUtf8(chunk); });
    QObject::connect(stream, &ElevatedStream::finished, stream, [run, onError](const ElevatedResult &r) {
        if (g_run != run) return;
        const QString errors = run->errors;
        stopPowermetrics();
        if (r.exitCode != 0 || r.cancelled())
            if (onError) onError(failureText(r, errors));
    });
    return async::ready(true);
}

void SystemMonitorService::stopPowermetrics() {
    PowermetricsRun *run = g_run;
    if (!run) return;
    g_run = nullptr;
    if (ElevatedStream *stream = run->stream) {
        stream->close();
        stream->deleteLater();
    }
    delete run;
}
