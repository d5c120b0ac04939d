#include "presentation/screens/git_client/git_sidebar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "domain/services/git/git_client_screen_state.h"
#include "domain/services/git/git_history_actions.h"
#include "presentation/screens/git_client/git_menu.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

namespace H = GitHistoryRules;

namespace {
const char *const kSidebarMenuProperty = "gitNavHasMenu";
} // namespace

GitSidebar::GitSidebar(GitClientScreenState &state, GitHistoryActions &history, QWidget *parent)
    : QWidget(parent), m_state(state), m_history(history) {
    setObjectName(QStringLiteral("gitSidebar"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#gitSidebar { background: %1; }").arg(AppTheme::css(AppTheme::colors().surfaceContainerLowest)));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_column = new QWidget(scroll);
    m_column->setObjectName(QStringLiteral("gitSidebarColumn"));
    m_column->setStyleSheet(QStringLiteral("#gitSidebarColumn { background: transparent; }"));
    m_layout = new QVBoxLayout(m_column);
    m_layout->setContentsMargins(6, 8, 6, 8);
    m_layout->setSpacing(0);
    scroll->setWidget(m_column);
    outer->addWidget(scroll);
    refresh();
}

void GitSidebar::refresh() {
    Shown now{m_state.localBranches, m_state.remoteBranches, m_state.tags, m_state.stashes, int(m_state.files.size()),
              m_state.selectedCommit == kWipHash, m_state.currentBranch, m_state.detached};
    if (m_shown == now) return;
    m_shown = now;
    rebuild();
}

void GitSidebar::rebuild() {
    Kit::clearLayout(m_layout, Kit::ClearMode::Now);
    const auto onBranch = H::checkedOutBranch(m_state.currentBranch, m_state.detached);
    const QString current = H::branchWord(m_state.currentBranch, m_state.detached);

    QList<QWidget *> rows;
    Tile changes{QStringLiteral("edit_note"), QStringLiteral("Changes"), [this] { m_history.selectWip(); }};
    if (!m_state.files.isEmpty()) changes.badge = QString::number(m_state.files.size());
    changes.selected = m_state.selectedCommit == kWipHash;
    rows << navTile(changes);
    m_layout->addWidget(section(QStringLiteral("WORKSPACE"), QStringLiteral("work_outline"), rows));

    rows.clear();
    for (const GitRef &b : m_state.localBranches) {
        Tile t{QStringLiteral("commit"), b.name, [this, n = b.name] { m_history.checkout(n); }};
        t.bold = b.current;
        if (b.current) t.color = GitPalette::kTeal;
        t.menu = [n = b.name, current, isHead = b.current] { return H::branchMenu(n, current, isHead); };
        t.onMenu = [this, n = b.name](const QString &v) { m_history.runBranchMenu(v, n); };
        rows << navTile(t);
    }
    m_layout->addWidget(section(QStringLiteral("LOCAL"), QStringLiteral("account_tree"), rows));

    rows.clear();
    for (const GitRef &r : m_state.remoteBranches) {
        Tile t{QStringLiteral("cloud"), r.name, [this, n = r.name] { m_history.checkout(n, true); }};
        t.menu = [onBranch] { return H::remoteMenu(onBranch); };
        t.onMenu = [this, n = r.name](const QString &v) { m_history.runRemoteMenu(v, n); };
        rows << navTile(t);
    }
    m_layout->addWidget(section(QStringLiteral("REMOTE"), QStringLiteral("cloud_queue"), rows));

    if (!m_state.tags.isEmpty()) {
        rows.clear();
        for (const GitRef &tag : m_state.tags)
            rows << navTile({QStringLiteral("sell"), tag.name, [this, n = tag.name] { m_history.checkoutTag(n); }});
        m_layout->addWidget(section(QStringLiteral("TAGS"), QStringLiteral("sell"), rows));
    }
    if (!m_state.stashes.isEmpty()) {
        rows.clear();
        for (int i = 0; i < int(m_state.stashes.size()); ++i) {
            Tile t{QStringLiteral("inventory_2"), m_state.stashes[i], [this, i] { m_history.stashApply(i); }};
            t.menu = [] { return H::stashMenu(); };
            t.onMenu = [this, i](const QString &v) { m_history.runStashMenu(v, i); };
            rows << navTile(t);
        }
        m_layout->addWidget(section(QStringLiteral("STASHES"), QStringLiteral("inventory_2"), rows));
    }
    m_layout->addStretch(1);
}

QWidget *GitSidebar::section(const QString &title, const QString &icon, const QList<QWidget *> &rows) {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget(m_column);
    box->setObjectName(QStringLiteral("gitSidebarSection"));
    box->setProperty("title", title);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 10);
    v->setSpacing(1);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(8, 4, 8, 4);
    head->setSpacing(6);
    head->addWidget(Kit::iconLabel(icon, c.onSurfaceVariant, 13, box));
    head->addWidget(Kit::caption(title, c.onSurfaceVariant, Kit::TextSize(10), QFont::Bold, 0.9, box), 1);
    v->addLayout(head);
    if (rows.isEmpty()) {
        auto *dash = Kit::label(QStringLiteral("—"), AppTheme::withOpacity(c.onSurfaceVariant, 0.6), Kit::TextSize(12), QFont::Normal, box);
        dash->setObjectName(QStringLiteral("gitSidebarEmpty"));
        dash->setContentsMargins(30, 2, 8, 2);
        v->addWidget(dash);
    }
    for (QWidget *row : rows) {
        row->setParent(box);
        v->addWidget(row);
    }
    return box;
}

QPushButton *GitSidebar::navTile(const Tile &tile) {
    const auto &c = AppTheme::colors();
    auto *row = new QPushButton(m_column);
    row->setObjectName(QStringLiteral("gitNavTile"));
    row->setProperty("label", tile.label);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(28);
    row->setStyleSheet(QStringLiteral("QPushButton#gitNavTile { border: none; border-radius: 6px; text-align: left; background: %1; }"
                                      "QPushButton#gitNavTile:hover { background: %2; }")
                           .arg(AppTheme::css(tile.selected ? AppTheme::withOpacity(GitPalette::kTeal, 0.12) : QColor(Qt::transparent)),
                                AppTheme::css(AppTheme::withOpacity(tile.selected ? GitPalette::kTeal : c.onSurface, tile.selected ? 0.18 : 0.05))));
    row->setProperty("selected", tile.selected);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(8, 2, 2, 2);
    h->setSpacing(7);
    const QColor iconColor = tile.color.isValid() ? tile.color : c.onSurfaceVariant;
    const QColor textColor = tile.color.isValid() ? tile.color : c.onSurface;
    h->addWidget(Kit::iconLabel(tile.icon, iconColor, 15, row));
    auto *label = new ElidedLabel(tile.label, row);
    label->setObjectName(QStringLiteral("gitNavLabel"));
    Kit::applyStyle(label, textColor, Kit::TextSize(12), tile.bold ? QFont::Bold : QFont::Medium);
    h->addWidget(label, 1);
    if (!tile.badge.isEmpty()) {
        auto *badge = Kit::badge(tile.badge, Qt::white, Kit::TextSize(10), QFont::Bold, Kit::BadgeLook{0, GitPalette::kTeal, {}, 8, 1, 6}, row);
        badge->setObjectName(QStringLiteral("gitNavBadge"));
        h->addWidget(badge);
    }
    if (tile.menu) {
        auto *more = GitMenu::rowMenuButton(QStringLiteral("more_vert"), QString(), row);
        more->setObjectName(QStringLiteral("gitNavMenu"));
        row->setProperty(kSidebarMenuProperty, true);
        const auto menu = tile.menu;
        const auto onMenu = tile.onMenu;
        connect(more, &QPushButton::clicked, this, [this, more, menu, onMenu] {
            GitMenu::popup(more, more->mapToGlobal(QPoint(0, more->height())), GitMenu::items(menu()), onMenu, 0,
                           QStringLiteral("gitSidebarMenu"));
        });
        h->addWidget(more);
    } else {
        h->addSpacing(4);
    }
    connect(row, &QPushButton::clicked, this, [tap = tile.tap] { tap(); });
    return row;
}

QStringList GitSidebar::sectionTitles() const {
    QStringList out;
    for (QWidget *w : m_column->findChildren<QWidget *>(QStringLiteral("gitSidebarSection"), Qt::FindDirectChildrenOnly))
        out << w->property("title").toString();
    return out;
}

QList<QPushButton *> GitSidebar::entries(const QString &title) const {
    for (QWidget *w : m_column->findChildren<QWidget *>(QStringLiteral("gitSidebarSection"), Qt::FindDirectChildrenOnly))
        if (w->property("title").toString() == title) return w->findChildren<QPushButton *>(QStringLiteral("gitNavTile"));
    return {};
}

void GitSidebar::openMenu(QPushButton *entry) {
    if (auto *more = entry ? entry->findChild<QPushButton *>(QStringLiteral("gitNavMenu")) : nullptr) more->click();
}
