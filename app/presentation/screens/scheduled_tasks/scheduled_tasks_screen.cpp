#include "presentation/screens/scheduled_tasks/scheduled_tasks_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/store_registry.h"
#include "domain/services/task_scheduler/task_scheduler_service.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/screens/scheduled_tasks/scheduled_job_dialog.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "presentation/widgets/route_stack.h"

namespace {

const QColor kSchedRed(0xEF, 0x44, 0x44);
const QColor kSchedGreen(0x22, 0xC5, 0x5E);
const QColor kSchedAmber(0xF5, 0x9E, 0x0B);

struct SchedTypeLook {
    QString chip;
    QColor color;
    QString icon;
};

SchedTypeLook schedLookOf(ScheduledJobType type) {
    switch (type) {
    case ScheduledJobType::backupDb:
        return {QStringLiteral("BACKUP"), kSchedRed, QStringLiteral("backup")};
    case ScheduledJobType::shellCommand:
        return {QStringLiteral("SHELL"), kSchedAmber, QStringLiteral("terminal")};
    case ScheduledJobType::sqlQuery:
        break;
    }
    return {QStringLiteral("SQL"), AppTheme::colors().primary, QStringLiteral("storage")};
}

QString schedFormat(const QDateTime &t, const QString &pattern) { return QLocale::c().toString(t, pattern); }

} // namespace

namespace scheduled_tasks_text {

QString detailLine(const ScheduledJob &job) {
    if (job.type == ScheduledJobType::backupDb)
        return job.database.value_or(QStringLiteral("?")) + QStringLiteral(" → ") + job.outputDir.value_or(QStringLiteral("?")) +
               (job.compress ? QStringLiteral(" (gzip)") : QString()) + QStringLiteral(" · keep ") + QString::number(job.retention);
    return job.payload.isEmpty() ? QStringLiteral("(kosong)") : job.payload;
}

QString statusLine(const ScheduledJob &job) {
    if (!job.lastRun) return QStringLiteral("Belum pernah jalan");
    return (job.lastStatus.value_or(false) ? QStringLiteral("OK") : QStringLiteral("GAGAL")) + QStringLiteral(" · ") +
           schedFormat(*job.lastRun, QStringLiteral("dd MMM HH:mm:ss"));
}

QString runTime(const QDateTime &time) { return schedFormat(time, QStringLiteral("dd MMM yyyy HH:mm:ss")); }

} // namespace scheduled_tasks_text

