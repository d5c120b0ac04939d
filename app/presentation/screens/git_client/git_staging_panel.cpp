#include "presentation/screens/git_client/git_staging_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/git/git_client_screen_state.h"
#include "domain/services/git/git_screen_actions.h"
#include "domain/services/git/git_screen_rules.h"
#include "presentation/screens/git_client/git_menu.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

namespace {

const QColor kAmber = QColor::fromRgba(0xFFF59E0B);

QPushButton *smallAction(const QString &text, const QColor &color, QWidget *parent) {
    auto *b = Kit::textButton(text, parent);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; font-size: 11px; padding: 2px 6px; border: none; }"
                                    "QPushButton:hover { background: %2; border-radius: 4px; }")
                         .arg(AppTheme::css(color), AppTheme::css(AppTheme::withOpacity(color, 0.12))));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QWidget *strip(QWidget *parent, int height) {
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("gitStrip"));
    w->setAttribute(Qt::WA_StyledBackground);
    w->setStyleSheet(QStringLiteral("#gitStrip { background: %1; border-bottom: 1px solid %2; }")
                         .arg(AppTheme::css(AppTheme::colors().surfaceContainerLow), AppTheme::css(AppTheme::colors().outlineVariant)));
    if (height > 0) w->setFixedHeight(height);
    return w;
}

} // namespace

namespace GitPanelParts {

QWidget *panelHeader(const QString &icon, const QString &title, const QString &subtitle, QWidget *trailing, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *bar = strip(parent, 38);
    bar->setObjectName(QStringLiteral("gitStrip"));
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(12, 0, 8, 0);
    h->setSpacing(8);
    h->addWidget(Kit::iconLabel(icon, GitPalette::kTeal, 16, bar));
    h->addWidget(Kit::label(title, c.onSurface, Kit::TextSize(13), QFont::Bold, bar));
    auto *sub = Kit::label(subtitle, c.onSurfaceVariant, AppTheme::monospaceFont(8.5), bar);
    sub->setObjectName(QStringLiteral("gitPanelSubtitle"));
    h->addWidget(sub);
    h->addStretch(1);
    if (trailing) {
        trailing->setParent(bar);
        h->addWidget(trailing);
    }
    return bar;
}

QWidget *fileGroupHeader(const QString &label, int count, const std::optional<std::pair<QString, std::function<void()>>> &action,
                         QWidget *parent) {
    auto *bar = strip(parent, 28);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(12, 0, 6, 0);
    auto *text = Kit::caption(label + QStringLiteral(" (") + QString::number(count) + u')', AppTheme::colors().onSurfaceVariant,
                              Kit::TextSize(10), QFont::Bold, 0.8, bar);
    text->setObjectName(QStringLiteral("gitGroupLabel"));
    h->addWidget(text);
    h->addStretch(1);
    if (action) {
        auto *b = smallAction(action->first, GitPalette::kTeal, bar);
        b->setObjectName(QStringLiteral("gitGroupAction"));
        QObject::connect(b, &QPushButton::clicked, bar, action->second);
        h->addWidget(b);
    }
    return bar;
}

} // namespace GitPanelParts

