#include "presentation/screens/shell/narrow_settings_tab.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "platform/preferences.h"
#include "presentation/providers/bottom_nav_provider.h"
#include "presentation/providers/locale_provider.h"
#include "presentation/providers/theme_provider.h"
#include "presentation/screens/shell/ai_settings_section.h"
#include "presentation/screens/shell/menu_management_screen.h"
#include "presentation/screens/shell/narrow_layout.h"
#include "presentation/screens/shell/settings_widgets.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/donate_button.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "presentation/widgets/overlay_panel.h"
#include "presentation/widgets/route_stack.h"

namespace {
void pushTool(QWidget *from, const QString &id) {
    ToolScreenContext ctx;
    ctx.host = ToolScreenContext::Host::page;
    RouteStack::pushFrom(from, ToolScreens::create(id, ctx));
}
} // namespace

const QList<TutorialPickerRow> &NarrowSettingsTab::tutorialRows() {
    static const QList<TutorialPickerRow> rows = {
        {TutorialId::home, "Home Dashboard", "Connection / Vibe Coding / More Tools / Bottom nav", "home", QColor(0x6366F1)},
        {TutorialId::dbList, "DB Management", "Tambah koneksi + search + filter engine", "storage", QColor(0x3B82F6)},
        {TutorialId::sshList, "SSH Quick Access", "Tambah SSH profile + cari profil", "terminal", QColor(0x10B981)},
        {TutorialId::sftp, "SFTP Manager", "Panel kiri/kanan + drag-drop transfer", "folder_copy", QColor(0x8B5CF6)},
        {TutorialId::rest, "REST Client", "Method + URL bar, SEND, panel response", "api", QColor(0xF59E0B)},
        {TutorialId::addConnection, "Form Add Connection", "Engine picker, alias, test & save", "add_circle", QColor(0x0EA5E9)},
        {TutorialId::addSsh, "Form Add SSH Profile", "Alias, host, auth (key/password), simpan", "key", QColor(0xEC4899)},
    };
    return rows;
}

QString NarrowSettingsTab::bottomBarLimitMessage(const QString &languageCode) {
    return languageCode == QLatin1String("en") ? QStringLiteral("Max 4 tools in the bottom bar — turn one off first.")
                                               : QStringLiteral("Maksimal 4 tool di bar bawah — matikan salah satu dulu.");
}

NarrowSettingsTab::NarrowSettingsTab(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("narrowSettingsTab"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("narrowSettingsScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    v->addWidget(m_scroll);
    for (Store *s : {static_cast<Store *>(&stores<LocaleProvider>()), static_cast<Store *>(&stores<BottomNavProvider>()),
                     static_cast<Store *>(&stores<ThemeProvider>())})
        connect(s, &Store::changed, this, &NarrowSettingsTab::scheduleRebuild);
    rebuild();
}

void NarrowSettingsTab::scheduleRebuild() {
    if (m_rebuildQueued) return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildQueued = false;
        rebuild();
    });
}

void NarrowSettingsTab::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LanguageChange) scheduleRebuild();
}

void NarrowSettingsTab::setSlotEnabled(const QString &slotId, bool on) {
    QPointer<NarrowSettingsTab> self(this);
    QFuture<bool> saved = stores<BottomNavProvider>().setEnabled(slotId, on);
    // A failed or cancelled save is refused as well.
    async::ended(saved).then(this, [self, saved] {
        bool accepted = false;
        try {
            accepted = saved.resultCount() > 0 && saved.result();
        } catch (...) {}
        if (accepted || !self) return;
        FloatingMessage::show(self, bottomBarLimitMessage(stores<LocaleProvider>().languageCode()));
        self->rebuild(); // the switch goes back off
    });
}

