#include "presentation/screens/git_client/git_top_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <memory>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/git/git_client_screen_state.h"
#include "domain/services/git/git_remote_ops.h"
#include "domain/services/git/git_screen_actions.h"
#include "presentation/screens/git_client/git_client_dialogs.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

namespace {

const QColor kTopAccent = GitPalette::kTeal;

QString branchName(const GitClientScreenState &s) { return s.currentBranch.value_or(QString()); }

} // namespace

GitTopBar::GitTopBar(GitClientScreenState &state, GitRemoteOps &remote, GitScreenActions &actions, QWidget *parent)
    : QWidget(parent), m_state(state), m_remote(remote), m_actions(actions) {
    setObjectName(QStringLiteral("gitTopBar"));
    setFixedHeight(52);
    setAttribute(Qt::WA_StyledBackground);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(14, 0, 10, 0);
    m_row->setSpacing(6);
    refresh();
}

QList<GitTopBar::Entry> GitTopBar::pushMenu() const {
    const QString branch = branchName(m_state);
    return {{QStringLiteral("push"), QStringLiteral("arrow_upward"), QStringLiteral("Push"),
             branch.isEmpty() ? QString() : branch + QStringLiteral(" → upstream")},
            {QStringLiteral("force"), QStringLiteral("warning"), QStringLiteral("Force push (with lease)"), {}},
            {},
            {QStringLiteral("pick"), QStringLiteral("account_tree"), tr_("gitc_push_branch_title") + QStringLiteral("…"), {}},
            {QStringLiteral("tags"), QStringLiteral("local_offer"), QStringLiteral("Push tags"), {}}};
}

QList<GitTopBar::Entry> GitTopBar::pullMenu() const {
    const QString branch = branchName(m_state);
    const int count = int(m_remote.remoteBranchNames().size());
    return {{QStringLiteral("ff"), QStringLiteral("fast_forward"), QStringLiteral("Pull (fast-forward)"),
             branch.isEmpty() ? QString() : branch + QStringLiteral(" ← upstream")},
            {QStringLiteral("merge"), QStringLiteral("merge_type"), QStringLiteral("Pull (merge)"), {}},
            {QStringLiteral("rebase"), QStringLiteral("linear_scale"), QStringLiteral("Pull (rebase)"), {}},
            {},
            {QStringLiteral("pick"), QStringLiteral("search"), tr_("gitc_pull_into") + u' ' + branch + QStringLiteral("…"),
             count == 0 ? QString() : trCount_(count, "gitc_branches_searchable")}};
}

QList<GitTopBar::Entry> GitTopBar::moreMenu() {
    return {{QStringLiteral("rebase_i"), QStringLiteral("low_priority"), QStringLiteral("Interactive Rebase"), {}},
            {QStringLiteral("remotes"), QStringLiteral("cloud"), QStringLiteral("Manage Remotes"), {}},
            {QStringLiteral("push_tags"), QStringLiteral("local_offer"), QStringLiteral("Push Tags"), {}},
            {},
            {QStringLiteral("undo"), QStringLiteral("undo"), tr_("gitc_undo_last_menu"), {}},
            {QStringLiteral("reflog"), QStringLiteral("history"), QStringLiteral("Reflog"), {}},
            {},
            {QStringLiteral("clean"), QStringLiteral("cleaning_services"), QStringLiteral("Clean untracked"), {}},
            {QStringLiteral("gitignore"), QStringLiteral("rule_folder"), QStringLiteral("Edit .gitignore"), {}}};
}

// Each handler starts its action and does not wait for it.
void GitTopBar::onPush(const QString &id) {
    if (id == QLatin1String("push")) m_remote.push();
    else if (id == QLatin1String("force")) m_remote.pushForce();
    else if (id == QLatin1String("pick")) m_remote.pushToBranch();
    else if (id == QLatin1String("tags")) m_remote.pushTags();
}

void GitTopBar::onPull(const QString &id) {
    if (id == QLatin1String("pick")) m_remote.pullFromBranch();
    else if (!id.isEmpty()) m_remote.pullUpstream(id);
}

