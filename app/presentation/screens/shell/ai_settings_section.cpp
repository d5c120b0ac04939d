#include "presentation/screens/shell/ai_settings_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "presentation/screens/shell/settings_widgets.h"

namespace AiSettings {
const QList<AiKindChip> &kinds() {
    static const QList<AiKindChip> list = {
        {"gemini", "✦", "Google Gemini", QColor(0x4285F4)},
        {"claude", "◆", "Anthropic Claude", QColor(0xD97706)},
        {"openai", "⬡", "OpenAI / ChatGPT", QColor(0x10A37F)},
        {"groq", "⚡", "Groq (LLaMA / Gemma)", QColor(0xF97316)},
    };
    return list;
}
QString keyStatus(bool hasKey) { return hasKey ? QStringLiteral("● Set") : QStringLiteral("○ Belum"); }
} // namespace AiSettings

namespace {
class Chip : public QWidget {
public:
    Chip(const AiKindChip &kind, bool active, bool hasKey, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), m_onTap(std::move(onTap)) {
        setObjectName(QStringLiteral("aiChip_") + kind.kind);
        setProperty("active", active);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_StyledBackground, true);
        const auto &c = AppTheme::colors();
        setStyleSheet(QStringLiteral("#aiChip_%1 { background: %2; border: %3px solid %4; border-radius: 12px; }")
                          .arg(kind.kind, active ? AppTheme::css(AppTheme::withOpacity(kind.color, 0.12)) : AppTheme::css(c.surfaceContainerLow))
                          .arg(active ? 2 : 1)
                          .arg(active ? AppTheme::css(kind.color) : AppTheme::css(c.outlineVariant)));
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(6, 8, 6, 8);
        v->setSpacing(2);
        auto *symbol = SettingsUi::text(kind.symbol, kind.color, 13, 700, this);
        symbol->setAlignment(Qt::AlignCenter);
        v->addWidget(symbol);
        auto *name = SettingsUi::text(kind.shortName(), c.onSurface, 8, 600, this);
        name->setAlignment(Qt::AlignCenter);
        v->addWidget(name);
        auto *status = SettingsUi::text(AiSettings::keyStatus(hasKey), hasKey ? QColor(0x10B981) : c.onSurfaceVariant, 7, 600, this);
        status->setObjectName(QStringLiteral("aiChipStatus"));
        status->setAlignment(Qt::AlignCenter);
        v->addWidget(status);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap) m_onTap();
    }

private:
    std::function<void()> m_onTap;
};
} // namespace

AiSettingsSection::AiSettingsSection(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("aiSettingsSection"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    rebuild();
}

// The AI store is a placeholder until the AI subsystem lands: no kind has a key yet and the
// first kind is the active one.
QString AiSettingsSection::activeKind() const { return AiSettings::kinds().first().kind; }
bool AiSettingsSection::hasKey(const QString &) const { return false; }
void AiSettingsSection::chooseKind(const QString &) {}

void AiSettingsSection::rebuild() {
    auto *v = layout();
    while (QLayoutItem *item = v->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        if (QLayout *l = item->layout()) {
            while (QLayoutItem *inner = l->takeAt(0)) {
                if (inner->widget()) {
                    inner->widget()->hide();
                    inner->widget()->deleteLater();
                }
                delete inner;
            }
        }
        delete item;
    }
    auto *chips = new QWidget(this);
    auto *h = new QHBoxLayout(chips);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    for (const AiKindChip &k : AiSettings::kinds()) {
        const QString kind = k.kind;
        h->addWidget(new Chip(k, kind == activeKind(), hasKey(kind), [this, kind] { chooseKind(kind); }, chips), 1);
    }
    v->addWidget(chips);
    auto *note = SettingsUi::text(QStringLiteral("API key editor tersedia setelah modul AI terpasang."),
                                  AppTheme::colors().onSurfaceVariant, 8, 400, this);
    note->setObjectName(QStringLiteral("aiKeyEditorPlaceholder"));
    note->setWordWrap(true);
    v->addWidget(note);
}
