#include "presentation/screens/git_client/git_client_screen.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/services/git/git_screen_rules.h"
#include "presentation/screens/git_client/git_client_dialogs.h"
#include "presentation/screens/git_client/git_client_view_adapter.h"
#include "presentation/screens/git_client/git_commit_detail.h"
#include "presentation/screens/git_client/git_conflict_resolver_dialog.h"
#include "presentation/screens/git_client/git_diff_view.h"
#include "presentation/screens/git_client/git_graph_painter.h"
#include "presentation/screens/git_client/git_history_dialogs.h"
#include "presentation/screens/git_client/git_history_view.h"
#include "presentation/screens/git_client/git_remote_dialogs.h"
#include "presentation/screens/git_client/git_top_bar.h"
#include "presentation/screens/git_client/git_sidebar.h"
#include "presentation/screens/git_client/git_staging_panel.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

namespace {

const QColor kBannerAmber = QColor::fromRgba(0xFFF59E0B);

struct SortMode {
    const char *key;
    const char *label;
};
constexpr SortMode kSortModes[] = {
    {"recent", "Recently opened"}, {"frequent", "Most frequent"}, {"name", "Name (A–Z)"}, {"manual", "Manual (drag)"}};

QWidget *vline(QWidget *parent) { return Kit::divider(parent, AppTheme::colors().outlineVariant, Qt::Vertical); }

} // namespace

GitClientScreen::GitClientScreen(QWidget *parent, AiAssistantProvider *ai) : QWidget(parent) {
    setObjectName(QStringLiteral("gitClientScreen"));
    AiAssistantProvider &store = ai ? *ai : stores<AiAssistantProvider>();
    m_view = std::make_unique<GitClientViewAdapter>(this);
    m_state = std::make_unique<GitClientScreenState>(m_view.get());
    m_actions = std::make_unique<GitScreenActions>(
        *m_state, this, GitAiAccess{[&store] { return store.hasApiKey(); }, [&store] { return store.activeConfig(); }});
    m_remote = std::make_unique<GitRemoteOps>(*m_state, this, this);
    m_actions->setRemoteOps(m_remote.get());
    m_history = std::make_unique<GitHistoryActions>(*m_state, *m_actions, *m_remote, this, this);
    m_view->setInlineEditor([this](const QString &path, const QString &text, const QString &language, bool dark,
                                   std::function<bool(const QString &)> save) {
        auto done = async::startedPromise<void>();
        openInlineEditor(path, text, language, dark, std::move(save), done);
        return done->future();
    });
    connect(m_state.get(), &GitClientScreenState::changed, this, &GitClientScreen::scheduleRefresh);
    connect(m_actions.get(), &GitScreenActions::changed, this, &GitClientScreen::scheduleRefresh);
    m_shownDark = AppTheme::isDark();
    build();
    m_booted = m_state->boot();
}

GitStagingPanel *GitClientScreen::stagingPanel() const { return m_staging; }

GitClientScreen::~GitClientScreen() {
    // The views read the engine while they go.
    delete m_main;
    m_main = nullptr;
}

GitSidebar *GitClientScreen::sidebar() const { return m_sidebar; }
GitHistoryView *GitClientScreen::historyView() const { return m_historyView; }
GitCommitDetail *GitClientScreen::commitDetail() const { return m_detail; }

void GitClientScreen::build() {
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_topBar = new GitTopBar(*m_state, *m_remote, *m_actions, this);
    m_root->addWidget(m_topBar);
    m_busyBar = buildBusyBar();
    m_root->addWidget(m_busyBar);
    m_banner = new QWidget(this);
    m_banner->setObjectName(QStringLiteral("gitOpBanner"));
    m_root->addWidget(m_banner);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_rail = buildRail();
    row->addWidget(m_rail);
    m_railDivider = vline(this);
    row->addWidget(m_railDivider);
    m_main = new QWidget(this);
    m_mainLayout = new QVBoxLayout(m_main);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->setSpacing(0);
    row->addWidget(m_main, 1);
    m_root->addLayout(row, 1);
    refreshNow();
}

