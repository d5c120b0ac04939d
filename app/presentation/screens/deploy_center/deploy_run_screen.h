#pragma once
// The working screen of one deploy target: four tabs (Deploy, Preflight, AI Diff, Env) over one
// console. The screen owns one DeploySession, opened by the first operation that needs the
// server and kept for the screen's life; a session whose connection ended is replaced by the
// next operation, and operations asking while a connection is being opened share that attempt.
//
// Ship it, rollback, preflight, clone and the server env read exclude one another (busy); the
// AI diff has its own flag and may run beside them. Every ship-it leaves a run record in the
// deploy store, its log being the console lines appended while it ran (capped), and reports to
// the notification targets. A rollback is only started by the user and records nothing.
//
// Closing the screen during a ship-it marks that run "failed" with a summary of our own and the
// log so far, and sends nothing; the session is then closed.
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/models/deploy_config.h"
#include "domain/models/ssh_profile.h"
#include "domain/services/deploy/deploy_session.h"
#include "domain/services/deploy/notify_service.h"

class AiAssistantProvider;
class DeployProvider;
class NotifyTargetProvider;
class QLabel;
class QListView;
class QPlainTextEdit;
class QProgressBar;
class QPropertyAnimation;
class QPushButton;
class QStackedWidget;
class QTimer;
class QTabBar;
class QVBoxLayout;
class _DeployConsoleModel;

// What the screen talks to; null stores are the application's (tests hand their own).
struct DeployRunDeps {
    DeployProvider *deploys = nullptr;
    NotifyTargetProvider *notifyTargets = nullptr;
    AiAssistantProvider *ai = nullptr;
    DeploySessionOptions session;
    std::optional<NotifyEndpoints> notify; // none: the installed endpoints
};

class DeployRunScreen : public QWidget {
    Q_OBJECT
public:
    DeployRunScreen(DeployConfig config, SshProfile profile, DeployRunDeps deps = {}, QWidget *parent = nullptr);
    ~DeployRunScreen() override;

    // The operations; each future finishes when the operation has ended (never fails).
    QFuture<std::shared_ptr<DeploySession>> _ensureConnected();
    void _append(const QString &line);
    void _appendChunk(const QString &chunk);
    QFuture<bool> _confirm(const QString &title, const QString &body);
    QFuture<void> _shipIt();
    QFuture<void> _rollback();
    QFuture<void> _runPreflight();
    QFuture<void> _cloneRepo();
    QFuture<void> _loadRemoteEnv();
    QFuture<void> _runAiDiff();
    void _clearConsole();
    void _setShowValues(bool show);
    void _selectTab(int index);

    const DeployConfig &config() const { return m_config; }
    const SshProfile &profile() const { return m_profile; }

    // State, as the tabs show it.
    bool isBusy() const { return m_busy; }
    bool isAiBusy() const { return m_aiBusy; }
    bool isConnecting() const { return m_connecting; }
    QString statusText() const { return m_statusText; }
    QStringList consoleLines() {
        flushConsole();
        return m_log;
    }
    QList<PreflightResult> preflightResults() const { return m_preflight; }
    QString aiResult() const { return m_aiResult; }
    DeployEnvMap remoteEnv() const { return m_remoteEnv; }
    std::optional<DeployEnvDiff> envDiff() const { return m_envDiff; }
    std::optional<QString> currentStep() const { return m_currentStep; }
    DeploySession *session() const { return m_session.get(); }
    QPlainTextEdit *localEnvField() const { return m_localEnv; }

private:
    struct Ship;
    struct NotifRound;
    DeployProvider &deploys() const;
    NotifyTargetProvider &notifyTargets() const;
    void setBusy(bool busy);
    void watchEnd(const std::shared_ptr<DeploySession> &session);
    void finishShip(const std::shared_ptr<Ship> &ship);
    void shipFailed(const std::shared_ptr<Ship> &ship, const QString &error);
    void shipPipeline(const std::shared_ptr<Ship> &ship);
    void shipVerdict(const std::shared_ptr<Ship> &ship, bool pipelineOk);
    void startShip(std::shared_ptr<QPromise<void>> done);
    void startRollback(const QString &commit, const DeployRun &newest, std::shared_ptr<QPromise<void>> done);
    void startClone(std::shared_ptr<QPromise<void>> done);
    QFuture<void> _fireNotif(bool success, const QString &summary);
    void sendNotif(const std::shared_ptr<NotifRound> &state, int i);
    void _captureRunLog(DeployRun &run);
    void _recomputeEnvDiff();
    void scheduleScroll();
    // Output waits in an inbox and is taken in slices of a few milliseconds, so a flood of
    // chunks never holds the window between two frames; a line of our own joins the inbox
    // behind output not yet taken, which keeps the order.
    struct InboxEntry {
        QString text;
        bool chunk = false;
    };
    static constexpr int kPartialWaitMs = 250;
    static constexpr int kPartialLimit = 65536;
    void appendNow(const QString &line);
    void takeEntry(InboxEntry entry);
    void takePartial();
    void drainConsole();
    void flushConsole();
    // Runs `then` once every line that came before is in the console and the run log, so a
    // run's record never waits on a synchronous catch-up.
    void whenConsoleDrained(std::function<void()> then);
    void scrollToEnd();

    QWidget *buildAppBar();
    QWidget *buildConsole();
    QWidget *scrollPage(QVBoxLayout *&content);
    void refreshBar();
    void rebuildDeployTab();
    void rebuildPreflightTab();
    void rebuildEnvTab();
    void rebuildAiTab();
    void refreshAll();
    void fitLocalEnv();

    DeployConfig m_config;
    SshProfile m_profile;
    DeployRunDeps m_deps;

    std::shared_ptr<DeploySession> m_session;
    std::shared_ptr<QPromise<std::shared_ptr<DeploySession>>> m_connectAttempt;
    bool m_connecting = false;
    bool m_busy = false;
    bool m_shipAsking = false;
    QString m_statusText;
    QStringList m_log;
    std::optional<QString> m_runLog;
    std::deque<InboxEntry> m_inbox;
    QString m_partial;
    QTimer *m_partialTimer = nullptr;
    bool m_drainPending = false;
    std::vector<std::function<void()>> m_drainWaiters;
    QList<PreflightResult> m_preflight;
    std::optional<QString> m_currentStep;
    QString m_aiResult;
    bool m_aiBusy = false;
    DeployEnvMap m_remoteEnv;
    bool m_showValues = false;
    std::optional<DeployEnvDiff> m_envDiff;
    std::shared_ptr<Ship> m_ship;
    bool m_scrollPending = false;
    bool m_scrollWanted = false;
    QPropertyAnimation *m_scrollAnim = nullptr;

    QLabel *m_dot = nullptr;
    QLabel *m_status = nullptr;
    QTabBar *m_tabs = nullptr;
    QProgressBar *m_progress = nullptr;
    QStackedWidget *m_pages = nullptr;
    QVBoxLayout *m_deployBox = nullptr;
    QVBoxLayout *m_preflightBox = nullptr;
    QVBoxLayout *m_envDynamic = nullptr;
    QVBoxLayout *m_aiBox = nullptr;
    QPushButton *m_readEnv = nullptr;
    QPlainTextEdit *m_localEnv = nullptr;
    QListView *m_console = nullptr;
    _DeployConsoleModel *m_model = nullptr;
};