void NarrowSettingsTab::rebuild() {
    const auto &c = AppTheme::colors();
    const bool en = stores<LocaleProvider>().isEnglish();
    auto pick = [en](const char *english, const char *indonesian) { return QString::fromUtf8(en ? english : indonesian); };
    const int scrollPos = m_scroll->verticalScrollBar()->value();
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("settingsPage"));
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 24);
    v->setSpacing(0);

    // Header on a blue gradient.
    auto *header = new QWidget(page);
    header->setObjectName(QStringLiteral("settingsHeader"));
    header->setAttribute(Qt::WA_StyledBackground, true);
    header->setStyleSheet(
        c.dark ? QStringLiteral(
                     "#settingsHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #1E3A8A, stop:1 #0F172A); }")
               : QStringLiteral(
                     "#settingsHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #2563EB, stop:1 #3B82F6); }"));
    auto *hv = new QVBoxLayout(header);
    hv->setContentsMargins(20, 22, 20, 20);
    hv->setSpacing(4);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(Kit::iconLabel(QStringLiteral("settings"), Qt::white, 22, header));
    auto *title = Kit::label(AppStrings::of(QStringLiteral("settings_title")), Qt::white, Kit::pt(15), 800, header);
    title->setObjectName(QStringLiteral("settingsTitle"));
    titleRow->addWidget(title, 1);
    hv->addLayout(titleRow);
    hv->addWidget(
        Kit::label(QStringLiteral("Customize your Wrenfold experience"), QColor(255, 255, 255, 210), Kit::pt(8.5), 400, header));
    v->addWidget(header);

    auto *body = new QWidget(page);
    auto *bv = new QVBoxLayout(body);
    bv->setContentsMargins(14, 14, 14, 0);
    bv->setSpacing(0);
    bv->addWidget(new DonateButton(false, body));

    // Bottom navigation.
    bv->addWidget(SettingsUi::sectionLabel(pick("BOTTOM NAVIGATION", "NAVIGASI BAWAH"), body));
    auto *slotList = new QWidget;
    auto *sv = new QVBoxLayout(slotList);
    sv->setContentsMargins(0, 0, 0, 0);
    sv->setSpacing(0);
    auto &nav = stores<BottomNavProvider>();
    bool first = true;
    for (const BottomSlot &s : NarrowLayout::bottomSlots()) {
        if (s.isAction) continue;
        if (!first) sv->addWidget(Kit::divider(slotList));
        first = false;
        QWidget *trailing = nullptr;
        if (s.fixed) {
            auto *lock = new QLabel;
            lock->setObjectName(QStringLiteral("slotLock"));
            lock->setPixmap(MaterialIcons::pixmap(QStringLiteral("lock"), c.onSurfaceVariant, 16, devicePixelRatioF()));
            trailing = lock;
        } else {
            auto *sw = new ToggleSwitch(nav.isEnabled(s.id));
            sw->setObjectName(QStringLiteral("slotSwitch_") + s.id);
            const QString id = s.id;
            connect(sw, &ToggleSwitch::clicked, this, [this, id](bool on) { setSlotEnabled(id, on); });
            trailing = sw;
        }
        sv->addWidget(SettingsUi::tile(s.selectedIcon, c.primary, s.label, QString(), {}, trailing, slotList));
    }
    bv->addWidget(SettingsUi::card(slotList, body));
    auto *hint = Kit::label(
        pick("Home & Settings always shown. Pick up to 4 tools (e.g. Notes, Editor, Vibe). Search is off by default.",
             "Home & Settings selalu tampil. Pilih maks 4 tool (mis. Notes, Editor, Vibe). Search nonaktif secara default."),
        c.onSurfaceVariant, Kit::pt(7.75), 400, body);
    hint->setWordWrap(true);
    hint->setContentsMargins(6, 6, 6, 0);
    bv->addWidget(hint);

    // Appearance.
    bv->addWidget(SettingsUi::sectionLabel(AppStrings::of(QStringLiteral("settings_appearance")), body));
    auto *look = new QWidget;
    auto *lv = new QVBoxLayout(look);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(0);
    const bool dark = stores<ThemeProvider>().isDark();
    auto *darkSwitch = new ToggleSwitch(dark);
    darkSwitch->setObjectName(QStringLiteral("darkModeSwitch"));
    connect(darkSwitch, &ToggleSwitch::clicked, this, [] { stores<ThemeProvider>().toggle(); });
    lv->addWidget(SettingsUi::tile(QStringLiteral("palette"), QColor(0x8B5CF6),
                                   AppStrings::of(QStringLiteral("settings_dark_mode")),
                                   dark ? pick("Active", "Aktif") : pick("Inactive", "Nonaktif"), {}, darkSwitch, look));
    lv->addWidget(Kit::divider(look));
    lv->addWidget(SettingsUi::tile(
        QStringLiteral("tune"), QColor(0x0EA5E9), QStringLiteral("Kelola Menu"), QStringLiteral("Atur tampilan menu dan alat"),
        [this] { RouteStack::pushFrom(this, new MenuManagementScreen); }, nullptr, look));
    bv->addWidget(SettingsUi::card(look, body));

    // Language.
    bv->addWidget(SettingsUi::sectionLabel(AppStrings::of(QStringLiteral("settings_language")), body));
    bv->addWidget(SettingsUi::card(SettingsUi::tile(QStringLiteral("language"), QColor(0x10B981),
                                                    AppStrings::of(QStringLiteral("settings_language_label")),
                                                    AppStrings::of(QStringLiteral("settings_language_sub")), {},
                                                    SettingsUi::languagePills(nullptr), nullptr),
                                   body));

    // AI keys.
    bv->addWidget(SettingsUi::sectionLabel(QStringLiteral("AI API Keys"), body));
    auto *ai = new AiSettingsSection;
    auto *aiWrap = new QWidget;
    auto *aw = new QVBoxLayout(aiWrap);
    aw->setContentsMargins(12, 12, 12, 12);
    ai->setParent(aiWrap);
    aw->addWidget(ai);
    bv->addWidget(SettingsUi::card(aiWrap, body));

    // Tutorials and onboarding.
    bv->addWidget(SettingsUi::sectionLabel(QStringLiteral("TUTORIAL & HELP"), body));
    auto *help = new QWidget;
    auto *hv2 = new QVBoxLayout(help);
    hv2->setContentsMargins(0, 0, 0, 0);
    hv2->setSpacing(0);
    hv2->addWidget(SettingsUi::tile(
        QStringLiteral("school"), QColor(0xF59E0B), QStringLiteral("Run Tutorial"),
        QStringLiteral("Putar ulang coach-mark di Home, DB, SSH, SFTP, atau REST"), [this] { openTutorialPicker(); }, nullptr,
        help));
    hv2->addWidget(Kit::divider(help));
    hv2->addWidget(SettingsUi::tile(
        QStringLiteral("replay"), QColor(0xEC4899), QStringLiteral("Replay Onboarding"),
        QStringLiteral("Tampilkan ulang 3-slide welcome / privacy / portability"), [this] { replayOnboarding(); }, nullptr,
        help));
    bv->addWidget(SettingsUi::card(help, body));

    // Data and backup.
    bv->addWidget(SettingsUi::sectionLabel(AppStrings::of(QStringLiteral("settings_data_backup")), body));
    auto *data = new QWidget;
    auto *dv = new QVBoxLayout(data);
    dv->setContentsMargins(0, 0, 0, 0);
    dv->setSpacing(0);
    dv->addWidget(SettingsUi::tile(
        QStringLiteral("import_export"), QColor(0x3B82F6), AppStrings::of(QStringLiteral("settings_export_import")),
        AppStrings::of(QStringLiteral("settings_export_import_sub")), [this] { pushTool(this, QStringLiteral("export_import")); },
        nullptr, data));
    dv->addWidget(Kit::divider(data));
    dv->addWidget(SettingsUi::tile(
        QStringLiteral("cloud_sync"), QColor(0x0EA5E9), AppStrings::of(QStringLiteral("settings_cloud_sync")),
        AppStrings::of(QStringLiteral("settings_cloud_sync_sub")), [this] { pushTool(this, QStringLiteral("cloud_sync")); },
        nullptr, data));
    bv->addWidget(SettingsUi::card(data, body));

    // Information.
    bv->addWidget(SettingsUi::sectionLabel(AppStrings::of(QStringLiteral("settings_info")), body));
    auto *info = new QWidget;
    auto *iv = new QVBoxLayout(info);
    iv->setContentsMargins(0, 0, 0, 0);
    iv->setSpacing(0);
    iv->addWidget(SettingsUi::tile(
        QStringLiteral("info_outline"), QColor(0x6B7280), AppStrings::of(QStringLiteral("settings_about")),
        AppStrings::of(QStringLiteral("settings_about_sub")), [this] { pushTool(this, QStringLiteral("about")); }, nullptr,
        info));
    iv->addWidget(Kit::divider(info));
    iv->addWidget(SettingsUi::tile(
        QStringLiteral("school"), QColor(0x0EA5E9), AppStrings::of(QStringLiteral("settings_learning_hub")),
        AppStrings::of(QStringLiteral("settings_learning_hub_sub")), [this] { pushTool(this, QStringLiteral("learning")); },
        nullptr, info));
    bv->addWidget(SettingsUi::card(info, body));

    auto *footer =
        Kit::label(QStringLiteral("Wrenfold v1.0.23 — Developer Edition"), c.onSurfaceVariant, Kit::pt(7.75), 600, body);
    footer->setObjectName(QStringLiteral("settingsFooter"));
    footer->setAlignment(Qt::AlignCenter);
    footer->setStyleSheet(footer->styleSheet() + QStringLiteral("background: %1; border-radius: 12px; padding: 5px 12px;")
                                                     .arg(AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.06))));
    bv->addSpacing(18);
    bv->addWidget(footer, 0, Qt::AlignHCenter);
    v->addWidget(body);
    v->addStretch(1);

    QWidget *old = m_scroll->takeWidget();
    m_scroll->setWidget(page);
    page->setAutoFillBackground(false);
    if (old) old->deleteLater();
    m_scroll->verticalScrollBar()->setValue(scrollPos);
}