GitStagingPanel::GitStagingPanel(GitClientScreenState &state, GitScreenActions &actions, QWidget *parent,
                                 GitHistoryActions *history)
    : QWidget(parent), m_state(state), m_actions(actions), m_history(history), m_column(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("gitStagingPanel"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listHost = new QWidget(scroll);
    m_list = new QVBoxLayout(m_listHost);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    scroll->setWidget(m_listHost);
    m_column->addWidget(scroll, 1);
    m_column->addWidget(buildCommitBox());
    refresh();
}

void GitStagingPanel::refresh() {
    if (m_header) {
        m_column->removeWidget(m_header);
        delete m_header;
    }
    m_header = GitPanelParts::panelHeader(QStringLiteral("edit_note"), QStringLiteral("Changes"),
                                          trCount_(m_state.files.size(), "count_files"), nullptr, this);
    m_column->insertWidget(0, m_header);
    Kit::clearLayout(m_list, Kit::ClearMode::Now);
    if (m_state.hasConflicts()) m_list->addWidget(conflictGroup(m_listHost));
    const QList<FileStatus> unstaged = GitRules::unstagedFiles(m_state.files);
    const QList<FileStatus> staged = GitRules::stagedFiles(m_state.files);
    std::optional<std::pair<QString, std::function<void()>>> stageAll, unstageAll;
    if (!unstaged.isEmpty()) stageAll = std::pair<QString, std::function<void()>>{QStringLiteral("Stage All"), [this] { m_actions.stageAll(); }};
    if (!staged.isEmpty())
        unstageAll = std::pair<QString, std::function<void()>>{QStringLiteral("Unstage All"), [this] { m_actions.unstageAll(); }};
    auto *unstagedHeader = GitPanelParts::fileGroupHeader(QStringLiteral("UNSTAGED"), int(unstaged.size()), stageAll, m_listHost);
    unstagedHeader->setProperty("group", QStringLiteral("unstaged"));
    m_list->addWidget(unstagedHeader);
    for (const FileStatus &f : unstaged) m_list->addWidget(fileRow(f, false, m_listHost));
    auto *stagedHeader = GitPanelParts::fileGroupHeader(QStringLiteral("STAGED"), int(staged.size()), unstageAll, m_listHost);
    stagedHeader->setProperty("group", QStringLiteral("staged"));
    m_list->addWidget(stagedHeader);
    for (const FileStatus &f : staged) m_list->addWidget(fileRow(f, true, m_listHost));
    m_list->addStretch(1);
    refreshCommitBox();
}

QWidget *GitStagingPanel::fileRow(const FileStatus &entry, bool stagedList, QWidget *parent) {
    const auto &c = AppTheme::colors();
    const QString letter = stagedList ? entry.x : (entry.untracked() ? QStringLiteral("?") : entry.y);
    const GitRules::Badge badge = GitRules::statusColor(letter);
    auto *row = new QPushButton(parent);
    row->setObjectName(stagedList ? QStringLiteral("gitStagedRow") : QStringLiteral("gitUnstagedRow"));
    row->setProperty("path", entry.path);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(30);
    row->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; } QPushButton:hover { background: %1; }")
                           .arg(AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.05))));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(12, 3, 6, 3);
    h->setSpacing(8);
    auto *b = new QLabel(badge.letter, row);
    b->setObjectName(QStringLiteral("gitStatusBadge"));
    b->setAlignment(Qt::AlignCenter);
    b->setFixedSize(16, 16);
    b->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 3px; font-size: 10px; font-weight: bold;")
                         .arg(AppTheme::css(AppTheme::withOpacity(badge.color, 0.18)), AppTheme::css(badge.color)));
    h->addWidget(b);
    auto *path = new ElidedLabel(entry.path, row);
    path->setElideMode(Qt::ElideMiddle);
    path->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(AppTheme::css(c.onSurface)));
    h->addWidget(path, 1);
    if (m_history) h->addWidget(GitMenu::fileHistMenu(entry.path, *m_history, row));
    if (stagedList) {
        auto *unstage = smallAction(QStringLiteral("Unstage"), c.onSurfaceVariant, row);
        unstage->setObjectName(QStringLiteral("gitUnstage"));
        connect(unstage, &QPushButton::clicked, this, [this, p = entry.path] { m_actions.unstage(p); });
        h->addWidget(unstage);
    } else {
        auto *discard = smallAction(QStringLiteral("Discard"), c.onSurfaceVariant, row);
        discard->setObjectName(QStringLiteral("gitDiscard"));
        connect(discard, &QPushButton::clicked, this, [this, entry] { m_actions.discard(entry); });
        h->addWidget(discard);
        auto *stage = smallAction(QStringLiteral("Stage"), GitPalette::kTeal, row);
        stage->setObjectName(QStringLiteral("gitStage"));
        connect(stage, &QPushButton::clicked, this, [this, p = entry.path] { m_actions.stage(p); });
        h->addWidget(stage);
    }
    connect(row, &QPushButton::clicked, this, [this, entry, stagedList] {
        m_state.showFileDiff(entry.path, std::nullopt, stagedList, entry.untracked());
    });
    return row;
}

