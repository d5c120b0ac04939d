#include "presentation/screens/deploy_center/deploy_run_screen.h"

#include <QAbstractListModel>
#include <QCoreApplication>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/models/ai_message.h"
#include "domain/services/ai/ai_service.h"
#include "domain/services/deploy/deploy_console_text.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/providers/deploy_provider.h"
#include "presentation/providers/notify_target_provider.h"
#include "presentation/screens/deploy_center/run_log_dialog.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/tap_row.h"
#include "presentation/widgets/overlay_panel.h"

// The console's rows: a line that begins with line breaks shows an empty row for each, so every
// row is one text line high and the list can lay out any number of them cheaply.
class _DeployConsoleModel : public QAbstractListModel {
public:
    explicit _DeployConsoleModel(QObject *parent) : QAbstractListModel(parent) {
        // Rows go into the list in batches: a flood of output lines then costs the list one
        // insertion per batch, and the window keeps painting.
        m_flush.setSingleShot(true);
        m_flush.setInterval(16);
        QObject::connect(&m_flush, &QTimer::timeout, this, [this] { flush(); });
    }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override {
        if (!index.isValid() || index.row() >= m_rows.size()) return {};
        const Row &r = m_rows[index.row()];
        if (role == Qt::DisplayRole) return r.text;
        if (role == Qt::ForegroundRole) return r.color;
        return {};
    }
    void addLine(const QString &line) {
        const QColor color = DeployConsoleText::logColor(line);
        for (QString &p : line.split(u'\n')) m_pending.push_back({std::move(p), color});
        if (!m_flush.isActive()) m_flush.start();
    }
    void flush() {
        if (m_pending.isEmpty()) return;
        const int first = int(m_rows.size());
        beginInsertRows({}, first, first + int(m_pending.size()) - 1);
        m_rows.append(std::move(m_pending));
        m_pending.clear();
        endInsertRows();
    }
    void clear() {
        beginResetModel();
        m_rows.clear();
        m_pending.clear();
        endResetModel();
    }

private:
    struct Row {
        QString text;
        QColor color;
    };
    QList<Row> m_rows;
    QList<Row> m_pending;
    QTimer m_flush;
};

struct DeployRunScreen::NotifRound {
    QList<NotifyTarget> targets;
    QString message;
    std::shared_ptr<NotifyService> service;
    std::shared_ptr<QPromise<void>> done;
};

struct DeployRunScreen::Ship {
    std::shared_ptr<QPromise<void>> done;
    std::shared_ptr<DeploySession> session;
    DeployRun run;
    bool recorded = false;
};

namespace {

const QColor kDeployConsoleBg(0x0D, 0x11, 0x17);
const QColor kDeployGreen(0x4C, 0xAF, 0x50);
const QColor kDeployOrange(0xFF, 0x98, 0x00);

// Runs next(ended future) on the GUI thread once `f` has ended, unless the screen is gone.
template <typename T, typename F> void deployAfter(QObject *context, QFuture<T> f, F next) {
    QPointer<QObject> guard(context);
    async::ended(f).then([guard, f, next = std::move(next)]() mutable {
        QMetaObject::invokeMethod(
            qApp,
            [guard, f, next = std::move(next)]() mutable {
                if (guard) next(f);
            },
            Qt::QueuedConnection);
    });
}

// The failure text of an ended future, empty when it succeeded.
template <typename T> QString deployErrorOf(const QFuture<T> &f) {
    if (const std::exception_ptr e = async::errorOf(f)) return exceptionText(e);
    if (f.isCanceled()) return QStringLiteral("cancelled");
    if constexpr (!std::is_void_v<T>)
        if (f.resultCount() == 0) return QStringLiteral("cancelled");
    return {};
}

void deployFinish(const std::shared_ptr<QPromise<void>> &p) {
    if (p) p->finish();
}

QString deployRunId() {
    using namespace std::chrono;
    return QStringLiteral("run_") + QString::number(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
}

QLabel *deployMuted(const QString &text) {
    QLabel *l = Kit::label(text, AppTheme::colors().secondaryText, Kit::pt(9.5));
    l->setWordWrap(true);
    return l;
}

QPushButton *deployTonal(const QString &icon, const QString &text, const char *name) {
    const auto &c = AppTheme::colors();
    QPushButton *b = Kit::filledButton(c.secondaryContainer, icon, text);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// A rounded card with a thin border, a header (icon in the primary colour, bold title) and a body.
QFrame *deployPanelCard(const QString &title, const QString &icon, QVBoxLayout *&body, const char *name) {
    const auto &c = AppTheme::colors();
    auto *card = new QFrame;
    card->setObjectName(QString::fromLatin1(name));
    card->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 12px; background: %3; }")
                            .arg(card->objectName(), AppTheme::css(c.outlineVariant), AppTheme::css(c.surfaceContainerLow)));
    body = new QVBoxLayout(card);
    body->setContentsMargins(14, 12, 14, 12);
    body->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(Kit::iconLabel(icon, c.primary, 16));
    head->addWidget(Kit::label(title, c.onSurface, Kit::pt(10.5), QFont::Bold), 1);
    body->addLayout(head);
    return card;
}

QLabel *deployDotLabel(const QColor &color, int size) {
    auto *l = new QLabel;
    l->setFixedSize(size, size);
    l->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(AppTheme::css(color)).arg(size / 2));
    return l;
}

} // namespace

DeployRunScreen::DeployRunScreen(DeployConfig config, SshProfile profile, DeployRunDeps deps, QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_profile(std::move(profile)), m_deps(std::move(deps)) {
    setObjectName(QStringLiteral("deployRunScreen"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(buildAppBar());

    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("deployConnecting"));
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(2);
    m_progress->hide();
    col->addWidget(m_progress);

    m_pages = new QStackedWidget;
    m_pages->addWidget(scrollPage(m_deployBox));
    m_pages->addWidget(scrollPage(m_preflightBox));

    QVBoxLayout *ai = nullptr;
    m_pages->addWidget(scrollPage(ai));
    m_aiBox = ai;

    // Env: the description, the button and the local field stay; the diff and the list rebuild.
    QVBoxLayout *env = nullptr;
    m_pages->addWidget(scrollPage(env));
    const auto &c = AppTheme::colors();
    env->addWidget(deployMuted(tr_("dc_env_desc_prefix") + QStringLiteral(" (") + m_config.resolvedEnvPath() + QStringLiteral("). ") +
                               tr_("dc_env_desc_suffix")));
    m_readEnv = deployTonal(QStringLiteral("cloud_download"), tr_("dc_read_server_env"), "deployReadEnv");
    connect(m_readEnv, &QPushButton::clicked, this, [this] { (void)_loadRemoteEnv(); });
    env->addWidget(m_readEnv, 0, Qt::AlignLeft);
    env->addSpacing(4);
    env->addWidget(Kit::label(tr_("dc_paste_local_env"), c.onSurface, Kit::pt(10), QFont::DemiBold));
    m_localEnv = new QPlainTextEdit;
    m_localEnv->setObjectName(QStringLiteral("deployLocalEnv"));
    m_localEnv->setFont(AppTheme::monospaceFont(9.5));
    m_localEnv->setPlaceholderText(QStringLiteral("KEY=value\nAPI_KEY=...\nDB_HOST=..."));
    m_localEnv->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 8px; padding: 4px; background: %2; color: %3; }")
                                  .arg(AppTheme::css(c.outline), AppTheme::css(c.inputFill), AppTheme::css(c.mainText)));
    connect(m_localEnv, &QPlainTextEdit::textChanged, this, [this] {
        fitLocalEnv();
        _recomputeEnvDiff();
        rebuildEnvTab();
    });
    env->addWidget(m_localEnv);
    auto *dyn = new QWidget;
    m_envDynamic = new QVBoxLayout(dyn);
    m_envDynamic->setContentsMargins(0, 4, 0, 0);
    m_envDynamic->setSpacing(10);
    env->addWidget(dyn);
    fitLocalEnv();

    col->addWidget(m_pages, 1);
    col->addWidget(buildConsole());

    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
    connect(&deploys(), &Store::changed, this, &DeployRunScreen::rebuildDeployTab);
    refreshAll();
    QTimer::singleShot(0, this, [this] {
        m_statusText = tr_("dc_not_connected");
        refreshBar();
    });
}

