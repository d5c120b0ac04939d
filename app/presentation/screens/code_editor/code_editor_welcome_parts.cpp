#include "presentation/screens/code_editor/code_editor_welcome_parts.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/screens/code_editor/code_editor_tables.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"

namespace {

// Labels inside a row let the click through to it.
void welcomeRowClicksThrough(QWidget *row) {
    for (QLabel *l : row->findChildren<QLabel *>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QPushButton *welcomeRowButton(const QString &name, const QColor &hover, int radius, QWidget *parent) {
    auto *row = new Kit::LayoutButton(parent);
    row->setObjectName(name);
    row->setCursor(Qt::PointingHandCursor);
    row->setFlat(true);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // No padding or minimum height of the application's buttons: the row's layout sizes it.
    row->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; border-radius: %1px; text-align: left;"
                       " padding: 0; min-height: 0; }"
                       "QPushButton:hover { background: %2; }")
            .arg(radius)
            .arg(AppTheme::css(AppTheme::withOpacity(hover, 0.08))));
    return row;
}

ElidedLabel *welcomeElided(const QString &text, const QColor &color, const QFont &font, QWidget *parent) {
    auto *l = new ElidedLabel(text, parent);
    l->setFont(font);
    Kit::setTextColor(l, color);
    return l;
}

} // namespace

WelcomeActionCard::WelcomeActionCard(const QString &icon, const QColor &color, const QString &title, const QString &subtitle,
                                     std::function<void()> onTap, Size size, QWidget *parent)
    : Kit::LayoutButton(parent), m_title(title), m_subtitle(subtitle) {
    const auto &c = AppTheme::colors();
    const bool large = size == Size::large;
    setObjectName(QStringLiteral("ceWelcomeActionCard"));
    setCursor(onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFlat(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setStyleSheet(
        QStringLiteral("#ceWelcomeActionCard { background: %1; border: 1px solid %2; border-radius: %3px; text-align: left;"
                       " padding: 0; min-height: 0; }"
                       "#ceWelcomeActionCard:hover { background: %4; border-color: %5; }")
            .arg(AppTheme::css(c.dark ? QColor(0x161B22) : QColor(Qt::white)), AppTheme::css(AppTheme::withOpacity(color, 0.25)))
            .arg(large ? 14 : 10)
            .arg(AppTheme::css(AppTheme::withOpacity(color, c.dark ? 0.10 : 0.06)),
                 AppTheme::css(AppTheme::withOpacity(color, 0.5))));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(large ? 16 : 10, large ? 14 : 9, large ? 14 : 8, large ? 14 : 9);
    row->setSpacing(large ? 14 : 9);
    row->addWidget(Kit::iconTile(icon, color, large ? 22 : 16, large ? 44 : 30, large ? 12 : 8, this));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(large ? 3 : 1);
    auto *t = welcomeElided(title, c.onSurface, Kit::labelFont(large ? 14 : 12, QFont::Bold), this);
    t->setObjectName(QStringLiteral("ceWelcomeCardTitle"));
    texts->addWidget(t);
    auto *s = welcomeElided(subtitle, c.secondaryText, Kit::bodyFont(large ? 12 : 10), this);
    s->setObjectName(QStringLiteral("ceWelcomeCardSubtitle"));
    texts->addWidget(s);
    row->addLayout(texts, 1);
    row->addWidget(Kit::iconLabel(QStringLiteral("arrow_forward_ios"), color, large ? 14 : 11, this));
    welcomeRowClicksThrough(this);
    if (onTap) {
        connect(this, &QPushButton::clicked, this, std::move(onTap));
    } else {
        setEnabled(false);
        auto *fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(0.4);
        setGraphicsEffect(fade);
    }
}

namespace CodeEditorWelcome {

QPushButton *recentFolderRow(const QString &path, const QColor &accent, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *row = welcomeRowButton(QStringLiteral("ceRecentFolderRow"), accent, 10, parent);
    row->setProperty("path", path);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(12, 8, 12, 8);
    h->setSpacing(12);
    h->addWidget(Kit::iconTile(QStringLiteral("folder"), QColor::fromRgba(CodeEditorTables::kModifiedAmber), 16, 32, 8, row));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *name = welcomeElided(CodeEditorTables::lastSegment(path), c.onSurface, Kit::bodyFont(13, QFont::DemiBold), row);
    name->setObjectName(QStringLiteral("ceRecentName"));
    texts->addWidget(name);
    auto *whole = welcomeElided(path, c.secondaryText, AppTheme::monospaceFont(8), row);
    whole->setElideMode(Qt::ElideMiddle);
    whole->setObjectName(QStringLiteral("ceRecentPath"));
    texts->addWidget(whole);
    h->addLayout(texts, 1);
    h->addWidget(Kit::iconLabel(QStringLiteral("arrow_forward_ios"), c.secondaryText, 12, row));
    welcomeRowClicksThrough(row);
    return row;
}

QPushButton *recentEntryRow(const QString &icon, const QColor &color, const QString &title, const QString &line,
                            QPushButton **close, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *row = welcomeRowButton(QStringLiteral("ceRecentEntryRow"), color, 6, parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(10, 5, 4, 5);
    h->setSpacing(8);
    h->addWidget(Kit::iconLabel(icon, color, 14, row), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *name = welcomeElided(title, c.onSurface, Kit::bodyFont(12), row);
    name->setObjectName(QStringLiteral("ceRecentName"));
    texts->addWidget(name);
    if (!line.isEmpty()) {
        auto *below = welcomeElided(line, c.secondaryText, Kit::bodyFont(10), row);
        below->setObjectName(QStringLiteral("ceRecentLine"));
        texts->addWidget(below);
    }
    h->addLayout(texts, 1);
    auto *x = new QPushButton(row);
    x->setObjectName(QStringLiteral("ceRecentClose"));
    x->setCursor(Qt::PointingHandCursor);
    x->setFlat(true);
    x->setFixedSize(20, 20);
    x->setIcon(MaterialIcons::icon(QStringLiteral("close"), c.secondaryText, 12));
    x->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; border-radius: 10px; padding: 0;"
                                    " min-height: 0; }"
                                    "QPushButton:hover { background: %1; }")
                         .arg(AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.1))));
    h->addWidget(x, 0, Qt::AlignVCenter);
    welcomeRowClicksThrough(row);
    if (close) *close = x;
    return row;
}

QLabel *heading(const QString &text, QWidget *parent) {
    auto *l = Kit::caption(text, AppTheme::colors().secondaryText, 10, QFont::Bold, 1.2, parent);
    l->setObjectName(QStringLiteral("ceHeading"));
    return l;
}

} // namespace CodeEditorWelcome
