#include "presentation/screens/shell/narrow_home_tab.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/store_registry.h"
#include "platform/preferences.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/providers/app_values.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/providers/placeholder_providers.h"
#include "presentation/providers/vibe_session_provider.h"
#include "presentation/providers/snippet_provider.h"
#include "presentation/providers/theme_provider.h"
#include "presentation/screens/shell/active_sessions_block.h"
#include "presentation/screens/shell/home_cards.h"
#include "presentation/screens/shell/home_tools_grid.h"
#include "presentation/screens/shell/live_sessions.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/screens/shell/tools_catalogue.h"
#include "presentation/widgets/coach_mark_overlay.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/route_stack.h"

namespace HomeGreeting {
QPair<QString, QString> narrow(int hour) {
    if (hour < 12) return {QStringLiteral("Good Morning"), QStringLiteral("☀️")};
    if (hour < 18) return {QStringLiteral("Good Afternoon"), QStringLiteral("⛅")};
    return {QStringLiteral("Good Evening"), QStringLiteral("🌙")};
}
} // namespace HomeGreeting

namespace NarrowBadges {
QString db(int openSessions, int savedProfiles) {
    if (openSessions > 0) return QStringLiteral("%1 active").arg(openSessions);
    if (savedProfiles > 0) return QStringLiteral("%1 conn").arg(savedProfiles);
    return {};
}
QString ssh(int sshProfiles) { return sshProfiles > 0 ? QStringLiteral("%1 SSH").arg(sshProfiles) : QString(); }
} // namespace NarrowBadges

namespace {
constexpr int kNarrowSide = 12;

QWidget *sectionTitle(const QString &title, QWidget *parent) {
    QWidget *w = HomeCards::sectionLabel(title, parent);
    w->layout()->setContentsMargins(kNarrowSide + 4, 18, kNarrowSide, 8);
    return w;
}

} // namespace

NarrowHomeTab::NarrowHomeTab(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("narrowHomeTab"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("narrowHomeScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn); // always scrollable
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("narrowHomePage"));
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    m_heroSlot = HomeCards::slot(page);
    v->addWidget(m_heroSlot);
    m_sessions = new ActiveSessionsBlock(20, page);
    v->addWidget(m_sessions);
    v->addWidget(sectionTitle(QStringLiteral("CONNECTION"), page));
    m_primarySlot = HomeCards::slot(page);
    TutorialKeys::primaryTools().attach(m_primarySlot);
    v->addWidget(m_primarySlot);
    v->addWidget(sectionTitle(QStringLiteral("VIBE CODING"), page));
    m_vibeSection = buildVibe();
    m_vibeSection->setParent(page);
    TutorialKeys::vibeCoding().attach(m_vibeSection);
    v->addWidget(m_vibeSection);
    v->addWidget(sectionTitle(QStringLiteral("COMMUNICATION"), page));
    v->addWidget(buildCommunication());
    v->addWidget(sectionTitle(QStringLiteral("DATABASE & ANALYSIS"), page));
    v->addWidget(buildSecondary());
    m_moreSlot = HomeCards::slot(page);
    m_moreSlot->layout()->setContentsMargins(kNarrowSide, 18, kNarrowSide, 8);
    TutorialKeys::moreTools().attach(m_moreSlot);
    v->addWidget(m_moreSlot);
    m_grid = new HomeToolsGrid(2, ToolsCatalogue::narrowExcluded(), {}, page);
    auto *gridWrap = new QWidget(page);
    auto *gw = new QVBoxLayout(gridWrap);
    gw->setContentsMargins(kNarrowSide, 0, kNarrowSide, 0);
    gw->addWidget(m_grid);
    gridWrap->setVisible(false);
    gridWrap->setObjectName(QStringLiteral("narrowGridWrap"));
    v->addWidget(gridWrap);
    m_recent = new RecentSshStrip(page);
    v->addWidget(m_recent);
    v->addSpacing(32);
    v->addStretch(1);
    scroll->setWidget(page);
    page->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    outer->addWidget(scroll);

    const auto local = Preferences::instance().getStringList(QStringLiteral("local_dev_recents")).value_or(QStringList());
    const auto remote = Preferences::instance().getStringList(QStringLiteral("remote_dev_recents")).value_or(QStringList());
    m_codeProjects = int(local.size() + remote.size());

    auto *registry = StoreRegistry::current();
    for (Store *s :
         {static_cast<Store *>(&registry->get<ConnectionProvider>()), static_cast<Store *>(&registry->get<ThemeProvider>()),
          static_cast<Store *>(&registry->get<ActiveSessionProvider>()), static_cast<Store *>(&registry->get<NotesProvider>()),
          static_cast<Store *>(&registry->get<VibeSessionProvider>()), static_cast<Store *>(&registry->get<SnippetProvider>())})
        connect(s, &Store::changed, this, &NarrowHomeTab::scheduleRefresh);
    refresh();
}

void NarrowHomeTab::scheduleRefresh() {
    if (m_refreshQueued) return;
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshQueued = false;
        refresh();
    });
}