void GitClientScreen::scheduleRefresh() {
    if (m_queued) return;
    m_queued = true;
    QTimer::singleShot(0, this, [this] {
        m_queued = false;
        refreshNow();
    });
}

void GitClientScreen::refreshNow() {
    refreshBusyBar();
    refreshBanner();
    refreshRail();
    refreshMain();
    applyPanels();
    m_topBar->refresh();
}

bool GitClientScreen::applyPanels() {
    // The centre keeps the graph, the subject's minimum and the row's details; the side panels
    // take what is left, by priority.
    const bool workspace = m_workspaceRow != nullptr;
    const int need = !workspace ? 0 : m_historyView ? m_historyView->graph()->neededWidth() : GitRules::kDiffNeed;
    const GitRules::PanelPlan plan = GitRules::panelPlan(width(), need, m_state->showProjects, workspace && m_state->showSidebar,
                                                         workspace && m_state->showDetails, m_state->pinnedPanel);
    m_rail->setVisible(plan.rail);
    m_railDivider->setVisible(plan.rail);
    if (workspace) {
        if (m_sidebar) m_sidebar->setVisible(plan.sidebar);
        if (m_sidebarDivider) m_sidebarDivider->setVisible(plan.sidebar);
        if (m_right) {
            m_right->setVisible(plan.right);
            if (plan.right) m_right->setFixedWidth(plan.rightWidth);
        }
        if (m_rightDivider) m_rightDivider->setVisible(plan.right);
    }
    const bool changedShown = m_state->railShown != plan.rail || m_state->sidebarShown != (workspace ? plan.sidebar : m_state->showSidebar) ||
                              m_state->detailsShown != (workspace ? plan.right : m_state->showDetails);
    m_state->railShown = plan.rail;
    if (workspace) {
        m_state->sidebarShown = plan.sidebar;
        m_state->detailsShown = plan.right;
    }
    return changedShown;
}

void GitClientScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The toggles say what is shown: the top bar is rebuilt after the resize, not inside it.
    if (applyPanels()) scheduleRefresh();
}

void GitClientScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (!AppTheme::asksRestyle(event, m_shownDark)) return;
    m_shownDark = AppTheme::isDark();
    m_mainKey.clear();
    scheduleRefresh();
}

// ---- busy bar and banner ----