DeployRunScreen::~DeployRunScreen() {
    // A ship-it still running: its record would stay "running" for good once the session goes.
    if (m_ship && m_ship->recorded) {
        DeployRun run = m_ship->run;
        run.status = QStringLiteral("failed");
        run.summary = tr_("dc_summary_closed_mid_deploy");
        _captureRunLog(run);
        (void)deploys().updateRun(run);
    }
    m_ship.reset();
    m_runLog.reset();
    if (m_session) m_session->dispose();
    m_session.reset();
}

DeployProvider &DeployRunScreen::deploys() const { return m_deps.deploys ? *m_deps.deploys : stores<DeployProvider>(); }
NotifyTargetProvider &DeployRunScreen::notifyTargets() const {
    return m_deps.notifyTargets ? *m_deps.notifyTargets : stores<NotifyTargetProvider>();
}

// ---- frame ----

QWidget *DeployRunScreen::buildAppBar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QFrame;
    bar->setObjectName(QStringLiteral("deployRunBar"));
    bar->setStyleSheet(QStringLiteral("QFrame#deployRunBar { background: %1; border-bottom: 1px solid %2; }")
                           .arg(AppTheme::css(c.topBarBackground), AppTheme::css(c.divider)));
    auto *v = new QVBoxLayout(bar);
    v->setContentsMargins(16, 10, 16, 0);
    v->setSpacing(6);
    auto *top = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    QLabel *alias = Kit::label(m_config.alias, c.onSurface, Kit::pt(13), QFont::Bold);
    alias->setObjectName(QStringLiteral("deployRunAlias"));
    titles->addWidget(alias);
    QLabel *where = Kit::label(m_profile.host + QStringLiteral(" · ") + m_config.branch, c.secondaryText, Kit::pt(9));
    where->setObjectName(QStringLiteral("deployRunWhere"));
    titles->addWidget(where);
    top->addLayout(titles, 1);
    m_dot = deployDotLabel(c.secondaryText, 8);
    m_dot->setObjectName(QStringLiteral("deployConnDot"));
    top->addWidget(m_dot);
    m_status = Kit::label(QString(), c.secondaryText, Kit::pt(9));
    m_status->setObjectName(QStringLiteral("deployStatusText"));
    top->addWidget(m_status);
    v->addLayout(top);
    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("deployTabs"));
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    for (const char *key : {"dc_tab_deploy", "dc_tab_preflight", "dc_tab_ai_diff", "dc_tab_env"}) m_tabs->addTab(tr_(key));
    v->addWidget(m_tabs, 0, Qt::AlignLeft);
    return bar;
}

QWidget *DeployRunScreen::scrollPage(QVBoxLayout *&content) {
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(16, 14, 16, 14);
    outer->setSpacing(10);
    auto *inner = new QWidget;
    content = new QVBoxLayout(inner);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(10);
    outer->addWidget(inner);
    outer->addStretch(1);
    scroll->setWidget(page);
    return scroll;
}

QWidget *DeployRunScreen::buildConsole() {
    const auto &c = AppTheme::colors();
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("deployConsole"));
    panel->setFixedHeight(170);
    panel->setStyleSheet(QStringLiteral("QFrame#deployConsole { background: %1; border-top: 1px solid %2; }")
                             .arg(AppTheme::css(kDeployConsoleBg), AppTheme::css(c.outlineVariant)));
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(12, 4, 8, 4);
    v->setSpacing(2);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(Kit::iconLabel(QStringLiteral("terminal"), AppTheme::withOpacity(QColor(0x7E, 0xE7, 0x87), 0.7), 14));
    QLabel *word = new QLabel(QStringLiteral("Console"));
    word->setFont(AppTheme::monospaceFont(9));
    word->setStyleSheet(QStringLiteral("color: #C9D1D9; background: transparent;"));
    head->addWidget(word, 1);
    QPushButton *clear = Kit::iconButton(QStringLiteral("clear_all"), QColor(0xC9, 0xD1, 0xD9), tr_("dc_clear"), 16);
    clear->setObjectName(QStringLiteral("deployConsoleClear"));
    connect(clear, &QPushButton::clicked, this, &DeployRunScreen::_clearConsole);
    head->addWidget(clear);
    v->addLayout(head);
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #21262D;"));
    v->addWidget(line);
    m_model = new _DeployConsoleModel(this);
    m_partialTimer = new QTimer(this);
    m_partialTimer->setSingleShot(true);
    m_partialTimer->setInterval(kPartialWaitMs);
    connect(m_partialTimer, &QTimer::timeout, this, &DeployRunScreen::takePartial);
    m_console = new QListView;
    m_console->setObjectName(QStringLiteral("deployConsoleList"));
    m_console->setModel(m_model);
    m_console->setUniformItemSizes(true);
    m_console->setFrameShape(QFrame::NoFrame);
    m_console->setFont(AppTheme::monospaceFont(8.5));
    m_console->setSelectionMode(QAbstractItemView::NoSelection);
    m_console->setFocusPolicy(Qt::NoFocus);
    m_console->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_console->setStyleSheet(QStringLiteral("QListView { background: %1; border: none; } QListView::item { padding: 0px; }")
                                 .arg(AppTheme::css(kDeployConsoleBg)));
    v->addWidget(m_console, 1);
    return panel;
}

void DeployRunScreen::refreshBar() {
    const auto &c = AppTheme::colors();
    const bool connected = m_session && m_session->isConnected();
    m_dot->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 4px;").arg(AppTheme::css(connected ? kDeployGreen : c.secondaryText)));
    m_dot->setProperty("connected", connected);
    m_status->setText(m_statusText);
    m_progress->setVisible(m_connecting);
}

