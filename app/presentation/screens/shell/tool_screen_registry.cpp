#include "presentation/screens/shell/tool_screen_registry.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/screens/shell/home_cards.h"
#include "presentation/screens/shell/navigation_table.h"
#include "presentation/widgets/kit/layout_clear.h"

namespace {
QHash<QString, ToolScreenFactory> &factories() {
    static QHash<QString, ToolScreenFactory> map;
    return map;
}
} // namespace

namespace ToolScreens {

void add(const QString &toolId, ToolScreenFactory factory) { factories().insert(toolId, std::move(factory)); }
void remove(const QString &toolId) { factories().remove(toolId); }
bool hasScreen(const QString &toolId) { return factories().contains(toolId); }
ToolScreenFactory factory(const QString &toolId) { return factories().value(toolId); }

QWidget *create(const QString &toolId, const ToolScreenContext &context) {
    auto it = factories().constFind(toolId);
    if (it != factories().constEnd() && *it) {
        if (QWidget *screen = (*it)(context)) return screen;
    }
    return new ToolPlaceholderScreen(toolId, context.host == ToolScreenContext::Host::page);
}

} // namespace ToolScreens

ToolPlaceholderScreen::ToolPlaceholderScreen(QString toolId, bool withBack, QWidget *parent)
    : QWidget(parent), m_toolId(std::move(toolId)), m_withBack(withBack) {
    setObjectName(QStringLiteral("toolPlaceholder_") + m_toolId);
    setAttribute(Qt::WA_StyledBackground, true);
    rebuild();
}

QString ToolPlaceholderScreen::title() const {
    if (auto i = Nav::indexOfId(m_toolId)) return AppStrings::of(QString::fromLatin1(Nav::entries()[*i].key));
    // Screens that are pages of their own, without a navigation entry.
    static const QHash<QString, QString> pages = {
        {"add_connection", "Add Connection"},
        {"add_ssh_profile", "Add SSH Profile"},
        {"export_import", "Export / Import"},
        {"cloud_sync", "Cloud Sync"},
    };
    return pages.value(m_toolId, m_toolId);
}

void ToolPlaceholderScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        HomeCards::refreshLater(this, m_queued, [this] { rebuild(); });
}

void ToolPlaceholderScreen::rebuild() {
    if (auto *old = layout()) {
        Kit::clearLayout(old);
        delete old;
    }
    const auto &c = AppTheme::colors();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 16);
    if (m_withBack) {
        auto *bar = new QHBoxLayout;
        auto *back = new QPushButton(MaterialIcons::icon(QStringLiteral("arrow_back"), c.onSurface, 18), QString(), this);
        back->setObjectName(QStringLiteral("placeholderBack"));
        back->setFlat(true);
        back->setToolTip(QStringLiteral("Back"));
        connect(back, &QPushButton::clicked, this, &ToolPlaceholderScreen::backRequested);
        bar->addWidget(back);
        auto *name = new QLabel(title(), this);
        name->setFont(AppTheme::font(AppTheme::TextRole::titleMedium));
        bar->addWidget(name, 1);
        outer->addLayout(bar);
    }
    outer->addStretch(1);
    QString icon = QStringLiteral("apps");
    if (auto i = Nav::indexOfId(m_toolId)) icon = QString::fromLatin1(Nav::entries()[*i].icon);
    auto *glyph = new QLabel(this);
    glyph->setPixmap(MaterialIcons::pixmap(icon, c.primary, 56, devicePixelRatioF()));
    glyph->setAlignment(Qt::AlignCenter);
    outer->addWidget(glyph);
    auto *name = new QLabel(title(), this);
    name->setObjectName(QStringLiteral("placeholderTitle"));
    name->setAlignment(Qt::AlignCenter);
    QFont f = AppTheme::font(AppTheme::TextRole::headlineSmall);
    f.setBold(true);
    name->setFont(f);
    outer->addWidget(name);
    auto *note = new QLabel(tr_("shell_tool_unavailable"), this);
    note->setObjectName(QStringLiteral("placeholderNote"));
    note->setAlignment(Qt::AlignCenter);
    note->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurfaceVariant)));
    outer->addWidget(note);
    outer->addStretch(2);
}