QWidget *GitClientScreen::buildBusyBar() {
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("gitBusyBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(26);
    bar->setStyleSheet(QStringLiteral("#gitBusyBar { background: %1; }").arg(AppTheme::css(AppTheme::withOpacity(GitPalette::kTeal, 0.12))));
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(12, 0, 12, 0);
    h->setSpacing(8);
    h->addWidget(new BusySpinner(12, GitPalette::kTeal, bar));
    m_busyLabel = Kit::label(QString(), GitPalette::kTeal, Kit::TextSize(12), QFont::Medium, bar);
    m_busyLabel->setObjectName(QStringLiteral("gitBusyLabel"));
    h->addWidget(m_busyLabel, 1);
    return bar;
}

void GitClientScreen::refreshBusyBar() {
    m_busyBar->setVisible(m_state->busy);
    m_busyLabel->setText(m_state->busyLabel);
}

QWidget *GitClientScreen::bannerButton(const QString &label, const QColor &color, std::function<void()> action, QWidget *parent) {
    auto *b = Kit::pill(color, QString(), label, 0.16, 0.40, parent);
    if (action) {
        connect(b, &QPushButton::clicked, this, std::move(action));
    } else {
        // Inert: drawn at 40 % and ignoring taps.
        b->setEnabled(false);
        auto *fade = new QGraphicsOpacityEffect(b);
        fade->setOpacity(0.4);
        b->setGraphicsEffect(fade);
    }
    return b;
}

void GitClientScreen::refreshBanner() {
    const QString op = m_state->currentOp;
    m_banner->setVisible(!op.isEmpty());
    delete m_banner->layout();
    for (QWidget *w : m_banner->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) delete w;
    if (op.isEmpty()) return;
    m_banner->setAttribute(Qt::WA_StyledBackground);
    m_banner->setStyleSheet(QStringLiteral("#gitOpBanner { background: %1; border-bottom: 1px solid %2; }")
                                .arg(AppTheme::css(AppTheme::withOpacity(kBannerAmber, 0.14)),
                                     AppTheme::css(AppTheme::withOpacity(kBannerAmber, 0.45))));
    auto *h = new QHBoxLayout(m_banner);
    h->setContentsMargins(12, 6, 12, 6);
    h->setSpacing(8);
    const char *key = op == QLatin1String("merge")         ? "gitc_merge_in_progress"
                      : op == QLatin1String("cherry-pick") ? "gitc_cherrypick_in_progress"
                                                           : "gitc_rebase_in_progress";
    h->addWidget(Kit::iconLabel(QStringLiteral("call_split"), kBannerAmber, 16, m_banner));
    auto *text = new ElidedLabel(tr_(key), m_banner);
    text->setObjectName(QStringLiteral("gitBannerText"));
    text->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(AppTheme::css(AppTheme::colors().onSurface)));
    h->addWidget(text, 1);
    const int conflicts = int(m_state->conflicts().size());
    if (conflicts > 0) {
        auto *badge = Kit::badge(trCount_(conflicts, "gitc_conflicts_count"), GitPalette::kRed,
                                 Kit::TextSize(11), QFont::Bold, {}, m_banner);
        badge->setObjectName(QStringLiteral("gitBannerConflicts"));
        h->addWidget(badge);
    }
    auto *cont = bannerButton(tr_("gitc_continue"), kBannerAmber,
                              conflicts == 0 ? std::function<void()>([this] { m_actions->continueOp(); }) : nullptr, m_banner);
    cont->setObjectName(QStringLiteral("gitBannerContinue"));
    h->addWidget(cont);
    if (op == QLatin1String("rebase")) {
        auto *skip = bannerButton(QStringLiteral("Skip"), AppTheme::colors().onSurfaceVariant, [this] { m_actions->rebaseSkip(); },
                                  m_banner);
        skip->setObjectName(QStringLiteral("gitBannerSkip"));
        h->addWidget(skip);
    }
    auto *abort = bannerButton(QStringLiteral("Abort"), GitPalette::kRed, [this] { m_actions->abortOp(); }, m_banner);
    abort->setObjectName(QStringLiteral("gitBannerAbort"));
    h->addWidget(abort);
}

// ---- projects rail ----

QWidget *GitClientScreen::buildRail() {
    const auto &c = AppTheme::colors();
    auto *rail = new QWidget(this);
    rail->setObjectName(QStringLiteral("gitProjectsRail"));
    rail->setFixedWidth(GitRules::kRailWidth);
    auto *v = new QVBoxLayout(rail);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(12, 8, 6, 6);
    head->setSpacing(4);
    head->addWidget(Kit::iconLabel(QStringLiteral("folder"), c.onSurfaceVariant, 14, rail));
    head->addWidget(Kit::caption(QStringLiteral("PROJECTS"), c.onSurfaceVariant, Kit::TextSize(10), QFont::Bold, 0.8, rail), 1);
    auto *sort = Kit::iconButton(QStringLiteral("sort"), c.onSurfaceVariant, tr_("gitc_sort_projects"), 16, rail);
    sort->setObjectName(QStringLiteral("gitProjectSort"));
    connect(sort, &QPushButton::clicked, this, [this, sort] {
        QMenu menu(sort);
        auto *group = new QActionGroup(&menu);
        for (const SortMode &m : kSortModes) {
            QAction *a = menu.addAction(QString::fromUtf8(m.label));
            a->setCheckable(true);
            a->setChecked(m_state->projectSort == QLatin1String(m.key));
            group->addAction(a);
            connect(a, &QAction::triggered, this, [this, key = QString::fromLatin1(m.key)] {
                m_actions->setProjectSort(key);
                m_search->clear();
            });
        }
        menu.exec(sort->mapToGlobal(QPoint(0, sort->height())));
    });
    head->addWidget(sort);
    auto *open = Kit::iconButton(QStringLiteral("folder_open"), c.onSurfaceVariant, tr_("gitc_open_repo"), 16, rail);
    connect(open, &QPushButton::clicked, this, [this] { m_state->openRepo(); });
    head->addWidget(open);
    auto *clone = Kit::iconButton(QStringLiteral("download"), c.onSurfaceVariant, QStringLiteral("Clone"), 16, rail);
    connect(clone, &QPushButton::clicked, this, [this] { m_actions->cloneRepo(); });
    head->addWidget(clone);
    v->addLayout(head);
    m_search = new QLineEdit(rail);
    m_search->setObjectName(QStringLiteral("gitProjectSearch"));
    m_search->setPlaceholderText(tr_("gitc_search_project"));
    m_search->setClearButtonEnabled(true);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { margin: 0 10px 6px 10px; padding: 4px 6px; border: 1px solid %1; "
                                           "border-radius: 6px; background: %2; color: %3; font-size: 12px; }")
                                .arg(AppTheme::css(c.outlineVariant), AppTheme::css(c.surface), AppTheme::css(c.onSurface)));
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { m_actions->setProjectFilter(text); });
    v->addWidget(m_search);
    auto *scroll = new QScrollArea(rail);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_railList = new QWidget(scroll);
    m_railListLayout = new QVBoxLayout(m_railList);
    m_railListLayout->setContentsMargins(6, 0, 6, 6);
    m_railListLayout->setSpacing(2);
    scroll->setWidget(m_railList);
    v->addWidget(scroll, 1);
    return rail;
}

