#include "presentation/screens/shell/home_content.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/key_hint.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/providers/app_values.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/providers/placeholder_providers.h"
#include "presentation/providers/project_provider.h"
#include "presentation/providers/tasks_provider.h"
#include "presentation/providers/snippet_provider.h"
#include "presentation/providers/theme_provider.h"
#include "presentation/screens/shell/active_sessions_block.h"
#include "presentation/screens/shell/home_cards.h"
#include "presentation/screens/shell/home_tools_grid.h"
#include "presentation/screens/shell/live_sessions.h"
#include "presentation/screens/shell/productivity_section.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/screens/shell/tools_catalogue.h"
#include "presentation/screens/shell/topbar/topbar_indicators.h"
#include "presentation/widgets/donate_button.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/route_stack.h"

namespace HomeGreeting {
QString desktop(int hour) {
    if (hour < 12) return QStringLiteral("Good morning, Dev!");
    if (hour < 17) return QStringLiteral("Good afternoon, Dev!");
    return QStringLiteral("Good evening, Dev!");
}
} // namespace HomeGreeting

namespace {
constexpr int kSide = 24;

// A card of a catalogue tool, its badge for the current figures.
TileSpec tileOf(const ToolDef &d, const HomeCounts &counts, TileSpec::Form form, int height) {
    TileSpec spec;
    spec.form = form;
    spec.icon = d.icon;
    spec.title = d.title;
    spec.subtitle = d.subtitle;
    spec.badge = d.badgeFor(counts);
    spec.accent = d.color;
    spec.height = height;
    return spec;
}

} // namespace

HomeContent::HomeContent(std::function<void(int)> navigate, QWidget *parent) : QWidget(parent), m_navigate(std::move(navigate)) {
    setObjectName(QStringLiteral("homeContent"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("homeScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("homePage"));
    page->setAutoFillBackground(false);
    m_page = new QVBoxLayout(page);
    m_page->setContentsMargins(kSide, 0, kSide, 24);
    m_page->setSpacing(0);
    outer->addWidget(m_scroll);

    buildTopBar();
    m_page->addWidget(m_topBar);
    m_greetingSlot = HomeCards::slot(page);
    m_page->addWidget(m_greetingSlot);
    // The live sessions with the narrower margins of this page (the page adds its own).
    m_sessions = new ActiveSessionsBlock(0, page);
    m_page->addWidget(m_sessions);
    m_rowsSlot = HomeCards::slot(page);
    m_page->addWidget(m_rowsSlot);
    m_page->addWidget(HomeCards::sectionLabel(QStringLiteral("MORE TOOLS"), page));
    m_grid = new HomeToolsGrid(4, ToolsCatalogue::desktopExcluded(), m_navigate, page);
    m_page->addWidget(m_grid);
    m_page->addWidget(HomeCards::sectionLabel(QStringLiteral("PRODUCTIVITY"), page));
    m_productivity = new ProductivitySection(m_navigate, nullptr, page);
    m_page->addWidget(m_productivity);
    m_page->addSpacing(24);
    m_page->addStretch(1);
    m_scroll->setWidget(page);
    page->setAutoFillBackground(false); // setWidget turns it on
    m_scroll->viewport()->setAutoFillBackground(false);

    auto *registry = StoreRegistry::current();
    for (Store *s :
         {static_cast<Store *>(&registry->get<ConnectionProvider>()), static_cast<Store *>(&registry->get<NotesProvider>()),
          static_cast<Store *>(&registry->get<TasksProvider>()), static_cast<Store *>(&registry->get<ProjectProvider>()),
          static_cast<Store *>(&registry->get<ThemeProvider>()),
          static_cast<Store *>(&registry->get<ActiveSessionProvider>()), static_cast<Store *>(&registry->get<SnippetProvider>())})
        connect(s, &Store::changed, this, &HomeContent::scheduleRefresh);
    refresh();
}

void HomeContent::scheduleRefresh() {
    if (m_refreshQueued) return;
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshQueued = false;
        refresh();
    });
}

void HomeContent::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) scheduleRefresh();
}

