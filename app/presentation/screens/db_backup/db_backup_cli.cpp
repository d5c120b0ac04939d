// The Backup tab's command-line writer (mysqldump / pg_dump, locally or over SSH).
#include <QDir>
#include <QPointer>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/db/io/cli_backup.h"
#include "domain/services/db/io/db_cli_runner.h"
#include "domain/services/db/io/db_io_files.h"
#include "domain/services/db/io/db_io_job.h"
#include "domain/services/db/io/native_backup_format.h"
#include "presentation/screens/db_backup/db_backup_screen.h"

namespace {

using db_backup::LogType;

// A shell that cannot start (a sandbox refusing it): the native writer takes over.
bool isSandboxRefusal(const QString &message) {
    return message.contains(QLatin1String("not permitted")) || message.contains(QLatin1String("No such file"));
}

} // namespace

QFuture<void> DbBackupScreen::_runBackupCli() {
    if (!backupInputsChosen()) return async::ready();
    if (m_state._backupRunning || m_state._restoreRunning || m_cliPending) return m_run;
    cli_backup::Inputs in;
    in.profile = *m_state._profile;
    in.selectedDb = m_state._database;
    in.outputDir = m_state._outputDir;
    in.compress = m_state._compress;
    in.includeStructure = m_state._includeStructure;
    in.includeData = m_state._includeData;
    in.selectedTables = m_state._selectedTables;
    in.local = QDateTime::currentDateTime();
    const bool pg = db_cli::familyFor(in.profile.engine) == db_cli::Family::postgres;
    BackupSettings *settings = m_settings;
    auto promise = async::startedPromise<void>();
    m_cliPending = true;
    m_run = promise->future();
    settings->init()
        .then(this, [settings, pg] { return pg ? settings->resolvedPgDump() : settings->resolvedMysqlDump(); })
        .unwrap()
        .then(this,
              [this, in, promise](const QString &tool) {
                  m_cliPending = false;
                  startCliRun(cli_backup::plan(in, tool, db_cli::processEnvironment()), in.profile, promise);
              })
        .onFailed(this, [this, promise](const std::exception &e) {
            m_cliPending = false;
            _log(QStringLiteral("❌ Exception: ") + displayMessage(e), LogType::error);
            promise->finish();
        });
    return m_run;
}

void DbBackupScreen::startCliRun(const cli_backup::Plan &plan, const ConnectionProfile &profile,
                                 const std::shared_ptr<QPromise<void>> &promise) {
    if (const std::optional<QString> refused = db_cli::refusedDumpName(plan.family, plan.dump)) {
        _log(db_cli::dumpNameRefusal(*refused), LogType::error);
        promise->finish();
        return;
    }
    m_state._backupRunning = true;
    m_state._progress = 0.05;
    refresh();
    _log(native_backup::logRule());
    QStringList banner = cli_backup::bannerLines(plan);
    if (plan.overSsh) banner.insert(2, cli_backup::sshLine(profile));
    for (const QString &line : std::as_const(banner)) _log(line);
    _log(native_backup::logRule());
    _log(QStringLiteral("▶ Menjalankan command..."));
    QDir().mkpath(m_state._outputDir);

    const auto ended = [this, promise](const std::optional<QString> &path) {
        m_state._backupRunning = false;
        m_state._progress = 0;
        m_cancel.reset();
        refresh();
        if (path) db_io::revealFile(*path);
        promise->finish();
    };
    const auto logHere = [this](const QString &text, LogType type) { _log(text, type); };

    if (plan.overSsh) {
        m_cancel = std::make_shared<std::atomic_bool>(false);
        const auto log = db_io::onThreadOf<std::pair<QString, LogType>>(
            this, [this](std::pair<QString, LogType> l) { _log(l.first, l.second); });
        auto exitCode = std::make_shared<int>(-1);
        const QFuture<void> job = db_io::runJob([profile, plan, log, exitCode, cancel = m_cancel] {
            *exitCode = cli_backup::runSsh(
                profile, plan,
                [log](const QString &t, LogType type) {
                    log({t, type});
                },
                [cancel] { return cancel->load(); });
        });
        async::ended(job).then(this, [this, plan, exitCode, ended, logHere] {
            m_state._progress = 1.0;
            ended(cli_backup::finish(plan, *exitCode, logHere));
        });
        return;
    }

    const auto start = [this, plan, ended, logHere] {
        QString command;
        try {
            command = cli_backup::localCommand(plan);
        } catch (const std::exception &e) {
            _log(QStringLiteral("❌ Exception: ") + displayMessage(e), LogType::error);
            ended(std::nullopt);
            return;
        }
        auto *run = new ShellCommandRun(QStringLiteral("set -o pipefail; ") + command, plan.environment, this);
        m_shellRun = run;
        m_cancel = std::make_shared<std::atomic_bool>(false);
        auto refusedStart = std::make_shared<bool>(false);
        connect(run, &ShellCommandRun::standardOutput, this, [this](const QString &t) { _log(t); });
        connect(run, &ShellCommandRun::standardError, this,
                [this](const QString &t) { _log(QStringLiteral("⚠ ") + t, LogType::warn); });
        connect(run, &ShellCommandRun::startRefused, this, [this, refusedStart, ended](const QString &message) {
            *refusedStart = true;
            if (!isSandboxRefusal(message)) {
                _log(QStringLiteral("❌ Process error: ") + message, LogType::error);
                ended(std::nullopt);
                return;
            }
            _log(native_backup::logRule(), LogType::warn);
            _log(QStringLiteral("⚠\uFE0F CLI Tool diblokir oleh App Sandbox (release build)."), LogType::warn);
            _log(QStringLiteral("🔄 Otomatis beralih ke Native SQL Engine..."));
            _log(native_backup::logRule());
            m_state._backupRunning = false;
            m_state._progress = 0;
            m_cancel.reset();
            refresh();
            _runBackupNative().then(this, [ended] { ended(std::nullopt); });
        });
        connect(run, &ShellCommandRun::failed, this, [this, refusedStart, ended](const QString &message) {
            if (*refusedStart) return;
            _log(QStringLiteral("❌ Process error: ") + message, LogType::error);
            ended(std::nullopt);
        });
        connect(run, &ShellCommandRun::finished, this, [this, plan, ended, logHere](int code) {
            m_state._progress = 1.0;
            m_progress->setValue(1000);
            ended(cli_backup::finish(plan, code, logHere));
        });
        run->start();
    };
    if (plan.family == db_cli::Family::postgres) {
        start();
        return;
    }
    // mysqldump has no connect limit of its own: the server is reached first within ours.
    const QFuture<void> reached = db_io::runTask([profile] { cli_backup::checkMysqlReachable(profile); });
    async::ended(reached).then(this, [this, reached, start, ended] {
        try {
            QFuture<void>(reached).waitForFinished();
        } catch (const std::exception &e) {
            _log(AppStrings::of("dbbackup_cli_precheck_failed").arg(displayMessage(e)), LogType::error);
            ended(std::nullopt);
            return;
        }
        start();
    });
}