void DeployRunScreen::refreshAll() {
    refreshBar();
    rebuildDeployTab();
    rebuildPreflightTab();
    rebuildEnvTab();
    rebuildAiTab();
}

void DeployRunScreen::setBusy(bool busy) {
    m_busy = busy;
    rebuildDeployTab();
    rebuildPreflightTab();
    m_readEnv->setEnabled(!m_busy);
}

void DeployRunScreen::_selectTab(int index) { m_tabs->setCurrentIndex(index); }

// ---- Deploy tab ----

void DeployRunScreen::rebuildDeployTab() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_deployBox);

    QVBoxLayout *pipe = nullptr;
    QFrame *pipeline = deployPanelCard(tr_("dc_pipeline"), QStringLiteral("list"), pipe, "deployPipeline");
    for (const DeployStep &s : m_config.steps) {
        const bool running = s.enabled && m_currentStep && s.label == *m_currentStep;
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("deployStepRow"));
        row->setProperty("running", running);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 2, 0, 2);
        h->setSpacing(8);
        const QColor iconColor = running ? c.primary : s.enabled ? c.secondaryText : AppTheme::withOpacity(c.secondaryText, 0.4);
        h->addWidget(Kit::iconLabel(s.enabled ? QStringLiteral("check_circle_outline") : QStringLiteral("radio_button_unchecked"), iconColor, 16));
        QLabel *label = Kit::label(s.label, s.enabled ? c.onSurface : c.secondaryText, Kit::pt(10), running ? QFont::Bold : QFont::Medium);
        h->addWidget(label, 1);
        if (s.continueOnError) h->addWidget(Kit::label(tr_("dc_optional"), c.secondaryText, Kit::pt(8)));
        pipe->addWidget(row);
    }
    m_deployBox->addWidget(pipeline);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    QPushButton *ship = Kit::filledButton(c.primary, m_busy ? QString() : QStringLiteral("rocket_launch"),
                                          m_busy ? (m_currentStep ? *m_currentStep : tr_("dc_deploying")) : tr_("dc_ship_it"));
    ship->setObjectName(QStringLiteral("deployShipIt"));
    ship->setEnabled(!m_busy);
    ship->setMinimumHeight(40);
    if (m_busy) {
        // Running, not unavailable: the busy button keeps its fill so the step stays readable.
        ship->setStyleSheet(ship->styleSheet() + QStringLiteral("QPushButton:disabled { color: %1; background: %2; }")
                                                     .arg(AppTheme::css(c.onPrimary), AppTheme::css(AppTheme::withOpacity(c.primary, 0.8))));
        auto *inner = new QHBoxLayout(ship);
        inner->setContentsMargins(14, 0, 0, 0);
        auto *spin = new BusySpinner(14, c.onPrimary);
        spin->setObjectName(QStringLiteral("deployShipSpinner"));
        inner->addWidget(spin);
        inner->addStretch(1);
    }
    connect(ship, &QPushButton::clicked, this, [this] { (void)_shipIt(); });
    buttons->addWidget(ship, 1);
    const QList<DeployRun> runs = deploys().runsFor(m_config.id);
    const bool hasSnapshot = std::any_of(runs.begin(), runs.end(), [](const DeployRun &r) { return !r.previousSha.isEmpty(); });
    QPushButton *rollback = Kit::outlinedButton(c.primary, QStringLiteral("undo"), tr_("dc_rollback"));
    rollback->setObjectName(QStringLiteral("deployRollback"));
    rollback->setMinimumHeight(40);
    rollback->setEnabled(!m_busy && hasSnapshot);
    connect(rollback, &QPushButton::clicked, this, [this] { (void)_rollback(); });
    buttons->addWidget(rollback);
    m_deployBox->addLayout(buttons);

    QVBoxLayout *hist = nullptr;
    QFrame *history = deployPanelCard(tr_("dc_history"), QStringLiteral("history"), hist, "deployHistory");
    if (runs.isEmpty()) hist->addWidget(deployMuted(tr_("dc_no_deploy_yet")));
    for (const DeployRun &r : runs.mid(0, 6)) {
        auto *row = new Kit::TapRow([this, r] { (void)_showRunLog(this, m_config, r); });
        row->setObjectName(QStringLiteral("deployHistoryRow"));
        row->setCursor(Qt::PointingHandCursor);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 4, 0, 4);
        h->setSpacing(8);
        h->addWidget(_statusDot(r.status));
        auto *text = new ElidedLabel(DeployConsoleText::fmtShortTime(r.startedAt) + QStringLiteral(" · ") +
                                     (r.summary.isEmpty() ? _statusLabel(r.status) : r.summary));
        text->setObjectName(QStringLiteral("deployHistoryText"));
        Kit::applyStyle(text, c.onSurface, Kit::pt(9.5));
        h->addWidget(text, 1);
        QLabel *icon = Kit::iconLabel(QStringLiteral("article"), c.secondaryText, 16);
        icon->setToolTip(tr_("dc_view_log"));
        h->addWidget(icon);
        hist->addWidget(row);
    }
    m_deployBox->addWidget(history);
}

// ---- Preflight tab ----