void NarrowHomeTab::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) scheduleRefresh();
}

void NarrowHomeTab::openTool(const QString &toolId) {
    ToolScreenContext ctx;
    ctx.host = ToolScreenContext::Host::page;
    RouteStack::pushFrom(this, ToolScreens::create(toolId, ctx));
}

void NarrowHomeTab::toggleMoreTools() {
    m_expanded = !m_expanded;
    if (auto *wrap = findChild<QWidget *>(QStringLiteral("narrowGridWrap"))) wrap->setVisible(m_expanded);
    HomeCards::replaceSlot(m_moreSlot, buildMoreHeader());
}

void NarrowHomeTab::refresh() {
    m_liveCount = LiveSessions::liveCount(stores<ActiveSessionProvider>());
    HomeCards::replaceSlot(m_heroSlot, buildHero());
    HomeCards::replaceSlot(m_primarySlot, buildPrimary());
    HomeCards::replaceSlot(m_moreSlot, buildMoreHeader());
}

QWidget *NarrowHomeTab::buildHero() {
    const bool dark = stores<ThemeProvider>().isDark();
    auto *wrap = new QWidget;
    auto *wv = new QVBoxLayout(wrap);
    wv->setContentsMargins(kNarrowSide, 12, kNarrowSide, 0);
    auto *card = new QWidget(wrap);
    card->setObjectName(QStringLiteral("heroHeader"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    const QString a = dark ? QStringLiteral("#1E1B4B") : QStringLiteral("#4F46E5");
    const QString b = dark ? QStringLiteral("#0F172A") : QStringLiteral("#7C3AED");
    card->setStyleSheet(QStringLiteral("#heroHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); "
                                       "border-radius: 24px; }")
                            .arg(a, b));
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(18, 16, 18, 16);
    v->setSpacing(12);
    const QColor white(Qt::white), soft(255, 255, 255, 200);
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    QWidget *brand = HomeCards::pill(QStringLiteral("terminal"), QStringLiteral("Wrenfold"), white, card);
    top->addWidget(brand);
    top->addStretch(1);
    if (m_liveCount > 0) {
        QWidget *live = HomeCards::pill(QStringLiteral("fiber_manual_record"), QStringLiteral("%1 live").arg(m_liveCount),
                                        QColor(0x34D399), card);
        live->setProperty("heroLive", true);
        top->addWidget(live);
    }
    auto *search = new QToolButton(card);
    search->setObjectName(QStringLiteral("heroSearch"));
    search->setText(QStringLiteral("Search"));
    search->setIcon(MaterialIcons::icon(QStringLiteral("search"), white, 14));
    search->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    search->setToolTip(QStringLiteral("Search semua tools"));
    search->setCursor(Qt::PointingHandCursor);
    search->setStyleSheet(QStringLiteral("QToolButton { color: white; background: rgba(255,255,255,0.16); border: none; "
                                         "border-radius: 12px; padding: 4px 10px; font-weight: 600; }"));
    connect(search, &QToolButton::clicked, this, [] { commandPaletteNotifier().bump(); });
    top->addWidget(search);
    auto *theme = new QToolButton(card);
    theme->setObjectName(QStringLiteral("heroTheme"));
    theme->setIcon(MaterialIcons::icon(dark ? QStringLiteral("light_mode") : QStringLiteral("dark_mode"), white, 16));
    theme->setCursor(Qt::PointingHandCursor);
    theme->setStyleSheet(
        QStringLiteral("QToolButton { background: rgba(255,255,255,0.16); border: none; border-radius: 12px; padding: 4px; }"));
    connect(theme, &QToolButton::clicked, this, [] { stores<ThemeProvider>().toggle(); });
    top->addWidget(theme);
    v->addLayout(top);

    const auto greeting = HomeGreeting::narrow(QTime::currentTime().hour());
    auto *mid = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *g = Kit::label(greeting.first, soft, Kit::pt(9), 500, card);
    g->setObjectName(QStringLiteral("heroGreeting"));
    texts->addWidget(g);
    texts->addWidget(Kit::label(QStringLiteral("Welcome back, Dev!"), white, Kit::pt(15), 800, card));
    mid->addLayout(texts, 1);
    mid->addWidget(Kit::label(greeting.second, white, Kit::pt(24), 400, card));
    v->addLayout(mid);

    auto *stats = new QHBoxLayout;
    stats->setSpacing(8);
    struct Mini {
        const char *label, *icon;
        QColor color;
        int value;
        const char *tool;
    };
    const HomeCounts counts = HomeCounts::read();
    const Mini minis[] = {{"Vibe Session", "auto_awesome_motion", QColor(0xC4B5FD), counts.vibeProfiles, "vibe_session"},
                          {"Notes", "sticky_note_2", QColor(0xFCD34D), counts.notes, "notes"},
                          {"Code Editor", "code", QColor(0x6EE7B7), m_codeProjects, "code_editor"}};
    for (const Mini &m : minis) {
        const QString tool = QString::fromLatin1(m.tool);
        auto *tile = new TapArea([this, tool] { openTool(tool); }, card);
        tile->setObjectName(QStringLiteral("miniStat"));
        tile->setProperty("toolId", tool);
        tile->setStyleSheet(QStringLiteral("#miniStat { background: rgba(255,255,255,0.12); border-radius: 14px; }"));
        auto *tv = new QVBoxLayout(tile);
        tv->setContentsMargins(10, 8, 8, 8);
        tv->setSpacing(2);
        auto *row = new QHBoxLayout;
        row->addWidget(Kit::iconLabel(QString::fromLatin1(m.icon), m.color, 16, tile));
        row->addStretch(1);
        row->addWidget(Kit::iconLabel(QStringLiteral("chevron_right"), soft, 14, tile));
        tv->addLayout(row);
        auto *value = Kit::label(QString::number(m.value), white, Kit::pt(14), 800, tile);
        value->setObjectName(QStringLiteral("miniValue"));
        tv->addWidget(value);
        auto *label = Kit::label(QString::fromLatin1(m.label), soft, Kit::pt(7.5), 500, tile);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        tv->addWidget(label);
        stats->addWidget(tile, 1);
    }
    v->addLayout(stats);
    wv->addWidget(card);
    return wrap;
}

QWidget *NarrowHomeTab::buildPrimary() {
    auto *w = new QWidget;
    auto *grid = new QGridLayout(w);
    grid->setContentsMargins(kNarrowSide, 0, kNarrowSide, 0);
    grid->setSpacing(10);
    const HomeCounts counts = HomeCounts::read();
    struct Primary {
        const char *id, *icon, *title, *sub;
        QColor color;
        QString badge;
    };
    const Primary cards[] = {
        {"db", "storage", "DB Management", "MySQL · PostgreSQL · MongoDB", QColor(0x3B82F6),
         NarrowBadges::db(counts.dbSessions, counts.savedConnections)},
        {"ssh", "terminal", "SSH Terminal", "Quick shell access", QColor(0x10B981), NarrowBadges::ssh(counts.sshProfiles)},
        {"rest", "api", "REST Client", "HTTP request tester", QColor(0xF59E0B), QString()},
        {"sftp", "folder_copy", "SFTP Manager", "Browse & transfer file", QColor(0x8B5CF6), QStringLiteral("FileZilla")},
    };
    for (int i = 0; i < 4; ++i) {
        const Primary &p = cards[i];
        TileSpec spec;
        spec.icon = QString::fromLatin1(p.icon);
        spec.title = QString::fromUtf8(p.title);
        spec.subtitle = QString::fromUtf8(p.sub);
        spec.badge = p.badge;
        spec.accent = p.color;
        spec.gradient = true;
        spec.height = 90;
        const QString id = QString::fromLatin1(p.id);
        auto *tile = new ToolTile(
            spec, [this, id] { openTool(id); }, w);
        tile->setProperty("toolId", id);
        grid->addWidget(tile, i / 2, i % 2);
    }
    return w;
}

QWidget *NarrowHomeTab::buildVibe() {
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(kNarrowSide, 0, kNarrowSide, 0);
    v->setSpacing(8);
    auto tile = [this, w](const char *icon, const char *title, const char *sub, const char *badge, QColor color, const char *tool,
                          TileSpec::Form form, int height) {
        TileSpec spec;
        spec.form = form;
        spec.icon = QString::fromLatin1(icon);
        spec.title = QString::fromUtf8(title);
        spec.subtitle = QString::fromUtf8(sub);
        spec.badge = QString::fromLatin1(badge);
        spec.accent = color;
        spec.height = height;
        spec.arrow = form == TileSpec::Form::wide;
        const QString id = QString::fromLatin1(tool);
        auto *t = new ToolTile(
            spec, [this, id] { openTool(id); }, w);
        t->setProperty("toolId", id);
        return t;
    };
    v->addWidget(tile("auto_awesome_motion", "Vibe Session", "SSH + AI CLI + Preview · 1-tap", "New", QColor(0x8B5CF6),
                      "vibe_session", TileSpec::Form::wide, 56));
    auto *tall = new QHBoxLayout;
    tall->setSpacing(8);
    tall->addWidget(tile("auto_awesome", "AI Assistant", "Gemini · Claude · GPT", "AI", QColor(0xA855F7), "ai_assistant",
                         TileSpec::Form::tile, 90));
    tall->addWidget(tile("code", "Code Editor", "Remote · Local · Laravel", "IDE", QColor(0x6366F1), "code_editor",
                         TileSpec::Form::tile, 90));
    v->addLayout(tall);
    auto *shorts = new QHBoxLayout;
    shorts->setSpacing(8);
    shorts->addWidget(tile("bolt", "Quick Commands", "SSH 1-tap shortcuts", "SSH", QColor(0xF59E0B), "quick_commands",
                           TileSpec::Form::tile, 72));
    shorts->addWidget(
        tile("play_circle", "Code Runner", "13 bahasa pemrograman", "Run", QColor(0x10B981), "code", TileSpec::Form::tile, 72));
    shorts->addWidget(tile("receipt_long", "Log Viewer", "Stream server log live", "Live", QColor(0x0EA5E9), "log_viewer",
                           TileSpec::Form::tile, 72));
    shorts->addWidget(tile("schedule", "Cron Builder", "Buat & jadwalkan cron job", "Cron", QColor(0x0D9488), "cron",
                           TileSpec::Form::tile, 72));
    v->addLayout(shorts);
    return w;
}

QWidget *NarrowHomeTab::buildCommunication() {
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(kNarrowSide, 0, kNarrowSide, 0);
    TileSpec spec;
    spec.form = TileSpec::Form::wide;
    spec.icon = QStringLiteral("mark_email_unread");
    spec.title = QStringLiteral("Email");
    spec.subtitle = QStringLiteral("Gmail · Outlook · IMAP/SMTP · Multi-account");
    spec.badge = QStringLiteral("New");
    spec.accent = QColor(0xEA4335);
    spec.arrow = true;
    spec.height = 56;
    auto *t = new ToolTile(
        spec, [this] { openTool(QStringLiteral("email")); }, w);
    t->setProperty("toolId", QStringLiteral("email"));
    v->addWidget(t);
    return w;
}

QWidget *NarrowHomeTab::buildSecondary() {
    auto *w = new QWidget;
    auto *grid = new QGridLayout(w);
    grid->setContentsMargins(kNarrowSide, 0, kNarrowSide, 0);
    grid->setSpacing(10);
    struct Entry {
        const char *label, *sub, *badge, *icon;
        QColor color;
        const char *tool;
    };
    const Entry entries[] = {
        {"DB Monitor", "Monitoring performa realtime", "Live", "monitor_heart", QColor(0x10B981), "db_monitor"},
        {"ERD Viewer", "Diagram relasi antar tabel", "ERD", "account_tree", QColor(0x06B6D4), "erd"},
        {"Schema Compare", "Bandingkan struktur tabel", "Diff", "compare_arrows", QColor(0x6366F1), "schema"},
        {"Data Compare", "Bandingkan data baris per baris", "Diff", "difference", QColor(0x0EA5E9), "datadiff"},
        {"Migration Gen", "Generate kode migration", "Gen", "transform", QColor(0xFF2D20), "migration"},
        {"Docker Manager", "Kelola container & image", "Docker", "sailing", QColor(0x2496ED), "docker_manager"},
    };
    for (int i = 0; i < 6; ++i) {
        const Entry &e = entries[i];
        TileSpec spec;
        spec.icon = QString::fromLatin1(e.icon);
        spec.title = QString::fromUtf8(e.label);
        spec.subtitle = QString::fromUtf8(e.sub);
        spec.badge = QString::fromLatin1(e.badge);
        spec.accent = e.color;
        spec.height = 84;
        const QString id = QString::fromLatin1(e.tool);
        auto *t = new ToolTile(
            spec, [this, id] { openTool(id); }, w);
        t->setProperty("toolId", id);
        grid->addWidget(t, i / 2, i % 2);
    }
    return w;
}

QWidget *NarrowHomeTab::buildMoreHeader() {
    const auto &c = AppTheme::colors();
    auto *row = new TapArea([this] { toggleMoreTools(); }, nullptr);
    row->setObjectName(QStringLiteral("moreToolsHeader"));
    row->setStyleSheet(QStringLiteral("#moreToolsHeader { background: %1; border: 1px solid %2; border-radius: 14px; }")
                           .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(14, 10, 12, 10);
    h->setSpacing(8);
    h->addWidget(Kit::iconLabel(QStringLiteral("apps"), c.primary, 18, row));
    auto *title = Kit::label(QStringLiteral("MORE TOOLS"), c.onSurface, Kit::pt(8.5), 800, row);
    QFont f = title->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    title->setFont(f);
    h->addWidget(title, 1);
    auto *state =
        HomeCards::pill(QString(), m_expanded ? QStringLiteral("Sembunyikan") : QStringLiteral("Tampilkan"), c.primary, row);
    state->setProperty("moreToolsState", true);
    h->addWidget(state);
    h->addWidget(Kit::iconLabel(m_expanded ? QStringLiteral("keyboard_arrow_up") : QStringLiteral("keyboard_arrow_down"),
                                c.onSurfaceVariant, 20, row));
    return row;
}