void GitTopBar::onMore(const QString &id) {
    if (id == QLatin1String("rebase_i")) m_remote.interactiveRebase();
    else if (id == QLatin1String("remotes")) m_remote.manageRemotes();
    else if (id == QLatin1String("push_tags")) m_remote.pushTags();
    else if (id == QLatin1String("undo")) m_remote.undoLast();
    else if (id == QLatin1String("reflog")) m_remote.showReflog();
    else if (id == QLatin1String("clean")) m_remote.cleanUntracked();
    else if (id == QLatin1String("gitignore")) m_remote.editGitignore();
}

// ---- pieces ----

QPushButton *GitTopBar::topBtn(const QString &icon, const QString &tooltip, std::function<void()> action, const QString &badge,
                               const QString &name) {
    const auto &c = AppTheme::colors();
    auto *b = Kit::iconButton(icon, c.onSurfaceVariant, tooltip, 19, this);
    b->setObjectName(name.isEmpty() ? QStringLiteral("gitTopBtn") : name);
    b->setFixedSize(32, 32);
    b->setEnabled(!m_state.busy);
    if (action) connect(b, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    if (!badge.isEmpty()) {
        auto *pill = Kit::badge(badge, kTopAccent, Kit::TextSize(9), QFont::Bold, {}, b);
        pill->setObjectName(QStringLiteral("gitTopBadge"));
        pill->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 6px; padding: 0 4px;").arg(AppTheme::css(kTopAccent)));
        pill->adjustSize();
        // Over the icon's upper right corner, partly outside it.
        pill->move(b->width() - pill->width() + 2, -1);
        pill->raise();
    }
    return b;
}

QWidget *GitTopBar::menuRow(const QString &icon, const QString &label, const QString &sub, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(12, 6, 16, 6);
    h->setSpacing(10);
    h->addWidget(Kit::iconLabel(icon, c.onSurfaceVariant, 17, row));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(Kit::label(label, c.onSurface, Kit::TextSize(13), QFont::Normal, row));
    if (!sub.isEmpty()) texts->addWidget(Kit::label(sub, c.onSurfaceVariant, Kit::TextSize(10), QFont::Normal, row));
    h->addLayout(texts, 1);
    return row;
}

void GitTopBar::popup(QWidget *anchor, const QList<Entry> &entries, std::function<void(const QString &)> handler, int minWidth) {
    const auto &c = AppTheme::colors();
    auto *menu = new QMenu(anchor);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("gitTopMenu"));
    if (minWidth > 0) menu->setMinimumWidth(minWidth);
    menu->setStyleSheet(QStringLiteral("QMenu { background: %1; border: 1px solid %2; border-radius: 8px; padding: 4px 0; }"
                                       "QMenu::separator { height: 1px; background: %2; margin: 4px 8px; }")
                            .arg(AppTheme::css(c.surfaceContainerHigh), AppTheme::css(c.outlineVariant)));
    for (const Entry &e : entries) {
        if (e.id.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        auto *action = new QWidgetAction(menu);
        action->setText(e.label);
        action->setData(e.id);
        if (minWidth == 0) {
            // The more menu's rows are the client's icon-and-label rows.
            auto *holder = new QWidget(menu);
            auto *h = new QHBoxLayout(holder);
            h->setContentsMargins(12, 6, 16, 6);
            h->addWidget(new GitMenuRow(e.icon, e.label, holder));
            action->setDefaultWidget(holder);
        } else {
            action->setDefaultWidget(menuRow(e.icon, e.label, e.sub, menu));
        }
        menu->addAction(action);
    }
    // The choice runs after the menu closed, so a dialog it opens is not under the popup.
    auto chosen = std::make_shared<QString>();
    connect(menu, &QMenu::triggered, menu, [chosen](QAction *a) { *chosen = a->data().toString(); });
    QPointer<GitTopBar> self(this);
    connect(menu, &QMenu::aboutToHide, menu, [chosen, handler, self] {
        QTimer::singleShot(0, [chosen, handler, self] {
            if (self && !chosen->isEmpty()) handler(*chosen);
        });
    });
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

QWidget *GitTopBar::splitBtn(const QString &badge, const QString &icon, std::function<QList<Entry>()> menu,
                             std::function<void(const QString &)> handler, std::function<void()> main, const QString &label,
                             const QString &name) {
    const auto &c = AppTheme::colors();
    auto *group = new QWidget(this);
    group->setObjectName(name);
    group->setFixedHeight(36);
    group->setAttribute(Qt::WA_StyledBackground);
    group->setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: 8px; }").arg(name, AppTheme::css(c.outlineVariant)));
    auto *h = new QHBoxLayout(group);
    h->setContentsMargins(1, 1, 1, 1);
    h->setSpacing(0);
    h->addWidget(topBtn(icon, label, std::move(main), badge, name + QStringLiteral("Main")));
    auto *line = Kit::divider(group, c.outlineVariant, Qt::Vertical);
    line->setFixedHeight(20);
    h->addWidget(line, 0, Qt::AlignVCenter);
    auto *arrow = Kit::iconButton(QStringLiteral("arrow_drop_down"), c.onSurfaceVariant, label + QStringLiteral("…"), 18, group);
    arrow->setObjectName(name + QStringLiteral("Menu"));
    arrow->setFixedSize(22, 32);
    arrow->setEnabled(!m_state.busy);
    connect(arrow, &QPushButton::clicked, this, [this, arrow, menu, handler] { popup(arrow, menu(), handler, 240); });
    h->addWidget(arrow);
    return group;
}

QWidget *GitTopBar::moreButton() {
    const auto &c = AppTheme::colors();
    auto *b = Kit::iconButton(QStringLiteral("more_vert"), c.onSurfaceVariant, tr_("gitc_more"), 19, this);
    b->setObjectName(QStringLiteral("gitMoreMenu"));
    b->setFixedSize(32, 32);
    b->setEnabled(!m_state.busy);
    connect(b, &QPushButton::clicked, this, [this, b] { popup(b, moreMenu(), [this](const QString &id) { onMore(id); }, 0); });
    return b;
}

QWidget *GitTopBar::branchPill() {
    const auto &c = AppTheme::colors();
    auto *pill = new QWidget(this);
    pill->setObjectName(QStringLiteral("gitBranchPill"));
    pill->setFixedHeight(24);
    pill->setAttribute(Qt::WA_StyledBackground);
    pill->setStyleSheet(QStringLiteral("#gitBranchPill { background: %1; border: 1px solid %2; border-radius: 6px; }")
                            .arg(AppTheme::css(AppTheme::withOpacity(kTopAccent, 0.12)), AppTheme::css(AppTheme::withOpacity(kTopAccent, 0.40))));
    auto *h = new QHBoxLayout(pill);
    h->setContentsMargins(7, 2, 7, 2);
    h->setSpacing(4);
    h->addWidget(Kit::iconLabel(QStringLiteral("commit"), kTopAccent, 12, pill));
    auto *name = Kit::label(branchName(m_state), kTopAccent, Kit::TextSize(11), QFont::Bold, pill);
    name->setObjectName(QStringLiteral("gitBranchPillName"));
    h->addWidget(name);
    const auto count = [&](const QString &icon, int n, const QString &objectName) {
        if (n <= 0) return;
        auto *arrow = Kit::iconLabel(icon, c.onSurfaceVariant, 10, pill);
        arrow->setObjectName(objectName);
        h->addWidget(arrow);
        h->addWidget(Kit::label(QString::number(n), c.onSurfaceVariant, Kit::TextSize(10), QFont::Normal, pill));
    };
    count(QStringLiteral("arrow_upward"), m_state.toPush, QStringLiteral("gitPillAhead"));
    count(QStringLiteral("arrow_downward"), m_state.toPull, QStringLiteral("gitPillBehind"));
    return pill;
}

void GitTopBar::toolbarButtons(QHBoxLayout *into) {
    const auto &c = AppTheme::colors();
    into->addWidget(topBtn(QStringLiteral("cloud_download"), QStringLiteral("Fetch"), [this] { m_remote.fetch(); }, {},
                           QStringLiteral("gitFetch")));
    into->addWidget(splitBtn(m_state.toPull >= 1 ? QString::number(m_state.toPull) : QString(), QStringLiteral("arrow_downward"),
                             [this] { return pullMenu(); }, [this](const QString &id) { onPull(id); }, [this] { m_remote.pull(); },
                             QStringLiteral("Pull"), QStringLiteral("gitPull")));
    into->addWidget(splitBtn(m_state.toPush >= 1 ? QString::number(m_state.toPush) : QString(), QStringLiteral("arrow_upward"),
                             [this] { return pushMenu(); }, [this](const QString &id) { onPush(id); }, [this] { m_remote.push(); },
                             QStringLiteral("Push"), QStringLiteral("gitPush")));
    auto *line = Kit::divider(this, c.outlineVariant, Qt::Vertical);
    line->setFixedHeight(22);
    into->addWidget(line, 0, Qt::AlignVCenter);
    into->addWidget(topBtn(QStringLiteral("fork_right"), tr_("gitc_new_branch_tip"), [this] { m_remote.newBranch(); }, {},
                           QStringLiteral("gitNewBranch")));
    into->addWidget(topBtn(QStringLiteral("inventory_2"), QStringLiteral("Stash"), [this] { m_remote.stashSave(); }, {},
                           QStringLiteral("gitStash")));
    into->addWidget(topBtn(QStringLiteral("compare_arrows"), QStringLiteral("Compare branch"), [this] { m_actions.compareDialog(); }, {},
                           QStringLiteral("gitCompare")));
    into->addWidget(topBtn(QStringLiteral("refresh"), QStringLiteral("Refresh"), [this] { m_state.reload(); }, {},
                           QStringLiteral("gitRefresh")));
    into->addWidget(moreButton());
}

void GitTopBar::refresh() {
    const auto &c = AppTheme::colors();
    setStyleSheet(QStringLiteral("#gitTopBar { background: %1; border-bottom: 1px solid %2; }")
                      .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
    Kit::clearLayout(m_row, Kit::ClearMode::Now);
    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("gitLogo"));
    logo->setFixedSize(30, 30);
    logo->setStyleSheet(QStringLiteral("border-radius: 8px; background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #179287, stop:1 #2EA8E6);"));
    auto *logoLayout = new QVBoxLayout(logo);
    logoLayout->setContentsMargins(0, 0, 0, 0);
    logoLayout->addWidget(Kit::iconLabel(QStringLiteral("account_tree"), Qt::white, 17, logo), 0, Qt::AlignCenter);
    m_row->addWidget(logo);
    m_row->addSpacing(4);
    auto *title = Kit::label(QStringLiteral("Git Client"), c.onSurface, Kit::TextSize(15), QFont::Bold, this);
    title->setObjectName(QStringLiteral("gitTitle"));
    m_row->addWidget(title);
    const bool open = m_state.repoPath.has_value();
    if (open) {
        m_row->addWidget(Kit::iconLabel(QStringLiteral("chevron_right"), c.onSurfaceVariant, 18, this));
        auto *name = new ElidedLabel(m_state.repoName, this);
        name->setObjectName(QStringLiteral("gitRepoName"));
        name->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: 600;").arg(AppTheme::css(c.onSurface)));
        name->setMinimumWidth(40);
        m_row->addWidget(name, 0);
        if (m_state.currentBranch) m_row->addWidget(branchPill());
    }
    m_row->addStretch(1);
    if (open) toolbarButtons(m_row);
    // One toggle per side panel; each says what pressing it does to the panel as shown now.
    const bool shown = m_state.railShown;
    m_row->addWidget(topBtn(shown ? QStringLiteral("view_sidebar") : QStringLiteral("vertical_split"),
                            shown ? tr_("gitc_hide_projects") : tr_("gitc_show_projects"),
                            [this] { m_state.togglePanel(GitPanel::rail); }, {}, QStringLiteral("gitProjectsToggle")));
    if (open) {
        m_row->addWidget(topBtn(QStringLiteral("account_tree"), m_state.sidebarShown ? tr_("gitc_hide_sidebar") : tr_("gitc_show_sidebar"),
                                [this] { m_state.togglePanel(GitPanel::sidebar); }, {}, QStringLiteral("gitSidebarToggle")));
        m_row->addWidget(topBtn(QStringLiteral("view_column"), m_state.detailsShown ? tr_("gitc_hide_details") : tr_("gitc_show_details"),
                                [this] { m_state.togglePanel(GitPanel::right); }, {}, QStringLiteral("gitDetailsToggle")));
    }
    m_row->addWidget(topBtn(QStringLiteral("folder_open"), tr_("gitc_open_repo"), [this] { m_state.openRepo(); }, {},
                            QStringLiteral("gitOpenRepo")));
}