void DeployRunScreen::rebuildPreflightTab() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_preflightBox);
    m_preflightBox->addWidget(deployMuted(tr_("dc_preflight_desc")));
    QPushButton *run = deployTonal(QStringLiteral("checklist"), tr_("dc_run_preflight"), "deployRunPreflight");
    run->setEnabled(!m_busy);
    connect(run, &QPushButton::clicked, this, [this] { (void)_runPreflight(); });
    m_preflightBox->addWidget(run, 0, Qt::AlignLeft);

    if (!m_preflight.isEmpty() && !m_preflight.first().passed && m_preflight.first().label.startsWith(QStringLiteral("Project path")) &&
        !m_config.gitRepoUrl.isEmpty()) {
        auto *offer = new QFrame;
        offer->setObjectName(QStringLiteral("deployCloneOffer"));
        offer->setStyleSheet(QStringLiteral("QFrame#deployCloneOffer { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                 .arg(AppTheme::css(AppTheme::withOpacity(c.primary, 0.08)), AppTheme::css(AppTheme::withOpacity(c.primary, 0.3))));
        auto *v = new QVBoxLayout(offer);
        v->setContentsMargins(12, 10, 12, 10);
        v->addWidget(deployMuted(tr_("dc_project_not_on_server")));
        QPushButton *clone = Kit::filledButton(c.primary, QStringLiteral("cloud_download"),
                                               tr_("dc_clone_prefix") + u' ' + m_config.gitRepoFullName + u' ' + tr_("dc_clone_to_server_suffix"));
        clone->setObjectName(QStringLiteral("deployClone"));
        clone->setEnabled(!m_busy);
        connect(clone, &QPushButton::clicked, this, [this] { (void)_cloneRepo(); });
        v->addWidget(clone, 0, Qt::AlignLeft);
        m_preflightBox->addWidget(offer);
    }

    if (m_preflight.isEmpty()) {
        m_preflightBox->addWidget(deployMuted(tr_("dc_not_run_yet")));
        return;
    }
    for (const PreflightResult &r : m_preflight) {
        const QColor tone = r.passed ? kDeployGreen : c.error;
        auto *card = new QFrame;
        card->setObjectName(QStringLiteral("deployPreflightCard"));
        card->setProperty("passed", r.passed);
        card->setStyleSheet(QStringLiteral("QFrame#deployPreflightCard { border: 1px solid %1; border-radius: 10px; }").arg(AppTheme::css(tone)));
        auto *h = new QHBoxLayout(card);
        h->setContentsMargins(12, 8, 12, 8);
        h->setSpacing(10);
        h->addWidget(Kit::iconLabel(r.passed ? QStringLiteral("check_circle") : QStringLiteral("cancel"), tone, 18), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        QLabel *label = Kit::label(r.label, c.onSurface, Kit::pt(10), QFont::DemiBold);
        label->setObjectName(QStringLiteral("deployPreflightLabel"));
        label->setWordWrap(true);
        texts->addWidget(label);
        QLabel *detail = Kit::label(r.detail, c.secondaryText, Kit::pt(8.5));
        detail->setWordWrap(true);
        texts->addWidget(detail);
        h->addLayout(texts, 1);
        m_preflightBox->addWidget(card);
    }
}

// ---- Env tab ----

void DeployRunScreen::fitLocalEnv() {
    const int lines = std::clamp(m_localEnv->document()->blockCount(), 3, 6);
    m_localEnv->setFixedHeight(m_localEnv->fontMetrics().lineSpacing() * lines + 18);
}

void DeployRunScreen::rebuildEnvTab() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_envDynamic);
    m_readEnv->setEnabled(!m_busy);
    if (m_envDiff) {
        auto block = [&](const QString &title, const QColor &color, const QStringList &keys, const char *name) {
            auto *box = new QFrame;
            box->setObjectName(QString::fromLatin1(name));
            box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                                   .arg(box->objectName(), AppTheme::css(AppTheme::withOpacity(color, 0.08)),
                                        AppTheme::css(AppTheme::withOpacity(color, 0.4))));
            auto *v = new QVBoxLayout(box);
            v->setContentsMargins(12, 10, 12, 10);
            v->setSpacing(6);
            v->addWidget(Kit::label(title, color, Kit::pt(10), QFont::Bold));
            auto *chipsHost = new QWidget;
            auto *chips = new FlowLayout(chipsHost, 6);
            chips->setContentsMargins(0, 0, 0, 0);
            for (const QString &k : keys) {
                auto *chip = new QLabel(k);
                chip->setObjectName(QStringLiteral("deployEnvKey"));
                chip->setFont(AppTheme::monospaceFont(8.5));
                chip->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; padding: 2px 6px; }")
                                        .arg(AppTheme::css(c.onSurface), AppTheme::css(AppTheme::withOpacity(color, 0.14))));
                chips->addWidget(chip);
            }
            v->addWidget(chipsHost);
            m_envDynamic->addWidget(box);
        };
        const DeployEnvDiff &d = *m_envDiff;
        if (!d.missingOnServer.isEmpty()) block(QStringLiteral("❌ ") + tr_("dc_env_missing_server"), c.error, d.missingOnServer, "deployEnvMissingServer");
        if (!d.different.isEmpty()) block(QStringLiteral("\u26A0\uFE0F ") + tr_("dc_env_different"), kDeployOrange, d.different, "deployEnvDifferent");
        if (!d.missingOnLocal.isEmpty()) block(QStringLiteral("\u2139\uFE0F ") + tr_("dc_env_missing_local"), c.secondaryText, d.missingOnLocal, "deployEnvMissingLocal");
        if (d.missingOnServer.isEmpty() && d.different.isEmpty() && d.missingOnLocal.isEmpty()) {
            QLabel *synced = Kit::label(QStringLiteral("✅ ") + tr_("dc_env_synced"), kDeployGreen, Kit::pt(10));
            synced->setObjectName(QStringLiteral("deployEnvSynced"));
            m_envDynamic->addWidget(synced);
        }
    }
    if (m_remoteEnv.size() > 0) {
        auto *head = new QHBoxLayout;
        head->addWidget(Kit::label(tr_("dc_env_server_label") + QStringLiteral(" (") + QString::number(m_remoteEnv.size()) + QStringLiteral(" key)"),
                                   c.onSurface, Kit::pt(10), QFont::DemiBold),
                        1);
        QPushButton *toggle = Kit::textButton(m_showValues ? tr_("dc_hide") : tr_("dc_show_value"));
        Kit::setButtonIcon(toggle, m_showValues ? QStringLiteral("visibility_off") : QStringLiteral("visibility"), c.primary);
        toggle->setObjectName(QStringLiteral("deployEnvToggle"));
        connect(toggle, &QPushButton::clicked, this, [this] { _setShowValues(!m_showValues); });
        head->addWidget(toggle);
        m_envDynamic->addLayout(head);
        QStringList lines;
        for (const QString &k : m_remoteEnv.keys())
            lines << k + u'=' + (m_showValues ? m_remoteEnv.value(k) : DeployConsoleText::mask(m_remoteEnv.value(k)));
        auto *list = new QLabel(lines.join(u'\n'));
        list->setObjectName(QStringLiteral("deployEnvServerList"));
        list->setFont(AppTheme::monospaceFont(8.5));
        list->setTextFormat(Qt::PlainText);
        list->setTextInteractionFlags(Qt::TextSelectableByMouse);
        list->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 10px; }")
                                .arg(AppTheme::css(c.onSurface), AppTheme::css(c.surfaceContainer)));
        m_envDynamic->addWidget(list);
    }
}

void DeployRunScreen::_setShowValues(bool show) {
    m_showValues = show;
    rebuildEnvTab();
}

void DeployRunScreen::_recomputeEnvDiff() {
    const QString local = m_localEnv->toPlainText();
    if (m_remoteEnv.size() == 0 && local.trimmed().isEmpty()) {
        m_envDiff.reset();
        return;
    }
    m_envDiff = DeploySession::diffEnv(DeploySession::parseEnv(local), m_remoteEnv);
}

// ---- AI Diff tab ----