ScheduledTasksScreen::ScheduledTasksScreen(QWidget *parent, TaskSchedulerService *service)
    : QWidget(parent), m_service(service ? service : &TaskSchedulerService::instance()) {
    setObjectName(QStringLiteral("scheduledTasksScreen"));
    const auto &c = AppTheme::colors();
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#scheduledTasksScreen { background: %1; }").arg(AppTheme::css(c.pageBackground)));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("schedTopBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#schedTopBar { background: %1; border-bottom: 1px solid %2; }")
                           .arg(AppTheme::css(c.topBarBackground), AppTheme::css(c.divider)));
    auto *barColumn = new QVBoxLayout(bar);
    barColumn->setContentsMargins(12, 8, 16, 0);
    auto *titleRow = new QHBoxLayout;
    auto *back = Kit::iconButton(QStringLiteral("arrow_back"), c.topBarIcon, QStringLiteral("Kembali"));
    back->setObjectName(QStringLiteral("schedBack"));
    connect(back, &QPushButton::clicked, this, [this] {
        if (RouteStack *stack = RouteStack::nearest(this)) stack->pop();
    });
    titleRow->addWidget(back);
    titleRow->addWidget(Kit::iconLabel(QStringLiteral("schedule"), c.primary, 20));
    titleRow->addWidget(Kit::label(QStringLiteral("Scheduled Tasks"), c.topBarTitle, Kit::pt(15), QFont::Bold));
    titleRow->addStretch(1);
    m_newJob = Kit::filledButton(c.primary, QStringLiteral("add"), QStringLiteral("New Job"));
    m_newJob->setObjectName(QStringLiteral("schedNewJob"));
    connect(m_newJob, &QPushButton::clicked, this, [this] { _openJobDialog(); });
    titleRow->addWidget(m_newJob);
    barColumn->addLayout(titleRow);
    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("schedTabs"));
    m_tabs->addTab(QStringLiteral("Jobs"));
    m_tabs->addTab(QStringLiteral("Run Log"));
    m_tabs->setDrawBase(false);
    m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 8px 18px; color: %1; background: transparent; border: none; }"
                                         "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; font-weight: 600; }")
                              .arg(AppTheme::css(c.secondaryText), AppTheme::css(c.primary)));
    barColumn->addWidget(m_tabs, 0, Qt::AlignLeft);
    column->addWidget(bar);

    auto *bannerBox = new QWidget;
    bannerBox->setObjectName(QStringLiteral("schedBannerBox"));
    bannerBox->setAttribute(Qt::WA_StyledBackground);
    bannerBox->setStyleSheet(QStringLiteral("#schedBannerBox { background: %1; }")
                                 .arg(AppTheme::css(AppTheme::withOpacity(c.primary, 0.08))));
    auto *bannerColumn = new QVBoxLayout(bannerBox);
    bannerColumn->setContentsMargins(16, 8, 16, 8);
    auto *bannerRow = new QHBoxLayout;
    bannerRow->addWidget(Kit::iconLabel(QStringLiteral("info"), c.primary, 16));
    m_banner = Kit::label(QString(), c.onSurface, Kit::pt(10));
    m_banner->setObjectName(QStringLiteral("schedBanner"));
    m_banner->setWordWrap(true);
    bannerRow->addWidget(m_banner, 1);
    bannerColumn->addLayout(bannerRow);
    m_lockedLine = Kit::label(AppStrings::of("sched_locked_elsewhere"), kSchedAmber, Kit::pt(10), QFont::DemiBold);
    m_lockedLine->setObjectName(QStringLiteral("schedLockedLine"));
    m_lockedLine->setWordWrap(true);
    bannerColumn->addWidget(m_lockedLine);
    column->addWidget(bannerBox);

    m_pages = new QStackedWidget;
    const auto scrollPage = [this](QVBoxLayout *&into, const QString &name) {
        auto *scroll = new QScrollArea;
        scroll->setObjectName(name);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *inner = new QWidget;
        inner->setObjectName(name + QStringLiteral("Inner"));
        into = new QVBoxLayout(inner);
        into->setContentsMargins(16, 12, 16, 16);
        into->setSpacing(8);
        scroll->setWidget(inner);
        m_pages->addWidget(scroll);
    };
    scrollPage(m_jobsColumn, QStringLiteral("schedJobsPage"));
    scrollPage(m_runsColumn, QStringLiteral("schedRunsPage"));
    column->addWidget(m_pages, 1);
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);

    connect(m_service, &TaskSchedulerService::runningChanged, this, &ScheduledTasksScreen::_buildBanner);
    connect(m_service, &TaskSchedulerService::jobsChanged, this, &ScheduledTasksScreen::_buildJobsTab);
    connect(m_service, &TaskSchedulerService::runsChanged, this, &ScheduledTasksScreen::_buildRunLogTab);

    // A fresh look at the saved connections at every call, so later edits are seen.
    m_service->profileResolver = [](const QString &id) -> std::optional<ConnectionProfile> {
        for (const ConnectionProfile &p : stores<ConnectionProvider>().profiles())
            if (p.id == id) return p;
        return std::nullopt;
    };
    _buildBanner();
    _buildJobsTab();
    _buildRunLogTab();
    m_service->start();
}

