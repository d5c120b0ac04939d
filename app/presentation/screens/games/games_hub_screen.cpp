#include "presentation/screens/games/games_hub_screen.h"

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/games/bug_hunt_screen.h"
#include "presentation/screens/games/code_challenge_screen.h"
#include "presentation/screens/games/regex_quest_screen.h"
#include "presentation/screens/games/system_architect_screen.h"
#include "presentation/screens/games/typing_speed_screen.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/route_stack.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

QList<_GameCardContent> gamesHubCards() {
    const auto of = [](const char *key) { return AppStrings::of(QLatin1String(key)); };
    return {
        {QString::fromUtf8("\u2328\uFE0F"), "Typing Speed", "Code Typing Challenge", QColor(0xFF00ACD7), of("gameshub_typing_desc"),
         {QString::fromUtf8("⏱ Real-time WPM"), QString::fromUtf8("🎯 ") + of("gameshub_stat_accuracy"),
          QString::fromUtf8("🏆 ") + of("gameshub_stat_highscore_lang"), "3 Level", "14 " + of("gameshub_stat_languages")},
         [] { return new TypingSpeedScreen; }},
        {QString::fromUtf8("🧠"), "Code Challenge", "Algorithm & Logic Quiz", QColor(0xFF6366F1), of("gameshub_challenge_desc"),
         {QString::fromUtf8("⏱ 60 ") + of("gameshub_stat_seconds"), "12 " + of("gameshub_stat_questions"), "3 Difficulty",
          QString::fromUtf8("💡 Explanation"), QString::fromUtf8("🔥 Streak Bonus")},
         [] { return new CodeChallengeScreen; }},
        {QString::fromUtf8("\U0001F3D7\uFE0F"), "System Architect", "Design & Deploy Challenge", QColor(0xFF6366F1),
         of("gameshub_architect_desc"),
         {"5 Level", QString::fromUtf8("🔄 Load Balancer"), QString::fromUtf8("💾 Database"), QString::fromUtf8("📊 Scoring")},
         [] { return new SystemArchitectScreen; }},
        {QString::fromUtf8("🐛"), "Bug Hunt", "Spot the Error", QColor(0xFFF59E0B), of("gameshub_bughunt_desc"),
         {QString::fromUtf8("⏱ 30 ") + of("gameshub_stat_seconds"), QString::fromUtf8("🔍 10 Level"),
          QString::fromUtf8("💡 ") + of("gameshub_stat_explanation"), "6 " + of("gameshub_stat_categories")},
         [] { return new BugHuntScreen; }},
        {QString::fromUtf8("🧩"), "Regex Quest", "Pattern Matching Puzzle", QColor(0xFFEC4899), of("gameshub_regex_desc"),
         {"20 Level", QString::fromUtf8("✅ Live Validation"), QString::fromUtf8("💡 Hint System"), QString::fromUtf8("🏆 Score")},
         [] { return new RegexQuestScreen; }},
    };
}

// ---------------------------------------------------------------------------------------------
// A game's card.

