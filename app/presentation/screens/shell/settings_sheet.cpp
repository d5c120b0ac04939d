#include "presentation/screens/shell/settings_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/locale_provider.h"
#include "presentation/providers/theme_provider.h"
#include "presentation/screens/shell/ai_settings_section.h"
#include "presentation/screens/shell/settings_widgets.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/donate_button.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "presentation/widgets/overlay_panel.h"
#include "presentation/widgets/route_stack.h"

namespace {

// The sheet's content, rebuilt whenever the language, the theme or the AI settings change.
class SettingsSheetContent : public QWidget {
public:
    SettingsSheetContent(OverlayPanel *sheet, QPointer<QWidget> context)
        : QWidget(sheet->body()), m_sheet(sheet), m_context(context) {
        setObjectName(QStringLiteral("settingsSheetContent"));
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        m_title = Kit::label(QString(), AppTheme::colors().onSurface, Kit::pt(11), 800, this);
        m_title->setObjectName(QStringLiteral("settingsSheetTitle"));
        m_title->setAlignment(Qt::AlignCenter);
        v->addWidget(m_title);
        m_scroll = new QScrollArea(this);
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        m_scroll->viewport()->setAutoFillBackground(false);
        v->addWidget(m_scroll, 1);
        for (Store *s : {static_cast<Store *>(&stores<LocaleProvider>()), static_cast<Store *>(&stores<ThemeProvider>())})
            connect(s, &Store::changed, this, [this] { QTimer::singleShot(0, this, [this] { rebuild(); }); });
        rebuild();
    }

    void openPage(const QString &toolId) {
        QPointer<QWidget> context = m_context;
        m_sheet->close();
        ToolScreenContext ctx;
        ctx.host = ToolScreenContext::Host::page;
        QWidget *screen = ToolScreens::create(toolId, ctx);
        RouteStack *stack = context ? RouteStack::nearest(context) : nullptr;
        if (!stack && context) stack = RouteStack::root(context);
        if (stack)
            stack->push(screen);
        else
            delete screen;
    }

    void rebuild() {
        const auto &c = AppTheme::colors();
        const bool en = stores<LocaleProvider>().isEnglish();
        const bool dark = stores<ThemeProvider>().isDark();
        m_title->setText(AppStrings::of(QStringLiteral("settings_title")).toUpper());
        m_title->setStyleSheet(QStringLiteral("color: %1; letter-spacing: 1px;").arg(AppTheme::css(c.onSurface)));
        const int pos = m_scroll->verticalScrollBar()->value();
        auto *col = new QWidget;
        col->setObjectName(QStringLiteral("settingsSheetColumn"));
        auto *v = new QVBoxLayout(col);
        v->setContentsMargins(18, 8, 18, 24);
        v->setSpacing(6);
        v->addWidget(new DonateButton(false, col));

        auto *themeSwitch = new ToggleSwitch(dark);
        themeSwitch->setObjectName(QStringLiteral("sheetDarkSwitch"));
        QObject::connect(themeSwitch, &ToggleSwitch::clicked, col, [] { stores<ThemeProvider>().toggle(); });
        const QString themeSub = dark ? (en ? QStringLiteral("Dark mode") : QStringLiteral("Mode gelap"))
                                      : (en ? QStringLiteral("Light mode") : QStringLiteral("Mode terang"));
        QWidget *themeRow =
            SettingsUi::tile(QStringLiteral("palette"), QColor(0x8B5CF6), AppStrings::of(QStringLiteral("settings_dark_mode")),
                             themeSub, {}, themeSwitch, col);
        themeRow->setProperty("settingsRow", QStringLiteral("theme"));
        v->addWidget(themeRow);
        QWidget *langRow = SettingsUi::tile(
            QStringLiteral("language"), QColor(0x10B981), AppStrings::of(QStringLiteral("settings_language_label")),
            en ? QStringLiteral("English") : QStringLiteral("Bahasa Indonesia"), {}, SettingsUi::languagePills(nullptr), col);
        langRow->setProperty("settingsRow", QStringLiteral("language"));
        v->addWidget(langRow);
        v->addWidget(Kit::divider(col));

        auto *aiHead = new QHBoxLayout;
        aiHead->addWidget(Kit::iconLabel(QStringLiteral("auto_awesome"), c.primary, 16, col));
        aiHead->addWidget(Kit::label(QStringLiteral("AI Configuration"), c.onSurface, Kit::pt(9.5), 700, col), 1);
        v->addSpacing(6);
        v->addLayout(aiHead);
        v->addWidget(new AiSettingsSection(col));
        v->addSpacing(6);
        v->addWidget(Kit::divider(col));

        auto *infoBox = new QWidget(col);
        infoBox->setObjectName(QStringLiteral("sheetInfoBox"));
        infoBox->setAttribute(Qt::WA_StyledBackground, true);
        infoBox->setStyleSheet(QStringLiteral("#sheetInfoBox { background: %1; border-radius: 10px; }")
                                   .arg(AppTheme::css(AppTheme::withOpacity(c.primary, 0.08))));
        auto *ih = new QHBoxLayout(infoBox);
        ih->setContentsMargins(12, 8, 12, 8);
        ih->addWidget(Kit::iconLabel(QStringLiteral("info_outline"), c.primary, 16, infoBox));
        ih->addWidget(
            Kit::label(QStringLiteral("Wrenfold v1.0.27 — Wrenfold Suite"), c.onSurfaceVariant, Kit::pt(8), 500, infoBox), 1);
        v->addSpacing(6);
        v->addWidget(infoBox);
        v->addWidget(SettingsUi::tile(
            QStringLiteral("import_export"), QColor(0x3B82F6), AppStrings::of(QStringLiteral("settings_export_import")),
            AppStrings::of(QStringLiteral("settings_export_import_sub")), [this] { openPage(QStringLiteral("export_import")); },
            nullptr, col));
        v->addWidget(SettingsUi::tile(
            QStringLiteral("cloud_sync"), QColor(0x0EA5E9), AppStrings::of(QStringLiteral("settings_cloud_sync")),
            AppStrings::of(QStringLiteral("settings_cloud_sync_sub")), [this] { openPage(QStringLiteral("cloud_sync")); },
            nullptr, col));
        v->addStretch(1);
        QWidget *old = m_scroll->takeWidget();
        m_scroll->setWidget(col);
        col->setAutoFillBackground(false);
        if (old) old->deleteLater();
        m_scroll->verticalScrollBar()->setValue(pos);
    }

private:
    OverlayPanel *m_sheet;
    QPointer<QWidget> m_context;
    QLabel *m_title = nullptr;
    QScrollArea *m_scroll = nullptr;
};

} // namespace

namespace SettingsSheet {
QWidget *show(QWidget *context) {
    if (!context) return nullptr;
    auto *sheet = new OverlayPanel(context, OverlayPanel::Placement::bottomSheet, QSize(760, 4000), 0.85);
    sheet->setObjectName(QStringLiteral("settingsSheet"));
    sheet->bodyLayout()->addWidget(new SheetHandle(sheet, 0.4, 0.95));
    sheet->bodyLayout()->addWidget(new SettingsSheetContent(sheet, context), 1);
    sheet->open();
    return sheet;
}
} // namespace SettingsSheet