void HomeContent::buildTopBar() {
    m_topBar = new QWidget;
    m_topBar->setObjectName(QStringLiteral("homeTopBar"));
    m_topBar->setFixedHeight(56);
    auto *h = new QHBoxLayout(m_topBar);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto *mark = new QLabel(m_topBar);
    mark->setObjectName(QStringLiteral("homeMark"));
    mark->setFixedSize(26, 26);
    mark->setAlignment(Qt::AlignCenter);
    h->addWidget(mark);
    // The title gives way first when the window is tight; the indicators keep their size.
    auto *title = new ElidedLabel(QStringLiteral("Wrenfold"), m_topBar);
    title->setObjectName(QStringLiteral("homeTitle"));
    h->addWidget(title, 1);
    h->addWidget(new TopbarIndicators(m_navigate, m_topBar));
    m_liveSlot = new QWidget(m_topBar);
    auto *lv = new QHBoxLayout(m_liveSlot);
    lv->setContentsMargins(0, 0, 0, 0);
    h->addWidget(m_liveSlot, 0, Qt::AlignVCenter);
    h->addWidget(new DonateButton(true, m_topBar));
    auto *theme = new QToolButton(m_topBar);
    theme->setObjectName(QStringLiteral("homeThemeButton"));
    theme->setAutoRaise(true);
    theme->setCursor(Qt::PointingHandCursor);
    connect(theme, &QToolButton::clicked, this, [] { stores<ThemeProvider>().toggle(); });
    m_themeButton = theme;
    h->addWidget(theme);
}

QWidget *HomeContent::buildGreeting() {
    const auto &c = AppTheme::colors();
    auto &connections = stores<ConnectionProvider>();
    const int connCount = int(connections.profiles().size());
    const HomeCounts counts = HomeCounts::read();
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("greetingCard"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    QColor a = AppTheme::withOpacity(c.primary, c.dark ? 0.22 : 0.10),
           b = AppTheme::withOpacity(c.secondary, c.dark ? 0.12 : 0.05);
    card->setStyleSheet(
        QStringLiteral("#greetingCard { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); "
                       "border: 1px solid %3; border-radius: 18px; }")
            .arg(AppTheme::css(a), AppTheme::css(b), AppTheme::css(AppTheme::withOpacity(c.primary, 0.25))));
    auto *h = new QHBoxLayout(card);
    h->setContentsMargins(22, 18, 18, 18);
    h->setSpacing(16);
    auto *left = new QVBoxLayout;
    left->setSpacing(6);
    auto *tag = Kit::label(QStringLiteral("WORKSPACE / ONLINE"), c.primary, Kit::pt(7.5), 700, card);
    tag->setFont([&] {
        QFont f = AppTheme::monospaceFont(7.5);
        f.setBold(true);
        return f;
    }());
    tag->setStyleSheet(tag->styleSheet() + QStringLiteral("background: %1; border-radius: 8px; padding: 2px 8px;")
                                               .arg(AppTheme::css(AppTheme::withOpacity(c.primary, 0.12))));
    left->addWidget(tag, 0, Qt::AlignLeft);
    auto *greeting =
        Kit::styled(new ElidedLabel(HomeGreeting::desktop(QTime::currentTime().hour()), card), c.onSurface, Kit::pt(17), 800);
    greeting->setObjectName(QStringLiteral("greetingText"));
    left->addWidget(greeting);
    QLabel *line = Kit::label(QStringLiteral("Control plane untuk koneksi, coding, dan pekerjaan Anda."), c.onSurfaceVariant,
                              Kit::pt(9), 400, card);
    line->setWordWrap(true);
    left->addWidget(line);
    // The pills wrap to a second row when the card is narrow.
    auto *pills = new QWidget(card);
    pills->setObjectName(QStringLiteral("greetingPills"));
    auto *pillFlow = new FlowLayout(pills, 8);
    pillFlow->addWidget(
        HomeCards::pill(QStringLiteral("hub"), QStringLiteral("%1 connections").arg(connCount), c.primary, pills));
    pillFlow->addWidget(
        HomeCards::pill(QStringLiteral("note"), QStringLiteral("%1 notes").arg(counts.notes), QColor(0xD97706), pills));
    pillFlow->addWidget(HomeCards::pill(QStringLiteral("pending_actions"), QStringLiteral("%1 pending").arg(counts.pendingTasks),
                                        QColor(0x10B981), pills));
    left->addSpacing(4);
    left->addWidget(pills);
    h->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    right->setSpacing(10);
    auto *search = new QToolButton(card);
    search->setObjectName(QStringLiteral("greetingPalette"));
    search->setCursor(Qt::PointingHandCursor);
    search->setIcon(MaterialIcons::icon(QStringLiteral("search"), c.primary, 20));
    search->setIconSize(QSize(20, 20));
    search->setFixedSize(40, 40);
    search->setToolTip(QStringLiteral("Command Palette (%1)").arg(KeyHint::of(QKeyCombination(Qt::ControlModifier, Qt::Key_K))));
    search->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 12px; }")
                              .arg(AppTheme::css(AppTheme::withOpacity(c.primary, 0.15))));
    connect(search, &QToolButton::clicked, this, [] { commandPaletteNotifier().bump(); });
    right->addWidget(search, 0, Qt::AlignRight);
    auto *status = new QWidget(card);
    status->setObjectName(QStringLiteral("statusBox"));
    status->setFixedWidth(106);
    status->setAttribute(Qt::WA_StyledBackground, true);
    status->setStyleSheet(QStringLiteral("#statusBox { background: %1; border: 1px solid %2; border-radius: 10px; }")
                              .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
    auto *sv = new QVBoxLayout(status);
    sv->setContentsMargins(10, 6, 10, 6);
    sv->setSpacing(0);
    auto *sh = new QHBoxLayout;
    sh->setSpacing(5);
    auto *dot = new QLabel(status);
    dot->setFixedSize(7, 7);
    dot->setStyleSheet(QStringLiteral("background: #10B981; border-radius: 3px;"));
    sh->addWidget(dot);
    auto *sys = Kit::label(QStringLiteral("SYSTEM"), c.onSurfaceVariant, Kit::pt(7), 600, status);
    sys->setFont(AppTheme::monospaceFont(7));
    sh->addWidget(sys, 1);
    sv->addLayout(sh);
    sv->addWidget(Kit::label(QStringLiteral("READY"), c.onSurface, Kit::pt(10), 800, status));
    right->addWidget(status, 0, Qt::AlignRight);
    right->addStretch(1);
    h->addLayout(right);
    return card;
}