void DeployRunScreen::rebuildAiTab() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_aiBox);
    m_aiBox->addWidget(deployMuted(tr_("dc_ai_diff_desc_prefix") + QStringLiteral(" (HEAD → origin/") + m_config.branch + QStringLiteral(") ") +
                                   tr_("dc_ai_diff_desc_suffix")));
    QPushButton *analyze = deployTonal(m_aiBusy ? QString() : QStringLiteral("psychology"), m_aiBusy ? tr_("dc_analyzing") : tr_("dc_analyze_with_ai"),
                                       "deployAnalyze");
    analyze->setEnabled(!m_aiBusy);
    if (m_aiBusy) {
        auto *inner = new QHBoxLayout(analyze);
        inner->setContentsMargins(10, 0, 0, 0);
        inner->addWidget(new BusySpinner(12, c.onSecondaryContainer));
        inner->addStretch(1);
    }
    connect(analyze, &QPushButton::clicked, this, [this] { (void)_runAiDiff(); });
    m_aiBox->addWidget(analyze, 0, Qt::AlignLeft);
    if (!m_aiResult.isEmpty()) {
        auto *box = new QLabel(m_aiResult);
        box->setObjectName(QStringLiteral("deployAiResult"));
        box->setTextFormat(Qt::PlainText);
        box->setWordWrap(true);
        box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        box->setFont(Kit::bodyFont(Kit::pt(10)));
        box->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 10px; padding: 12px; }")
                               .arg(AppTheme::css(c.onSurface), AppTheme::css(c.surfaceContainer)));
        m_aiBox->addWidget(box);
    }
}

// ---- console ----

void DeployRunScreen::_append(const QString &line) {
    if (!m_inbox.empty()) return m_inbox.push_back({line, false});
    takePartial();
    appendNow(line);
}

void DeployRunScreen::_appendChunk(const QString &chunk) {
    m_inbox.push_back({chunk, true});
    if (m_drainPending) return;
    m_drainPending = true;
    QTimer::singleShot(0, this, &DeployRunScreen::drainConsole);
}

void DeployRunScreen::appendNow(const QString &line) {
    const QString clean = DeployConsoleText::stripSgr(line);
    if (m_runLog) *m_runLog += clean + u'\n';
    m_log << clean;
    m_model->addLine(clean);
    scheduleScroll();
}

// A read can end inside a line (or inside a colour sequence): the rest of that line waits for
// the next chunk, so "n 1329" never shows as "n 1" and "329".
void DeployRunScreen::takeEntry(InboxEntry entry) {
    if (!entry.chunk) {
        takePartial();
        return appendNow(entry.text);
    }
    m_partialTimer->stop();
    QString text = std::exchange(m_partial, {}) + entry.text;
    const qsizetype cut = text.lastIndexOf(u'\n');
    m_partial = text.mid(cut + 1);
    text.truncate(cut + 1);
    if (m_partial.size() > kPartialLimit) text += std::exchange(m_partial, {});
    for (const QString &line : DeployConsoleText::chunkLines(text)) appendNow(line);
}

// A line still open when its command goes quiet, ends or is followed by a line of ours.
void DeployRunScreen::takePartial() {
    m_partialTimer->stop();
    if (m_partial.isEmpty()) return;
    for (const QString &line : DeployConsoleText::chunkLines(std::exchange(m_partial, {}))) appendNow(line);
}

void DeployRunScreen::drainConsole() {
    m_drainPending = false;
    QElapsedTimer slice;
    slice.start();
    while (!m_inbox.empty() && slice.elapsed() < 8) {
        InboxEntry entry = std::move(m_inbox.front());
        m_inbox.pop_front();
        takeEntry(std::move(entry));
    }
    if (m_inbox.empty()) {
        if (!m_partial.isEmpty()) m_partialTimer->start();
        for (auto &waiter : std::exchange(m_drainWaiters, {})) waiter();
        return;
    }
    if (m_drainPending) return;
    m_drainPending = true;
    QTimer::singleShot(0, this, &DeployRunScreen::drainConsole);
}

void DeployRunScreen::whenConsoleDrained(std::function<void()> then) {
    if (m_inbox.empty()) return then();
    m_drainWaiters.push_back(std::move(then));
}

void DeployRunScreen::flushConsole() {
    while (!m_inbox.empty()) {
        InboxEntry entry = std::move(m_inbox.front());
        m_inbox.pop_front();
        takeEntry(std::move(entry));
    }
    takePartial();
}

void DeployRunScreen::_clearConsole() {
    flushConsole(); // what came before the press still belongs in the run log
    m_log.clear();
    m_model->clear();
}

void DeployRunScreen::scheduleScroll() {
    m_scrollWanted = true;
    if (m_scrollPending) return;
    m_scrollPending = true;
    // After the frame that shows the new lines; many lines of one turn share one scroll.
    QTimer::singleShot(0, this, [this] {
        m_scrollPending = false;
        scrollToEnd();
    });
}

void DeployRunScreen::scrollToEnd() {
    if (!m_console->isVisible()) return;
    QScrollBar *bar = m_console->verticalScrollBar();
    if (!m_scrollAnim) {
        m_scrollAnim = new QPropertyAnimation(bar, "value", bar);
        m_scrollAnim->setDuration(150);
        m_scrollAnim->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_scrollAnim, &QPropertyAnimation::finished, this, [this] {
            if (!m_scrollPending) m_scrollWanted = false;
        });
        // The list lays its rows out later than the append: the end moves after the scroll
        // started, and the scroll follows it.
        connect(bar, &QScrollBar::rangeChanged, this, [this](int, int max) {
            if (m_scrollWanted && m_scrollAnim->endValue().toInt() != max) scrollToEnd();
        });
    }
    m_scrollAnim->stop();
    m_scrollAnim->setStartValue(bar->value());
    m_scrollAnim->setEndValue(bar->maximum());
    m_scrollAnim->start();
}

QFuture<bool> DeployRunScreen::_confirm(const QString &title, const QString &body) {
    ConfirmSpec spec;
    spec.title = title;
    spec.text = body;
    spec.cancelText = tr_("dc_cancel");
    spec.confirmText = tr_("dc_continue");
    spec.destructive = false;
    return askConfirm(window(), spec);
}

// ---- connection ----

QFuture<std::shared_ptr<DeploySession>> DeployRunScreen::_ensureConnected() {
    if (m_session && m_session->isConnected()) return async::ready(m_session);
    // One attempt at a time: later callers wait for the same one.
    if (m_connectAttempt) return m_connectAttempt->future();
    auto promise = async::startedPromise<std::shared_ptr<DeploySession>>();
    m_connectAttempt = promise;
    m_connecting = true;
    m_statusText = tr_("dc_connecting_to") + u' ' + m_profile.host + QStringLiteral("...");
    refreshBar();
    _append(QStringLiteral("🔌 Connect ") + m_profile.username + u'@' + m_profile.host + u':' + QString::number(m_profile.port));
    auto session = std::make_shared<DeploySession>(m_profile, m_config, m_deps.session);
    deployAfter(this, session->connect(), [this, session, promise](QFuture<void> f) {
        m_connectAttempt.reset();
        m_connecting = false;
        const QString error = deployErrorOf(f);
        if (!error.isEmpty()) {
            m_statusText = tr_("dc_not_connected");
            refreshBar();
            const std::exception_ptr e = async::errorOf(f);
            promise->setException(e ? e : std::make_exception_ptr(AppException(error)));
            promise->finish();
            return;
        }
        if (m_session) m_session->dispose();
        m_session = session;
        m_statusText = tr_("dc_connected") + QStringLiteral(" ✓");
        refreshBar();
        watchEnd(session);
        _append(QStringLiteral("✅ SSH connected."));
        promise->addResult(session);
        promise->finish();
    });
    return promise->future();
}