void ScheduledTasksScreen::_buildBanner() {
    m_banner->setText(QStringLiteral("Scheduler ") + (m_service->running() ? QStringLiteral("aktif") : QStringLiteral("berhenti")) +
                      QStringLiteral(" — berjalan HANYA selama aplikasi terbuka (bukan cron OS). Cek tiap 30 detik."));
    const bool locked = m_service->lockedOut();
    m_lockedLine->setVisible(locked);
    m_newJob->setEnabled(!locked);
    _buildJobsTab();
}

QWidget *ScheduledTasksScreen::_emptyState(const QString &icon, const QString &title, const QString &subtitle) {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("schedEmptyState"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(24, 48, 24, 24);
    column->setSpacing(8);
    column->addWidget(Kit::iconLabel(icon, AppTheme::withOpacity(c.onSurfaceVariant, 0.5), 48), 0, Qt::AlignHCenter);
    auto *t = Kit::label(title, c.onSurface, Kit::pt(14), QFont::DemiBold);
    t->setObjectName(QStringLiteral("schedEmptyTitle"));
    column->addWidget(t, 0, Qt::AlignHCenter);
    auto *s = Kit::label(subtitle, c.secondaryText, Kit::pt(10));
    s->setObjectName(QStringLiteral("schedEmptySubtitle"));
    s->setAlignment(Qt::AlignCenter);
    s->setWordWrap(true);
    column->addWidget(s);
    return box;
}

QPushButton *ScheduledTasksScreen::_chip(const QString &text, const QColor &color) {
    auto *chip = Kit::pill(color, QString(), text);
    chip->setObjectName(QStringLiteral("schedChip"));
    // A chip only shows: presses go through to the card.
    chip->setFocusPolicy(Qt::NoFocus);
    chip->setAttribute(Qt::WA_TransparentForMouseEvents);
    return chip;
}

void ScheduledTasksScreen::_buildJobsTab() {
    Kit::clearLayout(m_jobsColumn);
    const QList<ScheduledJob> &jobs = m_service->jobs();
    if (jobs.isEmpty()) {
        m_jobsColumn->addWidget(_emptyState(QStringLiteral("schedule"), QStringLiteral("Belum ada job terjadwal"),
                                            QStringLiteral("Tekan \"New Job\" untuk membuat job SQL atau shell command.")));
    } else {
        for (const ScheduledJob &job : jobs) m_jobsColumn->addWidget(_jobCard(job));
    }
    m_jobsColumn->addStretch(1);
}

QWidget *ScheduledTasksScreen::_jobCard(const ScheduledJob &job) {
    const auto &c = AppTheme::colors();
    const SchedTypeLook look = schedLookOf(job.type);
    const bool locked = m_service->lockedOut();
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("schedJobCard"));
    card->setProperty("jobId", job.id);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#schedJobCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(12);
    row->addWidget(Kit::iconTile(look.icon, look.color, 20, 40, 10, nullptr, AppTheme::withOpacity(look.color, 0.12)), 0, Qt::AlignTop);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(4);
    auto *first = new QHBoxLayout;
    first->setSpacing(6);
    auto *name = new ElidedLabel(job.name);
    name->setObjectName(QStringLiteral("schedJobName"));
    Kit::styled(name, c.onSurface, Kit::pt(12), QFont::Bold);
    first->addWidget(name, 1);
    first->addWidget(_chip(look.chip, look.color));
    first->addWidget(_chip(QStringLiteral("setiap ") + QString::number(job.intervalMinutes) + u'm', c.secondaryText));
    lines->addLayout(first);
    auto *detail = Kit::label(scheduled_tasks_text::detailLine(job), c.secondaryText, AppTheme::monospaceFont(10));
    detail->setObjectName(QStringLiteral("schedJobDetail"));
    detail->setWordWrap(true);
    detail->setMaximumHeight(QFontMetrics(detail->font()).lineSpacing() * 2 + 2);
    lines->addWidget(detail);
    const QColor statusColor = !job.lastStatus ? c.secondaryText : *job.lastStatus ? kSchedGreen : kSchedRed;
    auto *third = new QHBoxLayout;
    third->setSpacing(6);
    third->addWidget(Kit::label(QStringLiteral("●"), statusColor, Kit::pt(9)));
    auto *status = Kit::label(scheduled_tasks_text::statusLine(job), statusColor, Kit::pt(10), QFont::DemiBold);
    status->setObjectName(QStringLiteral("schedJobStatus"));
    third->addWidget(status);
    if (!job.lastMessage.value_or(QString()).isEmpty()) {
        auto *message = new ElidedLabel(QStringLiteral("— ") + *job.lastMessage);
        message->setObjectName(QStringLiteral("schedJobMessage"));
        Kit::styled(message, c.secondaryText, Kit::pt(10));
        third->addWidget(message, 1);
    } else {
        third->addStretch(1);
    }
    lines->addLayout(third);
    row->addLayout(lines, 1);

    auto *toggle = new ToggleSwitch(job.enabled);
    toggle->setObjectName(QStringLiteral("schedJobSwitch"));
    toggle->setEnabled(!locked);
    const QString id = job.id;
    connect(toggle, &QAbstractButton::toggled, this, [this, id](bool on) { m_service->setEnabled(id, on); });
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    auto *play = Kit::iconButton(QStringLiteral("play_arrow"), kSchedGreen, QStringLiteral("Run now"), 22);
    play->setObjectName(QStringLiteral("schedJobRun"));
    connect(play, &QPushButton::clicked, this, [this, job] { _runNow(job); });
    row->addWidget(play, 0, Qt::AlignVCenter);
    auto *menuButton = new QToolButton;
    menuButton->setObjectName(QStringLiteral("schedJobMenu"));
    menuButton->setText(QStringLiteral("⋮"));
    menuButton->setAutoRaise(true);
    menuButton->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-size: 16px; padding: 2px 6px; }"
                                             "QToolButton::menu-indicator { image: none; width: 0; }")
                                  .arg(AppTheme::css(c.onSurfaceVariant)));
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setEnabled(!locked);
    auto *menu = new QMenu(menuButton);
    menu->setObjectName(QStringLiteral("schedJobMenuList"));
    QAction *edit = menu->addAction(QStringLiteral("Edit"));
    edit->setData(QStringLiteral("edit"));
    QAction *remove = menu->addAction(QStringLiteral("Hapus"));
    remove->setData(QStringLiteral("delete"));
    connect(edit, &QAction::triggered, this, [this, job] { _openJobDialog(job); });
    connect(remove, &QAction::triggered, this, [this, job] { _confirmDelete(job); });
    menuButton->setMenu(menu);
    row->addWidget(menuButton, 0, Qt::AlignVCenter);
    return card;
}