QWidget *GitStagingPanel::conflictGroup(QWidget *parent) {
    const auto &c = AppTheme::colors();
    const QList<FileStatus> conflicts = m_state.conflicts();
    auto *group = new QWidget(parent);
    group->setObjectName(QStringLiteral("gitConflictGroup"));
    auto *v = new QVBoxLayout(group);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *head = new QWidget(group);
    head->setObjectName(QStringLiteral("gitConflictHeader"));
    head->setAttribute(Qt::WA_StyledBackground);
    head->setFixedHeight(30);
    head->setStyleSheet(QStringLiteral("#gitConflictHeader { background: %1; }").arg(AppTheme::css(AppTheme::withOpacity(GitPalette::kRed, 0.10))));
    auto *hh = new QHBoxLayout(head);
    hh->setContentsMargins(12, 0, 6, 0);
    hh->addWidget(Kit::iconLabel(QStringLiteral("warning"), GitPalette::kRed, 14, head));
    auto *title = Kit::caption(QStringLiteral("CONFLICTS (") + QString::number(conflicts.size()) + u')', GitPalette::kRed,
                               Kit::TextSize(10), QFont::Bold, 0.8, head);
    title->setObjectName(QStringLiteral("gitConflictTitle"));
    hh->addWidget(title);
    hh->addStretch(1);
    auto *abort = smallAction(QStringLiteral("Abort"), GitPalette::kRed, head);
    abort->setObjectName(QStringLiteral("gitConflictAbort"));
    connect(abort, &QPushButton::clicked, this, [this] { m_actions.abortOp(); });
    hh->addWidget(abort);
    v->addWidget(head);
    for (const FileStatus &f : conflicts) {
        auto *block = new QWidget(group);
        block->setObjectName(QStringLiteral("gitConflictFile"));
        block->setProperty("path", f.path);
        auto *bv = new QVBoxLayout(block);
        bv->setContentsMargins(12, 8, 8, 8);
        bv->setSpacing(6);
        auto *line = new QHBoxLayout;
        line->addWidget(Kit::iconLabel(QStringLiteral("error"), GitPalette::kRed, 14, block));
        auto *path = new ElidedLabel(f.path, block);
        path->setElideMode(Qt::ElideMiddle);
        path->setStyleSheet(QStringLiteral("color: %1; font-weight: bold; font-size: 12px;").arg(AppTheme::css(c.onSurface)));
        line->addWidget(path, 1);
        auto *eye = Kit::iconButton(QStringLiteral("visibility"), c.onSurfaceVariant, tr_("gitc_view_marker"), 16, block);
        connect(eye, &QPushButton::clicked, this, [this, p = f.path] { m_state.showFileDiff(p); });
        line->addWidget(eye);
        bv->addLayout(line);
        auto *buttons = new QWidget(block);
        auto *flow = new FlowLayout(buttons, 6);
        const auto add = [&](const QString &label, const QString &name, std::function<void()> run, bool primary) {
            QPushButton *b = primary ? Kit::filledButton(GitPalette::kTeal, QStringLiteral("merge_type"), label, buttons)
                                     : Kit::pill(c.onSurfaceVariant, QString(), label, 0.08, 0.30, buttons);
            b->setObjectName(name);
            connect(b, &QPushButton::clicked, this, run);
            flow->addWidget(b);
        };
        const QString p = f.path;
        add(QStringLiteral("Resolve…"), QStringLiteral("gitResolve"), [this, p] { m_actions.resolveConflict(p); }, true);
        add(QStringLiteral("Use ours"), QStringLiteral("gitUseOurs"), [this, p] { m_actions.useOurs(p); }, false);
        add(QStringLiteral("Use theirs"), QStringLiteral("gitUseTheirs"), [this, p] { m_actions.useTheirs(p); }, false);
        add(QStringLiteral("Mark resolved"), QStringLiteral("gitMarkResolved"), [this, p] { m_actions.markResolved(p); }, false);
        bv->addWidget(buttons);
        v->addWidget(block);
    }
    return group;
}