void GitClientScreen::refreshRail() {
    const auto &c = AppTheme::colors();
    m_search->setVisible(m_state->recent.size() > 3);
    if (m_search->text() != m_state->projectFilter) m_search->setText(m_state->projectFilter);
    Kit::clearLayout(m_railListLayout, Kit::ClearMode::Now);
    const QStringList visible = m_actions->visibleProjects();
    const auto centred = [&](const QString &text, const QString &name) {
        auto *l = Kit::label(text, c.onSurfaceVariant, Kit::TextSize(12), QFont::Normal, m_railList);
        l->setObjectName(name);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignCenter);
        l->setContentsMargins(8, 24, 8, 8);
        m_railListLayout->addWidget(l);
    };
    if (m_state->recent.isEmpty()) {
        centred(tr_("gitc_no_projects"), QStringLiteral("gitNoProjects"));
    } else if (visible.isEmpty()) {
        centred(tr_("gitc_no_match"), QStringLiteral("gitNoMatch"));
    } else if (m_state->projectSort == QLatin1String("manual") && m_state->projectFilter.trimmed().isEmpty()) {
        auto *column = new GitReorderColumn(m_railList);
        column->setObjectName(QStringLiteral("gitProjectsReorder"));
        for (int i = 0; i < visible.size(); ++i) column->addRow(projectTile(visible[i], i, column));
        for (int i = 0; i < visible.size(); ++i)
            if (auto *handle = column->rowAt(i)->findChild<QWidget *>(QStringLiteral("gitDragHandle"))) column->grabHandle(handle, i);
        connect(column, &GitReorderColumn::moved, this, [this](int from, int to) { m_actions->reorderProject(from, to); });
        m_railListLayout->addWidget(column);
    } else {
        for (const QString &p : visible) m_railListLayout->addWidget(projectTile(p, -1, m_railList));
    }
    m_railListLayout->addStretch(1);
}