_GameCard::_GameCard(const _GameCardContent &card, std::function<void()> onTap, QWidget *parent)
    : Kit::TapRow(std::move(onTap), parent), m_title(card.title), m_accent(card.accent) {
    setObjectName(QStringLiteral("gameCard_") + QString(card.title).remove(QLatin1Char(' ')));
    setCursor(Qt::PointingHandCursor);
    const auto &c = AppTheme::colors();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(18, 16, 18, 16);
    col->setSpacing(10);

    auto *head = new QHBoxLayout;
    head->setSpacing(14);
    auto *emoji = Kit::label(card.emoji, c.mainText, Kit::pt(20));
    emoji->setObjectName(QStringLiteral("gameCardEmoji"));
    emoji->setAlignment(Qt::AlignCenter);
    emoji->setFixedSize(52, 52);
    emoji->setStyleSheet(QStringLiteral("background: %1; border-radius: 14px;").arg(AppTheme::css(AppTheme::withOpacity(m_accent, 0.15))));
    head->addWidget(emoji, 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    auto *title = Kit::label(card.title, c.mainText, Kit::pt(14), QFont::Bold);
    title->setObjectName(QStringLiteral("gameCardTitle"));
    titleRow->addWidget(title, 1);
    Kit::BadgeLook look;
    look.background = m_accent;
    look.radius = 8;
    look.padX = 8;
    look.padY = 2;
    auto *play = Kit::badge(QStringLiteral("PLAY"), Qt::white, Kit::pt(8.5), QFont::Bold, look);
    play->setObjectName(QStringLiteral("gameCardPlay"));
    titleRow->addWidget(play, 0, Qt::AlignTop);
    names->addLayout(titleRow);
    auto *subtitle = Kit::label(card.subtitle, m_accent, Kit::pt(10.5), QFont::DemiBold);
    subtitle->setObjectName(QStringLiteral("gameCardSubtitle"));
    names->addWidget(subtitle);
    head->addLayout(names, 1);
    col->addLayout(head);

    auto *desc = Kit::paragraph(card.description, c.secondaryText, Kit::pt(10.5));
    desc->setObjectName(QStringLiteral("gameCardDescription"));
    desc->setTextFormat(Qt::PlainText);
    col->addWidget(desc);

    auto *chips = new QWidget;
    chips->setObjectName(QStringLiteral("gameCardChips"));
    auto *flow = new FlowLayout(chips, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    Kit::BadgeLook chipLook;
    chipLook.tint = 0.10;
    chipLook.radius = 10;
    chipLook.padX = 10;
    chipLook.padY = 3;
    for (const QString &text : card.chips) {
        auto *chip = Kit::badge(text, m_accent, Kit::pt(9), QFont::DemiBold, chipLook);
        chip->setObjectName(QStringLiteral("gameCardChip"));
        flow->addWidget(chip);
    }
    col->addWidget(chips);
    for (QLabel *l : findChildren<QLabel *>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_ripple.setDuration(350);
    m_ripple.setStartValue(0.0);
    m_ripple.setEndValue(1.0);
    QObject::connect(&m_ripple, &QVariantAnimation::valueChanged, this, [this] { update(); });
    QObject::connect(&m_ripple, &QVariantAnimation::finished, this, [this] { update(); });
}

QStringList _GameCard::texts() const {
    QStringList out;
    for (const char *name : {"gameCardEmoji", "gameCardTitle", "gameCardPlay", "gameCardSubtitle", "gameCardDescription"})
        if (auto *l = findChild<QLabel *>(QLatin1String(name))) out << l->text();
    for (QLabel *chip : findChildren<QLabel *>(QStringLiteral("gameCardChip"))) out << chip->text();
    return out;
}

void _GameCard::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        m_rippleAt = event->position();
        m_ripple.stop();
        m_ripple.start();
    }
    Kit::TapRow::mousePressEvent(event);
}

void _GameCard::paintEvent(QPaintEvent *) {
    const auto &c = AppTheme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
    p.fillPath(path, c.surfaceContainerLow);
    p.fillPath(path, AppTheme::withOpacity(m_accent, c.dark ? 0.10 : 0.05));
    p.setPen(QPen(AppTheme::withOpacity(m_accent, 0.30), 1));
    p.drawPath(path);
    if (m_ripple.state() == QAbstractAnimation::Running) {
        const qreal t = m_ripple.currentValue().toReal();
        const qreal reach = std::hypot(qreal(width()), qreal(height()));
        p.setClipPath(path);
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::withOpacity(m_accent, 0.16 * (1 - t)));
        p.drawEllipse(m_rippleAt, reach * t, reach * t);
    }
}

// ---------------------------------------------------------------------------------------------
// The header.

GamesHubHeader::GamesHubHeader(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("gamesHubHeader"));
    setFixedHeight(kExpanded);
    m_back = Kit::iconButton(QStringLiteral("arrow_back"), Qt::white, QString(), 22, this);
    m_back->setObjectName(QStringLiteral("gamesHubBack"));
    connect(m_back, &QPushButton::clicked, this, &GamesHubHeader::backClicked);

    m_block = new QWidget(this);
    auto *row = new QHBoxLayout(m_block);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *emoji = Kit::label(QString::fromUtf8("🎮"), Qt::white, Kit::pt(20));
    emoji->setAlignment(Qt::AlignCenter);
    emoji->setFixedSize(48, 48);
    emoji->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.20); border-radius: 14px;"));
    row->addWidget(emoji);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = Kit::label(QStringLiteral("Dev Games"), Qt::white, Kit::pt(18), QFont::Bold);
    title->setObjectName(QStringLiteral("gamesHubTitle"));
    texts->addWidget(title);
    m_tagline = Kit::label(AppStrings::of(QStringLiteral("gameshub_tagline")), QColor(255, 255, 255, 215), Kit::pt(10));
    m_tagline->setObjectName(QStringLiteral("gamesHubTagline"));
    texts->addWidget(m_tagline);
    row->addLayout(texts);
    m_block->setGraphicsEffect(new QGraphicsOpacityEffect(m_block));

    m_barTitle = Kit::label(QStringLiteral("Dev Games"), Qt::white, Kit::pt(14), QFont::Bold, this);
    m_barTitle->setObjectName(QStringLiteral("gamesHubBarTitle"));
    m_barTitle->setGraphicsEffect(new QGraphicsOpacityEffect(m_barTitle));
    place();
}