void ScheduledTasksScreen::_buildRunLogTab() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_runsColumn);
    const QList<TaskRun> &runs = m_service->runs();
    if (runs.isEmpty()) {
        m_runsColumn->addWidget(_emptyState(QStringLiteral("receipt_long"), QStringLiteral("Run log kosong"),
                                            QStringLiteral("Hasil eksekusi job akan tercatat di sini (maks 100 entri).")));
        m_runsColumn->addStretch(1);
        return;
    }
    auto *clearRow = new QHBoxLayout;
    clearRow->addStretch(1);
    auto *clear = Kit::textButton(QStringLiteral("Clear log"));
    clear->setObjectName(QStringLiteral("schedClearLog"));
    connect(clear, &QPushButton::clicked, this, [this] { m_service->clearRuns(); });
    clearRow->addWidget(clear);
    m_runsColumn->addLayout(clearRow);
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const TaskRun &run = runs[i];
        auto *item = new QWidget;
        item->setObjectName(QStringLiteral("schedRunRow"));
        auto *row = new QHBoxLayout(item);
        row->setContentsMargins(4, 6, 4, 6);
        row->addWidget(Kit::iconLabel(run.ok ? QStringLiteral("check_circle") : QStringLiteral("error"),
                                      run.ok ? kSchedGreen : kSchedRed, 18),
                       0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(Kit::label(run.jobName, c.onSurface, Kit::pt(11), QFont::DemiBold));
        auto *message = Kit::label(run.message, c.secondaryText, Kit::pt(10));
        message->setWordWrap(true);
        texts->addWidget(message);
        row->addLayout(texts, 1);
        auto *time = Kit::label(scheduled_tasks_text::runTime(run.time), c.secondaryText, Kit::pt(9.5));
        time->setObjectName(QStringLiteral("schedRunTime"));
        row->addWidget(time, 0, Qt::AlignTop);
        m_runsColumn->addWidget(item);
        if (i + 1 < runs.size()) {
            auto *line = new QFrame;
            line->setFrameShape(QFrame::HLine);
            line->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.divider)));
            m_runsColumn->addWidget(line);
        }
    }
    m_runsColumn->addStretch(1);
}