QWidget *GitClientScreen::projectTile(const QString &path, int dragIndex, QWidget *parent) {
    const auto &c = AppTheme::colors();
    const bool open = m_state->repoPath == path;
    auto *tile = new QPushButton(parent);
    tile->setObjectName(QStringLiteral("gitProjectTile"));
    tile->setProperty("path", path);
    tile->setFlat(true);
    tile->setMinimumHeight(40);
    tile->setCursor(open ? Qt::ArrowCursor : Qt::PointingHandCursor);
    tile->setStyleSheet(open ? QStringLiteral("QPushButton { background: %1; border: none; border-left: 3px solid %2; "
                                              "border-radius: 6px; text-align: left; }")
                                   .arg(AppTheme::css(AppTheme::withOpacity(GitPalette::kTeal, 0.12)), AppTheme::css(GitPalette::kTeal))
                             : QStringLiteral("QPushButton { border: none; border-radius: 6px; text-align: left; } "
                                              "QPushButton:hover { background: %1; }")
                                   .arg(AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.05))));
    auto *h = new QHBoxLayout(tile);
    h->setContentsMargins(6, 4, 2, 4);
    h->setSpacing(6);
    if (dragIndex >= 0) {
        auto *handle = Kit::iconLabel(QStringLiteral("drag_indicator"), c.onSurfaceVariant, 14, tile);
        handle->setObjectName(QStringLiteral("gitDragHandle"));
        h->addWidget(handle);
    }
    h->addWidget(Kit::iconLabel(open ? QStringLiteral("folder") : QStringLiteral("folder_open"),
                                open ? GitPalette::kTeal : c.onSurfaceVariant, 16, tile));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *name = new ElidedLabel(GitRules::lastSegment(path), tile);
    name->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: %2;")
                            .arg(AppTheme::css(c.onSurface), open ? QStringLiteral("bold") : QStringLiteral("500")));
    texts->addWidget(name);
    auto *full = new ElidedLabel(path, tile);
    full->setElideMode(Qt::ElideMiddle);
    full->setStyleSheet(QStringLiteral("color: %1; font-size: 10px;").arg(AppTheme::css(c.onSurfaceVariant)));
    texts->addWidget(full);
    h->addLayout(texts, 1);
    const qint64 count = m_state->openCounts.value(path, 0);
    if (m_state->projectSort == QLatin1String("frequent") && count > 0)
        h->addWidget(Kit::badge(QString::number(count) + QStringLiteral("×"), GitPalette::kTeal, Kit::TextSize(10), QFont::Bold, {}, tile));
    auto *remove = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, QString(), 14, tile);
    remove->setObjectName(QStringLiteral("gitProjectRemove"));
    connect(remove, &QPushButton::clicked, this, [this, path] { m_actions->removeProject(path); });
    h->addWidget(remove);
    if (!open) connect(tile, &QPushButton::clicked, this, [this, path] { m_state->openPath(path); });
    return tile;
}

// ---- main area ----

void GitClientScreen::refreshMain() {
    QString key;
    if (!m_state->repoPath)
        key = QStringLiteral("welcome|") + m_state->recent.mid(0, 6).join(u'|');
    else if (m_state->loading)
        key = QStringLiteral("loading");
    else
        key = QStringLiteral("ws|") + *m_state->repoPath + (m_state->diffTitle ? QStringLiteral("|diff") : QStringLiteral("|graph"));
    const QString rightKey = m_state->selectedCommit == kWipHash ? QStringLiteral("wip")
                             : m_state->selectedCommit           ? QStringLiteral("commit")
                                                                 : QStringLiteral("none");
    if (key == m_mainKey) {
        // Another kind of selection changes the right panel only; the graph keeps its place.
        if (m_workspaceRow && rightKey != m_rightKey) {
            m_rightKey = rightKey;
            m_workspaceRow->removeWidget(m_right);
            delete m_right;
            m_right = buildRightPanel();
            m_workspaceRow->addWidget(m_right);
            if (applyPanels()) m_topBar->refresh();
        }
        if (m_staging) m_staging->refresh();
        if (m_sidebar) m_sidebar->refresh();
        if (m_historyView) m_historyView->refresh();
        if (m_detail) m_detail->refresh();
        return;
    }
    m_mainKey = key;
    m_rightKey = rightKey;
    if (m_historyView) {
        m_graphScrollRepo = m_state->repoPath.value_or(QString());
        m_graphScroll = m_historyView->graphScroll()->verticalScrollBar()->value();
    }
    m_workspaceRow = nullptr;
    m_right = nullptr;
    Kit::clearLayout(m_mainLayout, Kit::ClearMode::Now);
    if (!m_state->repoPath) {
        m_mainLayout->addWidget(buildWelcome());
    } else if (m_state->loading) {
        auto *holder = new QWidget(m_main);
        auto *v = new QVBoxLayout(holder);
        v->addWidget(new BusySpinner(28, GitPalette::kTeal, holder), 0, Qt::AlignCenter);
        m_mainLayout->addWidget(holder);
    } else {
        m_mainLayout->addWidget(buildWorkspace());
        // Back from a diff or a reload of the same repository: the graph where it was.
        if (m_historyView && m_graphScrollRepo == *m_state->repoPath && m_graphScroll > 0) {
            QPointer<GitHistoryView> view = m_historyView;
            const int at = m_graphScroll;
            QTimer::singleShot(0, this, [view, at] {
                if (view) view->graphScroll()->verticalScrollBar()->setValue(at);
            });
        }
    }
}