QString GamesHubHeader::tagline() const { return m_tagline->text(); }

void GamesHubHeader::setScrollOffset(int offset) {
    const int h = std::clamp(kExpanded - std::max(0, offset), kCollapsed, kExpanded);
    if (h == height()) return;
    setFixedHeight(h);
    place();
    update();
}

void GamesHubHeader::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

void GamesHubHeader::place() {
    // 1 while expanded, 0 once collapsed: the big block fades out and the bar title in.
    const qreal t = qreal(height() - kCollapsed) / (kExpanded - kCollapsed);
    m_back->adjustSize();
    m_back->move(10, (kCollapsed - m_back->height()) / 2);
    m_block->adjustSize();
    m_block->move(20, height() - m_block->height() - 16);
    m_block->setVisible(t > 0.05);
    static_cast<QGraphicsOpacityEffect *>(m_block->graphicsEffect())->setOpacity(std::clamp(t * 1.6 - 0.6, 0.0, 1.0));
    m_barTitle->adjustSize();
    m_barTitle->move(m_back->geometry().right() + 10, (kCollapsed - m_barTitle->height()) / 2);
    m_barTitle->setVisible(t < 0.4);
    static_cast<QGraphicsOpacityEffect *>(m_barTitle->graphicsEffect())->setOpacity(std::clamp(1 - t / 0.4, 0.0, 1.0));
}

void GamesHubHeader::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = AppTheme::isDark();
    QLinearGradient g(QPointF(0, 0), QPointF(width(), height()));
    g.setColorAt(0, dark ? QColor(0xFF312E81) : QColor(0xFF6366F1));
    g.setColorAt(1, dark ? QColor(0xFF581C87) : QColor(0xFFA855F7));
    p.fillRect(rect(), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 22));
    p.drawEllipse(QPointF(width() - 70, 30), 90, 90);
    p.setBrush(QColor(255, 255, 255, 14));
    p.drawEllipse(QPointF(width() - 220, height() + 10), 60, 60);
}

// ---------------------------------------------------------------------------------------------
// The screen.

GamesHubScreen::GamesHubScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("gamesHubScreen"));
    setWindowTitle(QStringLiteral("Dev Games"));
    setAttribute(Qt::WA_StyledBackground);
    rebuild();
}

void GamesHubScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_shownDark)) rebuild();
}

void GamesHubScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (m_scroll) m_scroll->setGeometry(rect());
    if (m_header) m_header->setFixedWidth(width());
}

void GamesHubScreen::rebuild() {
    m_shownDark = AppTheme::isDark();
    const auto &c = AppTheme::colors();
    setStyleSheet(QStringLiteral("#gamesHubScreen { background: %1; }").arg(AppTheme::css(c.pageBackground)));
    const int offset = m_scroll ? m_scroll->verticalScrollBar()->value() : 0;
    for (QWidget *old : {static_cast<QWidget *>(m_scroll), static_cast<QWidget *>(m_header)})
        if (old) {
            old->hide();
            old->deleteLater();
        }
    m_cards.clear();

    // The list scrolls under the pinned header; its first 160 px are the header's room.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("gamesHubList"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("gamesHubPage"));
    page->setStyleSheet(QStringLiteral("#gamesHubPage { background: transparent; }"));
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(20, GamesHubHeader::kExpanded + 20, 20, 24);
    col->setSpacing(16);
    for (const _GameCardContent &content : gamesHubCards()) {
        const auto open = content.open;
        auto *card = new _GameCard(content, [this, open] {
            // The hub stays beneath, unchanged; nothing comes back from the game's page.
            RouteStack::pushFrom(this, open());
        });
        col->addWidget(card);
        m_cards << card;
    }
    col->addStretch();
    m_scroll->setWidget(page);
    m_scroll->setGeometry(rect());
    m_scroll->show();

    m_header = new GamesHubHeader(this);
    m_header->setFixedWidth(width());
    m_header->move(0, 0);
    m_header->show();
    m_header->raise();
    connect(m_header, &GamesHubHeader::backClicked, this, &GamesHubScreen::backRequested);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, m_header, &GamesHubHeader::setScrollOffset);
    m_scroll->verticalScrollBar()->setValue(offset);
    m_header->setScrollOffset(m_scroll->verticalScrollBar()->value());
}

WF_TOOL_SCREEN(games, [](const ToolScreenContext &) -> QWidget * { return new GamesHubScreen; });