void ScheduledTasksScreen::_openJobDialog(const std::optional<ScheduledJob> &job) {
    QList<ConnectionProfile> offered;
    for (const ConnectionProfile &p : stores<ConnectionProvider>().profiles())
        if (p.engine != QLatin1String("SSH Only")) offered.append(p);
    QPointer<TaskSchedulerService> service(m_service);
    const bool fresh = !job;
    auto *dialog = new ScheduledJobDialog(this, job, offered, [service, fresh](const ScheduledJob &saved) {
        if (!service) return;
        if (fresh)
            service->addJob(saved);
        else
            service->updateJob(saved);
    });
    dialog->open();
}

void ScheduledTasksScreen::_confirmDelete(const ScheduledJob &job) {
    const auto &c = AppTheme::colors();
    auto *dialog = new CardDialog(this, 420, QStringLiteral("schedDeleteDialog"));
    dialog->setTitle(QStringLiteral("delete"), QStringLiteral("Hapus job?"));
    auto *message = Kit::label(QStringLiteral("Job \"") + job.name + QStringLiteral("\" akan dihapus permanen."), c.onSurface,
                               Kit::pt(11));
    message->setObjectName(QStringLiteral("schedDeleteMessage"));
    message->setWordWrap(true);
    dialog->content()->addWidget(message);
    auto *cancel = Kit::textButton(QStringLiteral("Batal"));
    cancel->setObjectName(QStringLiteral("schedDeleteCancel"));
    auto *confirm = Kit::filledButton(kSchedRed, QString(), QStringLiteral("Hapus"));
    confirm->setObjectName(QStringLiteral("schedDeleteConfirm"));
    dialog->actions()->addStretch(1);
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(confirm);
    connect(cancel, &QPushButton::clicked, dialog, &QWidget::close);
    const QString id = job.id;
    connect(confirm, &QPushButton::clicked, dialog, [this, dialog, id] {
        m_service->deleteJob(id);
        dialog->close();
    });
    dialog->open();
}

void ScheduledTasksScreen::_runNow(const ScheduledJob &job) {
    _snack(QStringLiteral("Menjalankan \"") + job.name + QStringLiteral("\"…"));
    QPointer<ScheduledTasksScreen> self(this);
    const QString id = job.id;
    m_service->runNow(id).then(this, [self, id] {
        if (!self) return;
        std::optional<ScheduledJob> current;
        for (const ScheduledJob &j : self->m_service->jobs())
            if (j.id == id) current = j;
        if (!current) return;
        const bool ok = current->lastStatus.value_or(false);
        self->_snack((ok ? QStringLiteral("✅") : QStringLiteral("❌")) + u' ' + current->name + QStringLiteral(": ") +
                         current->lastMessage.value_or(QString()),
                     !ok);
    });
}

void ScheduledTasksScreen::_snack(const QString &text, bool error) {
    FloatingMessage::show(this, text, 4000, error ? std::optional<QColor>(kSchedRed) : std::nullopt);
}