QWidget *GitClientScreen::buildWelcome() {
    const auto &c = AppTheme::colors();
    auto *page = new QWidget(m_main);
    page->setObjectName(QStringLiteral("gitWelcome"));
    auto *outer = new QVBoxLayout(page);
    outer->addStretch(1);
    auto *column = new QWidget(page);
    column->setMaximumWidth(520);
    auto *v = new QVBoxLayout(column);
    v->setSpacing(12);
    auto *mark = new QLabel(column);
    mark->setFixedSize(64, 64);
    mark->setStyleSheet(QStringLiteral("border-radius: 18px; background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #179287, stop:1 #2EA8E6);"));
    auto *markLayout = new QVBoxLayout(mark);
    markLayout->setContentsMargins(0, 0, 0, 0);
    markLayout->addWidget(Kit::iconLabel(QStringLiteral("account_tree"), Qt::white, 32, mark), 0, Qt::AlignCenter);
    v->addWidget(mark, 0, Qt::AlignHCenter);
    auto *title = Kit::label(QStringLiteral("Git Client"), c.onSurface, Kit::TextSize(22), QFont::Bold, column);
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    auto *tagline = Kit::label(tr_("gitc_welcome_tagline"), c.onSurfaceVariant, Kit::TextSize(13), QFont::Normal, column);
    tagline->setAlignment(Qt::AlignCenter);
    tagline->setWordWrap(true);
    v->addWidget(tagline);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *open = Kit::filledButton(GitPalette::kTeal, QStringLiteral("folder_open"), tr_("gitc_open_repository"), column);
    open->setObjectName(QStringLiteral("gitWelcomeOpen"));
    connect(open, &QPushButton::clicked, this, [this] { m_state->openRepo(); });
    buttons->addWidget(open);
    auto *clone = Kit::outlinedButton(GitPalette::kTeal, QStringLiteral("download"), QStringLiteral("Clone"), column);
    clone->setObjectName(QStringLiteral("gitWelcomeClone"));
    connect(clone, &QPushButton::clicked, this, [this] { m_actions->cloneRepo(); });
    buttons->addWidget(clone);
    buttons->addStretch(1);
    v->addLayout(buttons);
    if (!m_state->recent.isEmpty()) {
        v->addSpacing(12);
        v->addWidget(Kit::caption(tr_("gitc_recently_opened").toUpper(), c.onSurfaceVariant, Kit::TextSize(10), QFont::Bold, 0.8, column));
        for (const QString &path : m_state->recent.mid(0, 6)) {
            auto *card = new QPushButton(column);
            card->setObjectName(QStringLiteral("gitRecentCard"));
            card->setProperty("path", path);
            card->setFlat(true);
            card->setMinimumHeight(48);
            card->setCursor(Qt::PointingHandCursor);
            card->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 10px; background: %2; text-align: left; }"
                                               "QPushButton:hover { border-color: %3; }")
                                    .arg(AppTheme::css(c.outlineVariant), AppTheme::css(c.surfaceContainerLow), AppTheme::css(GitPalette::kTeal)));
            auto *h = new QHBoxLayout(card);
            h->setContentsMargins(12, 6, 6, 6);
            h->addWidget(Kit::iconLabel(QStringLiteral("folder"), GitPalette::kTeal, 18, card));
            auto *texts = new QVBoxLayout;
            texts->setSpacing(0);
            auto *name = new ElidedLabel(GitRules::lastSegment(path), card);
            name->setStyleSheet(QStringLiteral("color: %1; font-weight: bold; font-size: 13px;").arg(AppTheme::css(c.onSurface)));
            texts->addWidget(name);
            auto *full = new ElidedLabel(path, card);
            full->setElideMode(Qt::ElideMiddle);
            full->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(AppTheme::css(c.onSurfaceVariant)));
            texts->addWidget(full);
            h->addLayout(texts, 1);
            auto *remove = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, QString(), 16, card);
            remove->setObjectName(QStringLiteral("gitRecentRemove"));
            connect(remove, &QPushButton::clicked, this, [this, path] { m_actions->removeRecentOnly(path); });
            h->addWidget(remove);
            connect(card, &QPushButton::clicked, this, [this, path] { m_state->openPath(path); });
            v->addWidget(card);
        }
    }
    auto *centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addWidget(column, 10);
    centre->addStretch(1);
    outer->addLayout(centre);
    outer->addStretch(1);
    return page;
}