void DeployRunScreen::watchEnd(const std::shared_ptr<DeploySession> &session) {
    std::weak_ptr<DeploySession> weak = session;
    deployAfter(this, session->ended(), [this, weak](QFuture<void> f) {
        const auto s = weak.lock();
        if (!s || s != m_session) return; // replaced or closed by us
        QString reason = deployErrorOf(f);
        if (reason.isEmpty()) reason = tr_("dc_connection_closed");
        m_statusText = tr_("dc_not_connected");
        refreshBar();
        _append(QStringLiteral("❌ ") + tr_("dc_connection_lost") + QStringLiteral(": ") + reason);
    });
}

// ---- ship it ----

QFuture<void> DeployRunScreen::_shipIt() {
    if (m_busy || m_shipAsking) return async::ready();
    auto done = async::startedPromise();
    const bool anyFailed = std::any_of(m_preflight.begin(), m_preflight.end(), [](const PreflightResult &r) { return !r.passed; });
    if (!anyFailed) {
        startShip(done);
        return done->future();
    }
    m_shipAsking = true; // a second press while the question is open starts nothing
    deployAfter(this, _confirm(tr_("dc_preflight_failed_title"), tr_("dc_preflight_failed_body")), [this, done](QFuture<bool> f) {
        m_shipAsking = false;
        const bool yes = deployErrorOf(f).isEmpty() && f.result();
        if (yes && !m_busy)
            startShip(done);
        else
            deployFinish(done);
    });
    return done->future();
}

void DeployRunScreen::startShip(std::shared_ptr<QPromise<void>> done) {
    auto ship = std::make_shared<Ship>();
    ship->done = std::move(done);
    m_ship = ship;
    m_currentStep.reset();
    m_runLog = QString();
    setBusy(true);
    deployAfter(this, _ensureConnected(), [this, ship](QFuture<std::shared_ptr<DeploySession>> f) {
        if (const QString e = deployErrorOf(f); !e.isEmpty()) return shipFailed(ship, e);
        ship->session = f.result();
        _append(QString(31, QChar(0x2501)));
        _append(QStringLiteral("🚀 SHIP IT — ") + m_config.alias);
        deployAfter(this, ship->session->currentSha(), [this, ship](QFuture<QString> sha) {
            if (const QString e = deployErrorOf(sha); !e.isEmpty()) return shipFailed(ship, e);
            const QString previous = sha.result();
            _append(QStringLiteral("📸 Snapshot versi sekarang: ") + (previous.isEmpty() ? QStringLiteral("(?)") : previous.left(12)));
            DeployRun &run = ship->run;
            run.id = deployRunId();
            run.configId = m_config.id;
            run.startedAt = QDateTime::currentDateTime();
            run.previousSha = previous;
            run.newSha.reset();
            run.status = QStringLiteral("running");
            // The store holds it from this call on, even while it is being written.
            ship->recorded = true;
            deployAfter(this, deploys().addRun(run), [this, ship](QFuture<void> added) {
                if (const QString e = deployErrorOf(added); !e.isEmpty()) return shipFailed(ship, e);
                shipPipeline(ship);
            });
        });
    });
}

void DeployRunScreen::shipPipeline(const std::shared_ptr<Ship> &ship) {
    QPointer<DeployRunScreen> self(this);
    auto onLine = [self](const QString &chunk) {
        if (self) self->_appendChunk(chunk);
    };
    auto onStart = [self](const DeployStep &step) {
        if (!self) return;
        self->m_currentStep = step.label;
        self->rebuildDeployTab();
        self->_append(QStringLiteral("\n\u25B6\uFE0E ") + step.label);
    };
    auto onDone = [self](const DeployStep &step, int code) {
        if (!self) return;
        self->_append(code == 0 ? QStringLiteral("   ✓ ") + step.label + QStringLiteral(" (exit 0)")
                                : QStringLiteral("   ✗ ") + step.label + QStringLiteral(" (exit ") + QString::number(code) + u')');
    };
    deployAfter(this, ship->session->runPipeline(onLine, onStart, onDone), [this, ship](QFuture<bool> ran) {
        if (const QString e = deployErrorOf(ran); !e.isEmpty()) return shipFailed(ship, e);
        const bool ok = ran.result();
        deployAfter(this, ship->session->currentSha(), [this, ship, ok](QFuture<QString> sha) {
            if (const QString e = deployErrorOf(sha); !e.isEmpty()) return shipFailed(ship, e);
            ship->run.newSha = sha.result();
            shipVerdict(ship, ok);
        });
    });
}

void DeployRunScreen::shipVerdict(const std::shared_ptr<Ship> &ship, bool pipelineOk) {
    if (!pipelineOk) {
        ship->run.status = QStringLiteral("failed");
        ship->run.summary = tr_("dc_summary_pipeline_stopped");
        whenConsoleDrained([this, ship] {
            _captureRunLog(ship->run);
            deployAfter(this, deploys().updateRun(ship->run), [this, ship](QFuture<void> updated) {
                if (const QString e = deployErrorOf(updated); !e.isEmpty()) return shipFailed(ship, e);
                _append(QStringLiteral("\n❌ DEPLOY GAGAL. Pertimbangkan rollback."));
                deployAfter(this, deploys().markUsed(m_config.id), [this, ship](QFuture<void> used) {
                    if (const QString e = deployErrorOf(used); !e.isEmpty()) return shipFailed(ship, e);
                    ship->recorded = false; // settled: a close from here on changes nothing
                    deployAfter(this, _fireNotif(false, ship->run.summary), [this, ship](QFuture<void>) { finishShip(ship); });
                });
            });
        });
        return;
    }
    _append(QStringLiteral("\n🩺 Health check..."));
    QPointer<DeployRunScreen> self(this);
    auto onLine = [self](const QString &chunk) {
        if (self) self->_appendChunk(chunk);
    };
    deployAfter(this, ship->session->healthCheck(onLine), [this, ship](QFuture<PreflightResult> checked) {
        if (const QString e = deployErrorOf(checked); !e.isEmpty()) return shipFailed(ship, e);
        const PreflightResult health = checked.result();
        _append((health.passed ? QStringLiteral("✅") : QStringLiteral("\u26A0\uFE0F")) + u' ' + health.detail);
        ship->run.status = health.passed ? QStringLiteral("success") : QStringLiteral("failed");
        ship->run.summary = health.passed ? tr_("dc_summary_success")
                                          : tr_("dc_summary_health_failed_prefix") + QStringLiteral(" (") + health.detail + QStringLiteral(").");
        const bool ok = health.passed;
        whenConsoleDrained([this, ship, ok] {
            _captureRunLog(ship->run);
            deployAfter(this, deploys().updateRun(ship->run), [this, ship, ok](QFuture<void> updated) {
                if (const QString e = deployErrorOf(updated); !e.isEmpty()) return shipFailed(ship, e);
                deployAfter(this, deploys().markUsed(m_config.id), [this, ship, ok](QFuture<void> used) {
                    if (const QString e = deployErrorOf(used); !e.isEmpty()) return shipFailed(ship, e);
                    ship->recorded = false;
                    _append(ok ? QStringLiteral("\n🎉 DEPLOY SUKSES.") : QStringLiteral("\n\u26A0\uFE0F Deploy naik tapi health check merah — cek aplikasi."));
                    deployAfter(this, _fireNotif(ok, ship->run.summary), [this, ship](QFuture<void>) { finishShip(ship); });
                });
            });
        });
    });
}

