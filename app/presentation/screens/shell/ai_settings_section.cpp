#include "presentation/screens/shell/ai_settings_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/utils/store_registry.h"
#include "domain/models/ai_provider_config.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/screens/shell/home_cards.h"
#include "presentation/screens/shell/settings_api_key_input.h"
#include "presentation/widgets/kit/label.h"

namespace AiSettings {
QString keyStatus(bool hasKey) { return hasKey ? QStringLiteral("● Set") : QStringLiteral("○ Belum"); }
QString shortName(const QString &displayName) { return displayName.section(QLatin1Char(' '), 0, 0); }
} // namespace AiSettings

namespace {
// One provider chip: symbol, short name and key state; highlighted in the kind's colour.
QWidget *chip(AiProviderType kind, bool active, bool hasKey, std::function<void()> onTap, QWidget *parent) {
    const auto &c = AppTheme::colors();
    const QColor accent = QColor::fromRgb(AiProviders::accentColor(kind));
    const QString name = AiProviders::name(kind);
    auto *w = new TapArea(std::move(onTap), parent);
    w->setObjectName(QStringLiteral("aiChip_") + name);
    w->setProperty("active", active);
    w->setStyleSheet(
        QStringLiteral("#aiChip_%1 { background: %2; border: %3px solid %4; border-radius: 12px; }")
            .arg(name, active ? AppTheme::css(AppTheme::withOpacity(accent, 0.12)) : AppTheme::css(c.surfaceContainerLow))
            .arg(active ? 2 : 1)
            .arg(active ? AppTheme::css(accent) : AppTheme::css(c.outlineVariant)));
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(6, 8, 6, 8);
    v->setSpacing(2);
    QLabel *symbol = Kit::label(AiProviders::glyph(kind), accent, Kit::pt(13), 700, w);
    symbol->setAlignment(Qt::AlignCenter);
    v->addWidget(symbol);
    QLabel *label = Kit::label(AiSettings::shortName(AiProviders::displayName(kind)), c.onSurface, Kit::pt(8), 600, w);
    label->setAlignment(Qt::AlignCenter);
    v->addWidget(label);
    QLabel *status =
        Kit::label(AiSettings::keyStatus(hasKey), hasKey ? QColor(0x10B981) : c.onSurfaceVariant, Kit::pt(7), 600, w);
    status->setObjectName(QStringLiteral("aiChipStatus"));
    status->setAlignment(Qt::AlignCenter);
    v->addWidget(status);
    return w;
}
} // namespace

AiSettingsSection::AiSettingsSection(QWidget *parent, AiAssistantProvider *store)
    : QWidget(parent), m_store(store ? *store : stores<AiAssistantProvider>()) {
    setObjectName(QStringLiteral("aiSettingsSection"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    m_chips = HomeCards::slot(this);
    v->addWidget(m_chips);
    // The input follows the active kind by itself (a new kind starts it afresh).
    m_input = new SettingsApiKeyInput(this, &m_store);
    v->addWidget(m_input);
    connect(&m_store, &Store::changed, this, [this] { HomeCards::refreshLater(this, m_queued, [this] { rebuildChips(); }); });
    rebuildChips();
}

void AiSettingsSection::chooseKind(const QString &kindName) { m_store.setActiveType(AiProviders::fromName(kindName)); }

void AiSettingsSection::rebuildChips() {
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    const auto configs = m_store.allConfigs();
    for (AiProviderType kind : AiProviders::all()) {
        const QString name = AiProviders::name(kind);
        h->addWidget(chip(
                         kind, kind == m_store.activeType(), !configs.value(kind).apiKey.isEmpty(),
                         [this, name] { chooseKind(name); }, row),
                     1);
    }
    HomeCards::replaceSlot(m_chips, row);
}