QWidget *GitClientScreen::buildWorkspace() {
    auto *ws = new QWidget(m_main);
    ws->setObjectName(QStringLiteral("gitWorkspace"));
    auto *h = new QHBoxLayout(ws);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    m_sidebar = new GitSidebar(*m_state, *m_history, ws);
    m_sidebar->setFixedWidth(GitRules::kSidebarWidth);
    h->addWidget(m_sidebar);
    m_sidebarDivider = vline(ws);
    h->addWidget(m_sidebarDivider);
    if (m_state->diffTitle) {
        m_diff = new GitDiffView(m_state.get(), m_view.get(), ws);
        connect(m_state.get(), &GitClientScreenState::changed, m_diff, &GitDiffView::refresh);
        h->addWidget(m_diff, 1);
    } else {
        m_historyView = new GitHistoryView(*m_state, *m_history, ws);
        h->addWidget(m_historyView, 1);
    }
    m_rightDivider = vline(ws);
    h->addWidget(m_rightDivider);
    m_right = buildRightPanel();
    m_right->setFixedWidth(GitRules::kRightWidth);
    h->addWidget(m_right);
    m_workspaceRow = h;
    return ws;
}

QWidget *GitClientScreen::buildRightPanel() {
    if (m_state->selectedCommit == kWipHash) {
        m_staging = new GitStagingPanel(*m_state, *m_actions, m_main, m_history.get());
        return m_staging;
    }
    if (m_state->selectedCommit) {
        m_detail = new GitCommitDetail(*m_state, *m_history, m_main);
        return m_detail;
    }
    auto *none = Kit::label(tr_("gitc_select_commit"), AppTheme::colors().onSurfaceVariant, Kit::TextSize(13), QFont::Normal, m_main);
    none->setAlignment(Qt::AlignCenter);
    return none;
}

// ---- dialogs ----

QFuture<std::optional<QString>> GitClientScreen::promptText(const QString &title, const QString &label, const QString &hint) {
    auto *d = new GitPromptDialog(this, title, label, hint);
    d->open();
    d->field()->setFocus();
    return d->result();
}

QFuture<std::optional<QString>> GitClientScreen::resolveConflict(const QString &path, const QString &text, GitWriteText write) {
    auto *d = new GitConflictResolverDialog(this, path, text, std::move(write));
    d->open();
    return d->result();
}

QFuture<std::optional<GitRules::CompareStart>> GitClientScreen::compareRefs(const QStringList &refs,
                                                                           const GitRules::CompareStart &start) {
    auto *d = new GitCompareDialog(this, refs, start);
    d->open();
    return d->result();
}

QFuture<std::optional<QString>> GitClientScreen::pickFolder(const QString &title) { return m_view->pickFolder(title); }

void GitClientScreen::plainSnack(const QString &text) { FloatingMessage::show(this, text); }

QFuture<std::optional<std::pair<QString, QString>>> GitClientScreen::promptCreds(const QString &hostLine) {
    auto *d = new GitCredsDialog(this, hostLine);
    d->open();
    d->userField()->setFocus();
    return d->result();
}

QFuture<std::optional<QString>> GitClientScreen::promptSecret(const QString &title, const QString &label) {
    auto *d = new GitSecretDialog(this, title, label);
    d->open();
    d->field()->setFocus();
    return d->result();
}