void DeployRunScreen::shipFailed(const std::shared_ptr<Ship> &ship, const QString &error) {
    _append(QStringLiteral("❌ Error deploy: ") + error);
    const QString summary = QStringLiteral("Error: ") + error;
    auto notify = [this, ship, summary] {
        deployAfter(this, _fireNotif(false, summary), [this, ship](QFuture<void>) { finishShip(ship); });
    };
    if (!ship->recorded) return notify();
    ship->run.status = QStringLiteral("failed");
    ship->run.summary = summary;
    whenConsoleDrained([this, ship, notify] {
        _captureRunLog(ship->run);
        ship->recorded = false;
        deployAfter(this, deploys().updateRun(ship->run), [notify](QFuture<void>) { notify(); });
    });
}

void DeployRunScreen::finishShip(const std::shared_ptr<Ship> &ship) {
    m_runLog.reset();
    if (m_ship == ship) m_ship.reset();
    m_currentStep.reset();
    setBusy(false);
    deployFinish(ship->done);
}

void DeployRunScreen::_captureRunLog(DeployRun &run) {
    flushConsole();
    run.durationMs = run.startedAt.msecsTo(QDateTime::currentDateTime());
    run.log = DeployRun::capLog(m_runLog.value_or(QString()));
}

QFuture<void> DeployRunScreen::_fireNotif(bool success, const QString &summary) {
    auto state = std::make_shared<NotifRound>();
    state->targets = notifyTargets().firingFor(success);
    if (state->targets.isEmpty()) return async::ready();
    state->message = NotifyService::buildDeployMessage(m_config.alias, m_config.branch, m_profile.host, success, summary);
    state->service = std::make_shared<NotifyService>(m_deps.notify ? *m_deps.notify : NotifyEndpoints::installed());
    state->done = async::startedPromise();
    sendNotif(state, 0);
    return state->done->future();
}

// One target after another; a failure is logged and the next one is tried.
void DeployRunScreen::sendNotif(const std::shared_ptr<NotifRound> &state, int i) {
    if (i >= state->targets.size()) return deployFinish(state->done);
    const NotifyTarget t = state->targets[i];
    deployAfter(this, state->service->send(t, state->message), [this, state, t, i](QFuture<void> sent) {
        const QString e = deployErrorOf(sent);
        if (e.isEmpty())
            _append(QStringLiteral("📣 Notif terkirim → ") + NotifyPlatformX::displayName(t.platform) + QStringLiteral(" (") + t.label + u')');
        else
            _append(QStringLiteral("\u26A0\uFE0F Notif gagal → ") + t.label + QStringLiteral(": ") + e);
        sendNotif(state, i + 1);
    });
}

// ---- rollback ----

QFuture<void> DeployRunScreen::_rollback() {
    if (m_busy || m_shipAsking) return async::ready();
    const QList<DeployRun> runs = deploys().runsFor(m_config.id);
    QString commit;
    for (const DeployRun &r : runs)
        if (!r.previousSha.isEmpty()) {
            commit = r.previousSha;
            break;
        }
    if (commit.isEmpty()) {
        _append(QStringLiteral("\u26A0\uFE0F Tidak ada snapshot untuk rollback."));
        return async::ready();
    }
    const QString shortSha = commit.left(12);
    auto done = async::startedPromise();
    m_shipAsking = true;
    const DeployRun newest = runs.first();
    deployAfter(this,
                _confirm(tr_("dc_rollback_q"), tr_("dc_rollback_body_prefix") + u' ' + shortSha + u' ' + tr_("dc_rollback_body_suffix")),
                [this, done, commit, newest](QFuture<bool> f) {
                    m_shipAsking = false;
                    if (deployErrorOf(f).isEmpty() && f.result() && !m_busy)
                        startRollback(commit, newest, done);
                    else
                        deployFinish(done);
                });
    return done->future();
}

void DeployRunScreen::startRollback(const QString &commit, const DeployRun &newest, std::shared_ptr<QPromise<void>> done) {
    setBusy(true);
    const QString shortSha = commit.left(12);
    auto finish = [this, done] {
        setBusy(false);
        deployFinish(done);
    };
    deployAfter(this, _ensureConnected(), [this, commit, shortSha, newest, finish](QFuture<std::shared_ptr<DeploySession>> f) {
        if (const QString e = deployErrorOf(f); !e.isEmpty()) {
            _append(QStringLiteral("❌ Error rollback: ") + e);
            return finish();
        }
        _append(QStringLiteral("\n⏪ ROLLBACK ke ") + shortSha + QStringLiteral(" ..."));
        QPointer<DeployRunScreen> self(this);
        auto onLine = [self](const QString &chunk) {
            if (self) self->_appendChunk(chunk);
        };
        deployAfter(this, f.result()->rollbackTo(commit, onLine), [this, shortSha, newest, finish](QFuture<ExecResult> r) {
            if (const QString e = deployErrorOf(r); !e.isEmpty()) {
                _append(QStringLiteral("❌ Error rollback: ") + e);
                return finish();
            }
            const ExecResult result = r.result();
            if (result.exitCode != 0) {
                _append(QStringLiteral("❌ Rollback gagal: ") + result.combined());
                return finish();
            }
            DeployRun marked = newest;
            marked.status = QStringLiteral("rolledback");
            marked.summary = tr_("dc_summary_rolledback_to") + u' ' + shortSha;
            deployAfter(this, deploys().updateRun(marked), [this, finish](QFuture<void> updated) {
                if (const QString e = deployErrorOf(updated); !e.isEmpty())
                    _append(QStringLiteral("❌ Error rollback: ") + e);
                else
                    _append(QStringLiteral("✅ Rollback selesai. Service kembali ke versi sebelumnya."));
                finish();
            });
        });
    });
}

// ---- preflight and clone ----

