#include "presentation/screens/git_client/git_commit_detail.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/git/git_client_screen_state.h"
#include "domain/services/git/git_history_actions.h"
#include "domain/services/git/git_history_rules.h"
#include "presentation/screens/git_client/git_menu.h"
#include "presentation/screens/git_client/git_staging_panel.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

namespace {

const QColor kDetailAddGreen = QColor::fromRgba(0xFF34C759);
const QColor kDetailDelRed = QColor::fromRgba(0xFFFF375F);

QLabel *selectable(QLabel *label) {
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setCursor(Qt::IBeamCursor);
    return label;
}

} // namespace


GitCommitDetail::GitCommitDetail(GitClientScreenState &state, GitHistoryActions &history, QWidget *parent)
    : QWidget(parent), m_state(state), m_history(history), m_column(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("gitCommitDetail"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#gitCommitDetail { background: %1; }").arg(AppTheme::css(AppTheme::colors().surfaceContainerLowest)));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    refresh();
}

void GitCommitDetail::refresh() {
    const Commit *c = m_history.shownCommit();
    const std::optional<Commit> shown = c ? std::optional<Commit>(*c) : std::nullopt;
    if (m_built && shown == m_shown && m_state.commitFiles == m_files) return;
    m_built = true;
    m_shown = shown;
    m_files = m_state.commitFiles;
    rebuild(c);
}

void GitCommitDetail::rebuild(const Commit *commit) {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_column, Kit::ClearMode::Now);
    m_menu = nullptr;
    if (!commit) {
        auto *none = Kit::label(tr_("gitc_select_commit"), c.onSurfaceVariant, Kit::TextSize(13), QFont::Normal, this);
        none->setAlignment(Qt::AlignCenter);
        m_column->addWidget(none, 1);
        return;
    }
    m_menu = Kit::iconButton(QStringLiteral("more_vert"), c.onSurfaceVariant, QString(), 18, this);
    m_menu->setObjectName(QStringLiteral("gitCommitDetailMenu"));
    connect(m_menu, &QPushButton::clicked, this, &GitCommitDetail::showDetailMenu);
    m_column->addWidget(GitPanelParts::panelHeader(QStringLiteral("commit"), QStringLiteral("Commit"),
                                                   GitHistoryRules::shortHash(*commit), m_menu, this));

    auto *info = new QWidget(this);
    auto *iv = new QVBoxLayout(info);
    iv->setContentsMargins(14, 12, 14, 12);
    iv->setSpacing(8);
    auto *subject = selectable(Kit::label(commit->subject, c.onSurface, Kit::TextSize(14), QFont::Bold, info));
    subject->setObjectName(QStringLiteral("gitDetailSubject"));
    subject->setWordWrap(true);
    iv->addWidget(subject);
    auto *who = new QHBoxLayout;
    who->setSpacing(5);
    who->addWidget(Kit::iconLabel(QStringLiteral("person"), c.onSurfaceVariant, 14, info));
    auto *author = selectable(Kit::label(commit->author, c.onSurfaceVariant, Kit::TextSize(12), QFont::Normal, info));
    author->setObjectName(QStringLiteral("gitDetailAuthor"));
    who->addWidget(author);
    who->addSpacing(8);
    who->addWidget(Kit::iconLabel(QStringLiteral("schedule"), c.onSurfaceVariant, 14, info));
    auto *date = selectable(Kit::label(commit->date, c.onSurfaceVariant, Kit::TextSize(12), QFont::Normal, info));
    date->setObjectName(QStringLiteral("gitDetailDate"));
    who->addWidget(date);
    who->addStretch(1);
    iv->addLayout(who);
    auto *hash = selectable(Kit::label(commit->hash, c.onSurfaceVariant, AppTheme::monospaceFont(8.5), info));
    hash->setObjectName(QStringLiteral("gitDetailHash"));
    iv->addWidget(hash);
    m_column->addWidget(info);
    m_column->addWidget(Kit::divider(this, c.outlineVariant));
    m_column->addWidget(GitPanelParts::fileGroupHeader(QStringLiteral("FILES CHANGED"), int(m_files.size()), std::nullopt, this));

    if (m_files.isEmpty()) {
        auto *dash = Kit::label(QStringLiteral("—"), c.onSurfaceVariant, Kit::TextSize(13), QFont::Normal, this);
        dash->setObjectName(QStringLiteral("gitCommitFilesEmpty"));
        dash->setAlignment(Qt::AlignCenter);
        m_column->addWidget(dash, 1);
        return;
    }
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(scroll);
    auto *lv = new QVBoxLayout(list);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(0);
    const QString hashOf = commit->hash;
    for (const ChangedFile &f : m_files) {
        auto *row = new QPushButton(list);
        row->setObjectName(QStringLiteral("gitCommitFileRow"));
        row->setProperty("path", f.path);
        row->setFlat(true);
        row->setCursor(Qt::PointingHandCursor);
        row->setMinimumHeight(30);
        row->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; } QPushButton:hover { background: %1; }")
                               .arg(AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.05))));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(14, 3, 6, 3);
        h->setSpacing(6);
        auto *path = new ElidedLabel(f.oldPath.isEmpty() ? f.path : f.oldPath + QStringLiteral(" → ") + f.path, row);
        path->setElideMode(Qt::ElideMiddle);
        path->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(AppTheme::css(c.onSurface)));
        h->addWidget(path, 1);
        if (f.added > 0) {
            auto *plus = Kit::label(u'+' + QString::number(f.added), kDetailAddGreen, AppTheme::monospaceFont(8.5), row);
            plus->setObjectName(QStringLiteral("gitFileAdded"));
            h->addWidget(plus);
        }
        if (f.deleted > 0) {
            auto *minus = Kit::label(u'-' + QString::number(f.deleted), kDetailDelRed, AppTheme::monospaceFont(8.5), row);
            minus->setObjectName(QStringLiteral("gitFileDeleted"));
            h->addWidget(minus);
        }
        h->addWidget(GitMenu::fileHistMenu(f.path, m_history, row));
        connect(row, &QPushButton::clicked, this,
                [this, p = f.path, from = f.oldPath, hashOf] { m_state.showFileDiff(p, hashOf, false, false, from); });
        lv->addWidget(row);
    }
    lv->addStretch(1);
    scroll->setWidget(list);
    m_column->addWidget(scroll, 1);
}

void GitCommitDetail::showDetailMenu() {
    if (!m_menu || !m_shown) return;
    const Commit commit = *m_shown;
    GitMenu::popup(
        m_menu, m_menu->mapToGlobal(QPoint(0, m_menu->height())), GitMenu::items(GitHistoryRules::detailMenu()),
        [this, commit](const QString &value) { m_history.runDetailMenu(value, commit); }, 0, QStringLiteral("gitDetailMenu"));
}