QFuture<void> GitClientScreen::manageRemotes(GitRemoteOps &ops, const QList<GitRemoteRules::Remote> &remotes) {
    auto *d = new GitRemotesDialog(this, ops, remotes);
    d->open();
    return QFuture<void>(d->result());
}

QFuture<std::optional<PushChoice>> GitClientScreen::pushBranch(const QString &branch, const QStringList &remotes,
                                                               const QStringList &remoteBranches) {
    auto *d = new GitPushBranchDialog(this, branch, remotes, remoteBranches);
    d->open();
    return d->result();
}

QFuture<std::optional<std::pair<QString, QString>>> GitClientScreen::pullBranch(const QString &branch,
                                                                                const QStringList &remoteBranches) {
    auto *d = new GitPullBranchDialog(this, branch, remoteBranches);
    d->open();
    d->filterField()->setFocus();
    return d->result();
}

QFuture<std::optional<QString>> GitClientScreen::editGitignore(const QString &text, GitWriteText write) {
    auto *d = new GitIgnoreDialog(this, text, std::move(write));
    d->open();
    return d->result();
}

QFuture<std::optional<QStringList>> GitClientScreen::pickUntracked(const QStringList &entries) {
    auto *d = new GitCleanDialog(this, entries);
    d->open();
    return d->result();
}

QFuture<std::optional<GitRemoteRules::ReflogEntry>> GitClientScreen::reflog(const QList<GitRemoteRules::ReflogEntry> &entries) {
    auto *d = new GitReflogDialog(this, entries);
    d->open();
    return d->result();
}

QFuture<std::optional<QList<RebaseItem>>> GitClientScreen::rebasePlan(const QList<RebaseItem> &items) {
    auto *d = new GitRebaseDialog(this, items);
    d->open();
    return d->result();
}

bool GitClientScreen::hasUnsavedChanges() const { return m_actions && m_actions->hasUnsavedMessage(); }

QString GitClientScreen::unsavedSummary() const {
    const QString repo = m_state->repoName.isEmpty() ? m_state->repoPath.value_or(QString()) : m_state->repoName;
    return tr_("unsaved_commit_message") + QStringLiteral(" (") + repo + QStringLiteral("): ") +
           m_actions->message().trimmed().section(QLatin1Char('\n'), 0, 0).left(60);
}

QFuture<bool> GitClientScreen::saveUnsavedChanges() { return async::ready(m_actions->keepDraft()); }

void GitClientScreen::discardUnsavedChanges() { m_actions->forgetMessageEdits(); }

QFuture<std::optional<QString>> GitClientScreen::commitMessage(const QString &title, const QString &message, GitWriteText write) {
    auto *d = new GitCommitMsgDialog(this, title, message, std::move(write));
    d->open();
    d->field()->setFocus();
    return d->result();
}

QFuture<std::optional<QString>> GitClientScreen::pullMode(const QString &title) {
    auto *d = new GitPullModeDialog(this, title);
    d->open();
    return d->result();
}

QFuture<std::optional<QString>> GitClientScreen::fileHistory(const QString &path, const QList<Commit> &entries) {
    auto *d = new GitFileHistoryDialog(this, path, entries);
    d->open();
    return d->result();
}

QFuture<void> GitClientScreen::blame(const BlameView &view) {
    auto *d = new GitBlameDialog(this, view);
    d->open();
    return d->result();
}

void GitClientScreen::copyText(const QString &text) { QApplication::clipboard()->setText(text); }

void GitClientScreen::openInlineEditor(const QString &path, const QString &text, const QString &language, bool dark,
                                       std::function<bool(const QString &)> save, std::shared_ptr<QPromise<void>> done) {
    auto *d = new GitInlineEditDialog(this, path, text, language, dark,
                                      [save](const QString &edited) { return async::ready(save(edited)); });
    connect(d, &ModalOverlay::closed, this, [done] { done->finish(); });
    d->open();
}

WF_TOOL_SCREEN(git_client, [](const ToolScreenContext &) -> QWidget * { return new GitClientScreen; });