QFuture<void> DeployRunScreen::_runPreflight() {
    if (m_busy) return async::ready();
    auto done = async::startedPromise();
    m_preflight.clear();
    setBusy(true);
    auto finish = [this, done] {
        setBusy(false);
        deployFinish(done);
    };
    deployAfter(this, _ensureConnected(), [this, finish](QFuture<std::shared_ptr<DeploySession>> f) {
        if (const QString e = deployErrorOf(f); !e.isEmpty()) {
            _append(QStringLiteral("❌ Error preflight: ") + e);
            return finish();
        }
        _append(QStringLiteral("— Menjalankan preflight check —"));
        deployAfter(this, f.result()->preflight(), [this, finish](QFuture<QList<PreflightResult>> r) {
            if (const QString e = deployErrorOf(r); !e.isEmpty()) {
                _append(QStringLiteral("❌ Error preflight: ") + e);
                return finish();
            }
            m_preflight = r.result();
            int failed = 0;
            for (const PreflightResult &p : m_preflight) {
                _append((p.passed ? QStringLiteral("✅") : QStringLiteral("❌")) + u' ' + p.label + QStringLiteral(": ") + p.detail);
                if (!p.passed) ++failed;
            }
            if (failed > 0)
                _append(QStringLiteral("\u26A0\uFE0F ") + QString::number(failed) + QStringLiteral(" check GAGAL — perbaiki sebelum deploy."));
            else
                _append(QStringLiteral("✓ Semua check lolos."));
            finish();
        });
    });
    return done->future();
}

QFuture<void> DeployRunScreen::_cloneRepo() {
    if (m_busy) return async::ready();
    auto done = async::startedPromise();
    const QString body = QStringList{tr_("dc_clone_run") + u':', QStringLiteral("git clone ") + m_config.gitRepoUrl,
                                     QStringLiteral("→ ") + m_config.projectPath, QString(), tr_("dc_clone_access_hint")}
                             .join(u'\n');
    deployAfter(this, _confirm(tr_("dc_clone_repo_q"), body), [this, done](QFuture<bool> f) {
        if (deployErrorOf(f).isEmpty() && f.result() && !m_busy)
            startClone(done);
        else
            deployFinish(done);
    });
    return done->future();
}

void DeployRunScreen::startClone(std::shared_ptr<QPromise<void>> done) {
    setBusy(true);
    auto finish = [this, done](bool cloned) {
        setBusy(false);
        if (!cloned) return deployFinish(done);
        deployAfter(this, _runPreflight(), [done](QFuture<void>) { deployFinish(done); });
    };
    deployAfter(this, _ensureConnected(), [this, finish](QFuture<std::shared_ptr<DeploySession>> f) {
        if (const QString e = deployErrorOf(f); !e.isEmpty()) {
            _append(QStringLiteral("❌ Error clone: ") + e);
            return finish(false);
        }
        _append(QStringLiteral("📥 git clone ") + m_config.gitRepoUrl + QStringLiteral(" → ") + m_config.projectPath);
        QPointer<DeployRunScreen> self(this);
        auto onLine = [self](const QString &chunk) {
            if (self) self->_appendChunk(chunk);
        };
        deployAfter(this, f.result()->cloneRepo(onLine), [this, finish](QFuture<ExecResult> r) {
            if (const QString e = deployErrorOf(r); !e.isEmpty()) {
                _append(QStringLiteral("❌ Error clone: ") + e);
                return finish(false);
            }
            const ExecResult result = r.result();
            if (result.exitCode != 0) {
                _append(QStringLiteral("❌ Clone gagal: ") + result.combined());
                return finish(false);
            }
            _append(QStringLiteral("✅ Clone selesai."));
            finish(true);
        });
    });
}

// ---- env ----

QFuture<void> DeployRunScreen::_loadRemoteEnv() {
    if (m_busy) return async::ready();
    auto done = async::startedPromise();
    setBusy(true);
    auto finish = [this, done] {
        setBusy(false);
        deployFinish(done);
    };
    deployAfter(this, _ensureConnected(), [this, finish](QFuture<std::shared_ptr<DeploySession>> f) {
        if (const QString e = deployErrorOf(f); !e.isEmpty()) {
            _append(QStringLiteral("❌ Gagal baca .env: ") + e);
            return finish();
        }
        deployAfter(this, f.result()->readRemoteEnv(), [this, finish](QFuture<DeployEnvMap> r) {
            if (const QString e = deployErrorOf(r); !e.isEmpty()) {
                _append(QStringLiteral("❌ Gagal baca .env: ") + e);
                return finish();
            }
            m_remoteEnv = r.result();
            _recomputeEnvDiff();
            rebuildEnvTab();
            _append(QStringLiteral("📥 .env server dibaca (") + QString::number(m_remoteEnv.size()) + QStringLiteral(" key)."));
            finish();
        });
    });
    return done->future();
}

// ---- AI diff ----

QFuture<void> DeployRunScreen::_runAiDiff() {
    if (m_aiBusy) return async::ready();
    auto done = async::startedPromise();
    m_aiBusy = true;
    m_aiResult.clear();
    rebuildAiTab();
    auto settle = [this, done](const QString &result) {
        m_aiResult = result;
        m_aiBusy = false;
        rebuildAiTab();
        deployFinish(done);
    };
    auto fail = [settle](const QString &error) {
        settle(QStringLiteral("❌ ") + tr_("dc_ai_call_failed") + QStringLiteral(": ") + error + QStringLiteral("\n\n") + tr_("dc_ai_configure_hint"));
    };
    deployAfter(this, _ensureConnected(), [this, settle, fail](QFuture<std::shared_ptr<DeploySession>> f) {
        if (const QString e = deployErrorOf(f); !e.isEmpty()) return fail(e);
        _append(QStringLiteral("— Mengambil diff origin/") + m_config.branch + QStringLiteral(" —"));
        deployAfter(this, f.result()->fetchIncomingDiff(), [this, settle, fail](QFuture<QString> diff) {
            if (const QString e = deployErrorOf(diff); !e.isEmpty()) return fail(e);
            const QString incoming = diff.result();
            if (incoming == u"NO_CHANGES")
                return settle(QStringLiteral("✅ ") + tr_("dc_ai_no_commits_prefix") + QStringLiteral(" origin/") + m_config.branch + QStringLiteral(". ") +
                              tr_("dc_ai_up_to_date"));
            AiAssistantProvider &ai = m_deps.ai ? *m_deps.ai : stores<AiAssistantProvider>();
            QFuture<QString> answer;
            try {
                answer = AiService::sendMessage(ai.activeConfig(), {AiMessage::user(DeployConsoleText::aiDiffPrompt(m_config.branch, incoming))});
            } catch (...) {
                return fail(exceptionText(std::current_exception()));
            }
            deployAfter(this, answer, [this, settle, fail](QFuture<QString> a) {
                if (const QString e = deployErrorOf(a); !e.isEmpty()) return fail(e);
                settle(a.result().trimmed());
                _append(QStringLiteral("🧠 AI diff selesai."));
            });
        });
    });
    return done->future();
}