QWidget *GitStagingPanel::buildCommitBox() {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("gitCommitBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#gitCommitBox { border-top: 1px solid %1; }").arg(AppTheme::css(c.outlineVariant)));
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(12, 8, 12, 12);
    v->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->addStretch(1);
    m_aiSpinner = new BusySpinner(12, GitPalette::kTeal, box);
    m_aiSpinner->hide();
    top->addWidget(m_aiSpinner);
    m_ai = smallAction(QStringLiteral("AI"), GitPalette::kTeal, box);
    m_ai->setObjectName(QStringLiteral("gitAiMessage"));
    Kit::setButtonIcon(m_ai, QStringLiteral("auto_awesome"), GitPalette::kTeal, 14);
    connect(m_ai, &QPushButton::clicked, this, [this] { m_actions.aiCommitMessage(); });
    top->addWidget(m_ai);
    v->addLayout(top);
    m_message = new QPlainTextEdit(box);
    m_message->setObjectName(QStringLiteral("gitCommitMessage"));
    m_message->setPlaceholderText(tr_("gitc_commit_msg_hint"));
    m_message->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 8px; background: %2; color: %3; "
                                            "padding: 4px; font-size: 12px; }")
                                 .arg(AppTheme::css(c.outlineVariant), AppTheme::css(c.surface), AppTheme::css(c.onSurface)));
    const int line = QFontMetrics(m_message->font()).lineSpacing();
    m_message->setMinimumHeight(2 * line + 18);
    m_message->setMaximumHeight(4 * line + 18);
    // A panel made again (a repository opened, the width changed) shows the message held.
    m_message->setPlainText(m_actions.message());
    connect(m_message, &QPlainTextEdit::textChanged, this, [this] {
        if (m_syncing) return;
        m_syncing = true;
        m_actions.setMessage(m_message->toPlainText());
        m_syncing = false;
    });
    connect(&m_actions, &GitScreenActions::changed, this, [this] {
        if (m_syncing || m_message->toPlainText() == m_actions.message()) return;
        m_syncing = true;
        m_message->setPlainText(m_actions.message());
        m_syncing = false;
    });
    v->addWidget(m_message);
    m_amend = new QPushButton(box);
    m_amend->setObjectName(QStringLiteral("gitAmendToggle"));
    m_amend->setFlat(true);
    m_amend->setCursor(Qt::PointingHandCursor);
    connect(m_amend, &QPushButton::clicked, this, [this] { m_actions.toggleAmend(); });
    v->addWidget(m_amend, 0, Qt::AlignLeft);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    m_commit = Kit::filledButton(GitPalette::kTeal, QStringLiteral("check"), QStringLiteral("Commit"), box);
    m_commit->setObjectName(QStringLiteral("gitCommit"));
    connect(m_commit, &QPushButton::clicked, this, [this] { m_actions.commit(); });
    buttons->addWidget(m_commit, 1);
    m_push = Kit::iconButton(QStringLiteral("upload"), GitPalette::kTeal, QStringLiteral("Commit & Push"), 18, box);
    m_push->setObjectName(QStringLiteral("gitCommitPush"));
    connect(m_push, &QPushButton::clicked, this, [this] { m_actions.commit(true); });
    buttons->addWidget(m_push);
    v->addLayout(buttons);
    return box;
}

void GitStagingPanel::refreshCommitBox() {
    const auto &c = AppTheme::colors();
    const bool busy = m_state.aiBusy;
    m_ai->setEnabled(!busy);
    m_ai->setText(busy ? QStringLiteral("Menulis…") : QStringLiteral("AI"));
    Kit::setButtonIcon(m_ai, busy ? QString() : QStringLiteral("auto_awesome"), GitPalette::kTeal, 14);
    m_aiSpinner->setVisible(busy);
    const bool amend = m_state.amend;
    Kit::setButtonIcon(m_amend, amend ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"),
                       amend ? GitPalette::kTeal : c.onSurfaceVariant, 16);
    m_amend->setText(u' ' + tr_("gitc_amend_last_commit"));
    m_amend->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; font-size: 12px; font-weight: %2; text-align: left; }")
                               .arg(AppTheme::css(amend ? GitPalette::kTeal : c.onSurfaceVariant),
                                    amend ? QStringLiteral("bold") : QStringLiteral("normal")));
    const int staged = int(GitRules::stagedFiles(m_state.files).size());
    m_commit->setEnabled(m_actions.canCommit());
    m_commit->setText(amend ? QStringLiteral("Amend")
                            : staged > 0 ? QStringLiteral("Commit (") + QString::number(staged) + u')' : QStringLiteral("Commit"));
    const QColor fill = amend ? kAmber : GitPalette::kTeal;
    m_commit->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px; padding: 7px 12px; "
                                           "font-weight: bold; } QPushButton:disabled { background: %3; color: %4; }")
                                .arg(AppTheme::css(fill), amend ? QStringLiteral("black") : QStringLiteral("white"),
                                     AppTheme::css(AppTheme::withOpacity(fill, 0.35)), AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.5))));
    Kit::setButtonIcon(m_commit, amend ? QStringLiteral("edit") : QStringLiteral("check"), amend ? Qt::black : Qt::white, 16);
    m_push->setToolTip(amend ? QStringLiteral("Amend & Push") : QStringLiteral("Commit & Push"));
    m_push->setEnabled(m_actions.canCommit() && !m_state.busy);
}