QWidget *HomeContent::buildStats() {
    const auto &c = AppTheme::colors();
    const HomeCounts counts = HomeCounts::read();
    m_counters = {counts.savedConnections, counts.notes, counts.pendingTasks, counts.completedTasks};
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 16, 0, 0);
    h->setSpacing(12);
    struct Stat {
        const char *label, *icon;
        QColor color;
        int value;
    };
    const Stat stats[] = {{"Connections", "storage", c.primary, m_counters[0]},
                          {"Notes", "sticky_note_2", QColor(0xD97706), m_counters[1]},
                          {"Pending", "pending_actions", QColor(0xF59E0B), m_counters[2]},
                          {"Completed", "task_alt", QColor(0x10B981), m_counters[3]}};
    for (const Stat &s : stats) {
        auto *card = new QWidget(row);
        card->setObjectName(QStringLiteral("statCard"));
        card->setAttribute(Qt::WA_StyledBackground, true);
        card->setStyleSheet(QStringLiteral("#statCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
                                .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
        auto *cv = new QHBoxLayout(card);
        cv->setContentsMargins(14, 12, 14, 12);
        cv->setSpacing(12);
        auto *tile = new QLabel(card);
        tile->setFixedSize(36, 36);
        tile->setAlignment(Qt::AlignCenter);
        tile->setPixmap(MaterialIcons::pixmap(QString::fromLatin1(s.icon), s.color, 18, devicePixelRatioF()));
        tile->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 9px;").arg(AppTheme::css(AppTheme::withOpacity(s.color, 0.14))));
        cv->addWidget(tile);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *value = Kit::label(QString::number(s.value), c.onSurface, Kit::pt(15), 800, card);
        value->setObjectName(QStringLiteral("statValue"));
        texts->addWidget(value);
        auto *label =
            Kit::styled(new ElidedLabel(QString::fromLatin1(s.label).toUpper(), card), c.onSurfaceVariant, Kit::pt(7), 600);
        QFont f = AppTheme::monospaceFont(7);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
        label->setFont(f);
        texts->addWidget(label);
        cv->addLayout(texts, 1);
        h->addWidget(card, 1);
    }
    return row;
}

QWidget *HomeContent::buildCoreTools() {
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    const HomeCounts counts = HomeCounts::read();
    for (const char *id : {"db", "ssh", "rest", "sftp", "mac_cleaner"}) {
        const ToolDef d = ToolsCatalogue::byIdOrFirst(QString::fromLatin1(id));
        const TileSpec spec = tileOf(d, counts, TileSpec::Form::tile, 92);
        const QString toolId = d.id;
        auto *tile = new ToolTile(
            spec,
            [this, toolId] {
                const int index = ToolsCatalogue::navIndexFor(toolId);
                if (index >= 1) {
                    if (m_navigate) m_navigate(index);
                    return;
                }
                ToolScreenContext ctx;
                ctx.host = ToolScreenContext::Host::page;
                RouteStack::pushFrom(this, ToolScreens::create(toolId, ctx));
            },
            row);
        tile->setProperty("toolId", toolId);
        h->addWidget(tile, 1);
    }
    return row;
}

QWidget *HomeContent::buildVibeCoding() {
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    struct Vibe {
        const char *badge;
        QRgb color;
        const char *icon, *label;
        int navIdx;
        const char *sub;
    };
    const Vibe rows[] = {
        {"AI", 0x8B5CF6, "auto_awesome", "AI Assistant", 24, "Gemini · Claude · GPT"},
        {"New", 0xF59E0B, "bolt", "Quick Commands", 25, "SSH 1-tap shortcuts"},
        {"Run", 0x6366F1, "play_circle", "Code Runner", 16, "13 bahasa pemrograman"},
        {"New", 0x10B981, "code", "Code Editor", 26, "Edit file via SFTP remote"},
        {"Live", 0x0EA5E9, "receipt_long", "Log Viewer", 27, "Stream server log live"},
    };
    for (const Vibe &v : rows) {
        TileSpec spec;
        spec.icon = QString::fromLatin1(v.icon);
        spec.title = QString::fromUtf8(v.label);
        spec.subtitle = QString::fromUtf8(v.sub);
        spec.badge = QString::fromLatin1(v.badge);
        spec.accent = QColor(v.color);
        spec.height = 92;
        const int index = v.navIdx;
        auto *tile = new ToolTile(
            spec,
            [this, index] {
                if (m_navigate) m_navigate(index);
            },
            row);
        tile->setProperty("navIndex", index);
        h->addWidget(tile, 1);
    }
    return row;
}

QWidget *HomeContent::buildAnalysis() {
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    const HomeCounts counts = HomeCounts::read();
    for (const char *id : {"schema", "datadiff"}) {
        const ToolDef d = ToolsCatalogue::byIdOrFirst(QString::fromLatin1(id));
        const TileSpec spec = tileOf(d, counts, TileSpec::Form::wide, 64);
        const int index = ToolsCatalogue::navIndexFor(d.id);
        auto *tile = new ToolTile(
            spec,
            [this, index] {
                if (m_navigate) m_navigate(index);
            },
            row);
        tile->setProperty("navIndex", index);
        h->addWidget(tile, 1);
    }
    return row;
}

void HomeContent::refresh() {
    const auto &c = AppTheme::colors();
    // Top bar: the mark, the live-session pill and the theme button follow the stores.
    if (auto *mark = m_topBar->findChild<QLabel *>(QStringLiteral("homeMark"))) {
        mark->setPixmap(MaterialIcons::pixmap(QStringLiteral("terminal"), c.onPrimary, 16, devicePixelRatioF()));
        mark->setStyleSheet(QStringLiteral("background: %1; border-radius: 7px;").arg(AppTheme::css(c.primary)));
    }
    if (auto *title = m_topBar->findChild<QLabel *>(QStringLiteral("homeTitle"))) {
        QFont f = AppTheme::font(AppTheme::TextRole::titleMedium);
        f.setBold(true);
        title->setFont(f);
        title->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurface)));
    }
    m_liveCount = LiveSessions::liveCount(stores<ActiveSessionProvider>());
    if (auto *old = m_liveSlot->findChild<QWidget *>(QStringLiteral("homePill"))) {
        old->hide();
        old->deleteLater();
    }
    if (m_liveCount > 0) {
        QWidget *pill = HomeCards::pill(QStringLiteral("fiber_manual_record"), QStringLiteral("%1 active").arg(m_liveCount),
                                        QColor(0x10B981), m_liveSlot);
        pill->setProperty("livePill", true);
        m_liveSlot->layout()->addWidget(pill);
    }
    m_liveSlot->setVisible(m_liveCount > 0);
    const bool dark = stores<ThemeProvider>().isDark();
    auto *theme = static_cast<QToolButton *>(m_themeButton);
    theme->setIcon(
        MaterialIcons::icon(dark ? QStringLiteral("light_mode") : QStringLiteral("dark_mode"), c.onSurfaceVariant, 18));
    theme->setToolTip(dark ? QStringLiteral("Light Mode") : QStringLiteral("Dark Mode"));

    HomeCards::replaceSlot(m_greetingSlot, buildGreeting());
    auto *rows = new QWidget;
    auto *v = new QVBoxLayout(rows);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(buildStats());
    v->addWidget(HomeCards::sectionLabel(QStringLiteral("CORE TOOLS"), rows));
    v->addWidget(buildCoreTools());
    v->addWidget(HomeCards::sectionLabel(QStringLiteral("VIBE CODING"), rows));
    v->addWidget(buildVibeCoding());
    v->addWidget(HomeCards::sectionLabel(QStringLiteral("DATA & ANALISIS"), rows));
    v->addWidget(buildAnalysis());
    HomeCards::replaceSlot(m_rowsSlot, rows);
}