QWidget *NarrowSettingsTab::openTutorialPicker() {
    const auto &c = AppTheme::colors();
    auto *sheet = new OverlayPanel(this, OverlayPanel::Placement::bottomSheet, QSize(760, 4000), 0.9);
    sheet->setObjectName(QStringLiteral("tutorialPicker"));
    sheet->setFitContent(true);
    auto *v = sheet->bodyLayout();
    v->setContentsMargins(12, 4, 12, 16);
    v->addWidget(new SheetHandle(sheet, 0.4, 0.9));
    v->setSpacing(4);
    auto *title = Kit::label(QStringLiteral("PILIH TUTORIAL"), c.onSurfaceVariant, Kit::pt(8), 800, sheet->body());
    QFont f = title->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    title->setFont(f);
    title->setContentsMargins(6, 0, 0, 6);
    v->addWidget(title);
    QPointer<OverlayPanel> guard(sheet);
    for (const TutorialPickerRow &row : tutorialRows()) {
        const TutorialId id = row.id;
        QWidget *t = SettingsUi::tile(
            row.icon, row.color, row.title, row.subtitle,
            [this, guard, id] {
                if (guard) guard->close();
                chooseTutorial(id);
            },
            nullptr, sheet->body());
        t->setProperty("tutorialId", tutorialIdName(id));
        v->addWidget(t);
    }
    sheet->open();
    return sheet;
}

void NarrowSettingsTab::chooseTutorial(TutorialId id) {
    QPointer<NarrowSettingsTab> self(this);
    // Also after a failed or cancelled reset.
    async::ended(resetTutorial(id)).then(this, [self, id] {
        if (self && self->isVisible()) self->navigateToTutorial(id);
    });
}

void NarrowSettingsTab::navigateToTutorial(TutorialId id) {
    switch (id) {
    case TutorialId::home: Q_EMIT homeTutorialRequested(); return;
    case TutorialId::dbList: Q_EMIT pageRequested(1); return;
    case TutorialId::sshList: Q_EMIT pageRequested(2); return;
    case TutorialId::rest: Q_EMIT pageRequested(3); return;
    case TutorialId::sftp: pushTool(this, QStringLiteral("sftp")); return;
    case TutorialId::addConnection: pushTool(this, QStringLiteral("add_connection")); return;
    case TutorialId::addSsh: pushTool(this, QStringLiteral("add_ssh_profile")); return;
    }
}

void NarrowSettingsTab::replayOnboarding() {
    Preferences::instance().remove(QStringLiteral("onboarding_done_v1"));
    Q_EMIT replayOnboardingRequested();
}
