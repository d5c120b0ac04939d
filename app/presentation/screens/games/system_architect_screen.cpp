#include "presentation/screens/games/system_architect_screen.h"

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "platform/haptics.h"
#include "platform/preferences.h"
#include "presentation/screens/games/quiz_game_parts.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/scale_entrance.h"
#include "presentation/widgets/kit/tap_row.h"
#include "presentation/widgets/overlay_panel.h"

#include <QCloseEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

namespace sysarch {

// ---------------------------------------------------------------------------------------------
// The catalogue and the levels.

QString toString(_CompType type) {
    static const char *const names[kCompTypeCount] = {"cdn",          "firewall", "loadBalancer", "apiGateway", "webServer",
                                                      "microservice", "cache",    "database",     "queue",      "storage"};
    return QStringLiteral("_CompType.") + QLatin1String(names[int(type)]);
}

std::optional<_CompType> compTypeNamed(const QString &name) {
    for (int i = 0; i < kCompTypeCount; ++i) {
        const auto type = _CompType(i);
        if (toString(type).mid(10) == name) return type;
    }
    return std::nullopt;
}

const QList<_Component> &_components() {
    static const QList<_Component> catalogue = {
        {_CompType::cdn, "CDN", "\U0001F310", "Global content delivery", QColor(0xFF0EA5E9), 100000, 5, 20},
        {_CompType::firewall, "Firewall", "\U0001F6E1\uFE0F", "Security layer", QColor(0xFFEF4444), 50000, 2, 30},
        {_CompType::loadBalancer, "Load Balancer", "\u2696\uFE0F", "Distribute traffic", QColor(0xFF6366F1), 50000, 5, 50},
        {_CompType::apiGateway, "API Gateway", "\U0001F500", "Route & auth", QColor(0xFFEC4899), 30000, 10, 40},
        {_CompType::webServer, "Web Server", "\U0001F5A5\uFE0F", "Handle HTTP requests", QColor(0xFF10B981), 5000, 20, 15},
        {_CompType::microservice, "Microservice", "\u2699\uFE0F", "Specific business logic", QColor(0xFF8B5CF6), 3000, 30, 20},
        {_CompType::cache, "Cache (Redis)", "\u26A1", "In-memory store", QColor(0xFFD97706), 100000, 1, 25},
        {_CompType::database, "Database", "\U0001F5C4\uFE0F", "Persistent storage", QColor(0xFF3B82F6), 2000, 50, 80},
        {_CompType::queue, "Message Queue", "\U0001F4EC", "Async processing", QColor(0xFFF59E0B), 20000, 5, 15},
        {_CompType::storage, "Object Storage", "\U0001F4E6", "File & asset storage", QColor(0xFF64748B), 5000, 80, 10},
    };
    return catalogue;
}

const _Component *_compByType(_CompType type) {
    for (const _Component &c : _components())
        if (c.type == type) return &c;
    return nullptr;
}

namespace {
// One level as its table file writes it; a slot is "label ; category ; kinds".
struct SysArchLevelRow {
    int level;
    QString icon;
    QString title;
    int targetRps;
    int maxLatencyMs;
    int budget;
    QString description;
    QString idealFlow;
    QStringList slotRows;
};

const QList<SysArchLevelRow> &sysArchLevelRows() {
    static const QList<SysArchLevelRow> rows = {
#include "system_architect_levels.inc"
    };
    return rows;
}
} // namespace

QList<_Challenge> _buildChallenges() {
    QList<_Challenge> out;
    for (const SysArchLevelRow &row : sysArchLevelRows()) {
        _Challenge c;
        c.level = row.level;
        c.title = row.title;
        c.icon = row.icon;
        c.description = row.description;
        c.targetRps = row.targetRps;
        c.maxLatencyMs = row.maxLatencyMs;
        c.budget = row.budget;
        c.idealFlow = row.idealFlow;
        for (const QString &text : row.slotRows) {
            const QStringList parts = text.split(QStringLiteral(" ; "));
            _Slot slot;
            slot.id = QStringLiteral("s") + QString::number(c.slots_.size() + 1);
            slot.label = parts.value(0);
            slot.category = parts.value(1);
            for (const QString &name : parts.value(2).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                if (auto type = compTypeNamed(name)) slot.accepts << *type;
            // The answer is the slot's first kind.
            if (!slot.accepts.isEmpty()) c.solution << slot.accepts.first();
            c.slots_ << slot;
        }
        out << c;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Grading.

Grade grade(const _Challenge &challenge) {
    Grade g;
    bool first = true;
    for (int i = 0; i < int(challenge.slots_.size()); ++i) {
        const _Slot &slot = challenge.slots_.at(i);
        if (!slot.selected) continue;
        if (i < int(challenge.solution.size()) && *slot.selected == challenge.solution.at(i)) ++g.correct;
        const _Component *c = _compByType(*slot.selected);
        if (!c) continue;
        // Later slots weigh more: each one halves the estimate so far in with its own capacity.
        g.estimateRps = first ? c->capacityRps : (g.estimateRps + c->capacityRps) / 2;
        first = false;
        g.latencyMs += c->latencyMs;
        g.costPerMonth += c->costPerMonth;
    }
    const int n = int(challenge.slots_.size());
    g.accuracy = n == 0 ? 0 : (200 * g.correct + n) / (2 * n); // rounded, halves up
    return g;
}

int scoreOf(const _Challenge &challenge, const Grade &g, int elapsed, bool timedOut) {
    int score = g.accuracy * 10;
    if (g.estimateRps >= challenge.targetRps) score += 200;
    if (g.latencyMs <= challenge.maxLatencyMs) score += 200;
    if (g.costPerMonth <= challenge.budget) score += 100;
    if (!timedOut) score += 2 * (120 - elapsed);
    return score;
}

} // namespace sysarch


// ---------------------------------------------------------------------------------------------
// The game.

_SystemArchitectScreenState::_SystemArchitectScreenState(QObject *parent) : QObject(parent), _challenges(sysarch::_buildChallenges()) {
    connect(&_timer, &QTimer::timeout, this, &_SystemArchitectScreenState::tick);
    _loadProgress();
}

bool _SystemArchitectScreenState::_allFilled() const {
    const auto &blueprint = _challenge().slots_;
    return std::all_of(blueprint.begin(), blueprint.end(), [](const sysarch::_Slot &s) { return s.selected.has_value(); });
}

QString _SystemArchitectScreenState::_timerStr() const {
    const int remaining = _timeLimit - _elapsed;
    return QStringLiteral("%1:%2").arg(remaining / 60, 2, 10, QLatin1Char('0')).arg(remaining % 60, 2, 10, QLatin1Char('0'));
}

QColor _SystemArchitectScreenState::timerColor() const { return QuizGame::timeColor(_timeLimit - _elapsed, 60, 30); }

QString _SystemArchitectScreenState::_fmtNum(int n) {
    if (n < 1000) return QString::number(n);
    return QString::number((n + 500) / 1000) + QLatin1Char('K');
}

void _SystemArchitectScreenState::_loadProgress() {
    // Read on a later turn, as the store's completion arrives after the screen opened.
    QTimer::singleShot(0, this, [this] {
        if (m_detached) return;
        const int stored = std::clamp(Preferences::instance().getInt(kProgressKey, 0), 0, int(_challenges.size()));
        _maxLevel = std::max(_maxLevel, stored);
        _progressLoaded = true;
        emit changed();
    });
}

void _SystemArchitectScreenState::_saveProgress(int level) {
    if (_maxLevel >= level) return;
    QTimer::singleShot(0, this, [this, level] {
        if (m_detached || _maxLevel >= level) return;
        // Not below what the store holds: a pass before the first read completes must not lower it.
        if (Preferences::instance().getInt(kProgressKey, 0) < level && !Preferences::instance().setInt(kProgressKey, level))
            return; // a failed write keeps the next level locked
        _maxLevel = level;
        emit changed();
    });
}

void _SystemArchitectScreenState::_startTimer() {
    if (_timerRunning || m_detached) return;
    _timerRunning = true;
    _elapsed = 0;
    _timer.start(m_tickMs);
    emit changed();
}

void _SystemArchitectScreenState::tick() {
    if (m_detached) return;
    ++_elapsed;
    if (_elapsed >= _timeLimit) {
        _timer.stop();
        _timerRunning = false;
        _submitAnswer(true);
        return;
    }
    emit changed();
}

void _SystemArchitectScreenState::_submitAnswer(bool timedOut) {
    if (m_detached) return;
    _timer.stop();
    _timerRunning = false;
    const sysarch::_Challenge &c = _challenge();
    const sysarch::Grade g = sysarch::grade(c);
    _score = sysarch::scoreOf(c, g, _elapsed, timedOut);
    _showResult = true;
    _showIdeal = false;
    emit changed();
    emit resultShown();
    if (g.accuracy >= 70) _saveProgress(_levelIndex + 1);
    Haptics::medium();
}

void _SystemArchitectScreenState::clearSlots(int levelIndex) {
    for (sysarch::_Slot &slot : _challenges[levelIndex].slots_) slot.selected.reset();
}

void _SystemArchitectScreenState::resetAttempt() {
    _timer.stop();
    _showResult = false;
    _score = 0;
    _elapsed = 0;
    _timerRunning = false;
    _showIdeal = false;
    clearSlots(_levelIndex);
}

void _SystemArchitectScreenState::_retryLevel() {
    resetAttempt();
    emit changed();
}

void _SystemArchitectScreenState::_nextLevel() {
    if (_levelIndex >= int(_challenges.size()) - 1) return;
    ++_levelIndex;
    resetAttempt();
    emit changed();
}

void _SystemArchitectScreenState::selectLevel(int index) {
    if (index < 0 || index >= int(_challenges.size()) || index > _maxLevel) return;
    _levelIndex = index;
    resetAttempt();
    emit changed();
}

void _SystemArchitectScreenState::choose(int slot, std::optional<sysarch::_CompType> type) {
    auto &blueprint = _challenges[_levelIndex].slots_;
    if (m_detached || _showResult || slot < 0 || slot >= int(blueprint.size())) return;
    blueprint[slot].selected = type;
    emit changed();
}

void _SystemArchitectScreenState::showIdeal() {
    _showIdeal = true;
    emit changed();
}

void _SystemArchitectScreenState::detach() {
    m_detached = true;
    _timer.stop();
}

// ---------------------------------------------------------------------------------------------
// Small views.

namespace {

// One requirement: small bold monospace text in its colour on a 12 % tint.
QLabel *_ReqBadge(const QString &text, const QColor &color) {
    Kit::BadgeLook look;
    look.tint = 0.12;
    look.radius = 8;
    look.padX = 8;
    look.padY = 3;
    auto *badge = Kit::badge(text, color, Kit::pt(9), QFont::Bold, look);
    QFont f = badge->font();
    f.setFamily(AppTheme::robotoMonoFamily());
    badge->setFont(f);
    return badge;
}

// The icon, the value in bold in its colour and the caption, on an 8 % tint with a 20 % border.
QWidget *_ResultTile2(const QString &value, const QString &label, const QString &icon, const QColor &color, const char *name) {
    auto *tile = new QWidget;
    tile->setObjectName(QLatin1String(name));
    tile->setAttribute(Qt::WA_StyledBackground);
    tile->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                            .arg(QLatin1String(name), AppTheme::css(AppTheme::withOpacity(color, 0.08)),
                                 AppTheme::css(AppTheme::withOpacity(color, 0.20))));
    auto *col = new QVBoxLayout(tile);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(2);
    col->addWidget(Kit::label(icon, color, Kit::pt(16)), 0, Qt::AlignHCenter);
    auto *v = Kit::label(value, color, Kit::pt(15), QFont::Bold);
    v->setObjectName(QLatin1String(name) + QStringLiteral("Value"));
    col->addWidget(v, 0, Qt::AlignHCenter);
    col->addWidget(Kit::label(label, AppTheme::colors().secondaryText, Kit::pt(9)), 0, Qt::AlignHCenter);
    return tile;
}

} // namespace

struct SysArchCardLook {
    QColor fill;
    QColor border;
};

// A blueprint card: its fill and border move to a new look over 250 ms.
class SysArchSlotCard : public Kit::TapRow {
public:
    SysArchSlotCard(int index, std::function<void()> onTap) : Kit::TapRow(std::move(onTap)) {
        setObjectName(QStringLiteral("sysArchSlot") + QString::number(index + 1));
        setCursor(Qt::PointingHandCursor);
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(12, 12, 12, 12);
        m_layout->setSpacing(4);
        m_fade.setDuration(250);
        m_fade.setStartValue(0.0);
        m_fade.setEndValue(1.0);
        QObject::connect(&m_fade, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

    void showSlot(const sysarch::_Slot &slot) {
        if (m_shown && m_selected == slot.selected) return;
        const auto &c = AppTheme::colors();
        const sysarch::_Component *comp = slot.selected ? sysarch::_compByType(*slot.selected) : nullptr;
        Kit::clearLayout(m_layout, Kit::ClearMode::Detach);
        SysArchCardLook look;
        if (comp) {
            look = {AppTheme::withOpacity(comp->color, 0.10), comp->color};
            auto *head = new QHBoxLayout;
            auto *icon = Kit::label(comp->icon, comp->color, Kit::pt(18));
            icon->setFixedHeight(28);
            head->addWidget(icon, 0, Qt::AlignVCenter);
            head->addStretch();
            Kit::BadgeLook bl;
            bl.tint = 0.15;
            bl.radius = 6;
            bl.padX = 6;
            bl.padY = 1;
            head->addWidget(Kit::badge(slot.category, comp->color, Kit::pt(8), QFont::Bold, bl), 0, Qt::AlignVCenter);
            m_layout->addLayout(head);
            auto *name = Kit::label(comp->name, comp->color, Kit::pt(11), QFont::Bold);
            name->setObjectName(QStringLiteral("sysArchSlotName"));
            m_layout->addWidget(name);
            m_layout->addWidget(Kit::label(slot.label, c.secondaryText, Kit::pt(9)));
        } else {
            look = {c.surfaceContainerLow, AppTheme::withOpacity(c.outlineVariant, 0.6)};
            auto *plus = Kit::iconLabel(QStringLiteral("add"), c.secondaryText, 22);
            plus->setFixedHeight(28);
            m_layout->addWidget(plus, 0, Qt::AlignHCenter);
            auto *label = Kit::label(slot.label, c.mainText, Kit::pt(10.5), QFont::DemiBold);
            label->setObjectName(QStringLiteral("sysArchSlotName"));
            label->setAlignment(Qt::AlignCenter);
            m_layout->addWidget(label, 0, Qt::AlignHCenter);
            m_layout->addWidget(Kit::label(slot.category, c.secondaryText, Kit::pt(8.5)), 0, Qt::AlignHCenter);
        }
        m_from = m_shown ? current() : look;
        m_to = look;
        m_fade.stop();
        if (m_shown && isVisible()) m_fade.start();
        m_shown = true;
        m_selected = slot.selected;
        update();
    }
    QColor border() const { return m_to.border; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const SysArchCardLook look = current();
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
        p.fillPath(path, look.fill);
        p.setPen(QPen(look.border, 1.5));
        p.drawPath(path);
    }

private:
    SysArchCardLook current() const {
        if (m_fade.state() != QAbstractAnimation::Running) return m_to;
        const qreal t = m_fade.currentValue().toReal();
        return {QuizGame::mix(m_from.fill, m_to.fill, t), QuizGame::mix(m_from.border, m_to.border, t)};
    }
    QVBoxLayout *m_layout;
    QVariantAnimation m_fade;
    SysArchCardLook m_from, m_to;
    bool m_shown = false;
    std::optional<sysarch::_CompType> m_selected;
};

namespace {
QString sysArchLevelChipText(const _SystemArchitectScreenState &s, int i) {
    const bool locked = i > s._maxLevel;
    return (locked ? QString::fromUtf8("🔒") : s._challenges.at(i).icon) + QStringLiteral(" Lv ") + QString::number(i + 1);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The screen.

SystemArchitectScreen::SystemArchitectScreen(QWidget *parent) : QWidget(parent), m_state(new _SystemArchitectScreenState(this)) {
    setObjectName(QStringLiteral("sysArchScreen"));
    setWindowTitle(QStringLiteral("System Architect"));
    setAttribute(Qt::WA_StyledBackground);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    connect(m_state, &_SystemArchitectScreenState::changed, this, &SystemArchitectScreen::refresh);
    connect(m_state, &_SystemArchitectScreenState::resultShown, this, [this] {
        // A time-out can come while the picker is open; its choices no longer apply.
        if (m_picker) m_picker->close();
        if (m_entrance) m_entrance->start();
    });
    rebuild();
}

SystemArchitectScreen::~SystemArchitectScreen() { m_state->detach(); }

QList<QWidget *> SystemArchitectScreen::cards() const { return {m_cards.begin(), m_cards.end()}; }

void SystemArchitectScreen::closeEvent(QCloseEvent *event) {
    m_state->detach();
    if (m_picker) m_picker->close();
    QWidget::closeEvent(event);
}

void SystemArchitectScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_shownDark)) rebuild();
}

void SystemArchitectScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (!m_state->_showResult && cardWidth() != m_shown.cardWidth) refresh();
}

int SystemArchitectScreen::cardWidth() const { return std::max(120, (width() - 52) / 2); }

void SystemArchitectScreen::rebuild() {
    m_shownDark = AppTheme::isDark();
    m_built = false;
    Kit::clearLayout(m_root, Kit::ClearMode::Detach);
    const auto &c = AppTheme::colors();
    setStyleSheet(QStringLiteral("#sysArchScreen { background: %1; }").arg(AppTheme::css(c.pageBackground)));

    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("sysArchTopBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#sysArchTopBar { background: %1; border-bottom: 1px solid %2; }")
                           .arg(AppTheme::css(c.topBarBackground), AppTheme::css(c.divider)));
    auto *top = new QHBoxLayout(bar);
    top->setContentsMargins(8, 6, 16, 6);
    auto *back = Kit::iconButton(QStringLiteral("arrow_back"), c.topBarIcon, QString(), 20);
    back->setObjectName(QStringLiteral("sysArchBack"));
    connect(back, &QPushButton::clicked, this, &SystemArchitectScreen::backRequested);
    top->addWidget(back);
    top->addWidget(Kit::label(QStringLiteral("SYSTEM ARCHITECT"), c.topBarTitle, Kit::pt(14), QFont::Bold));
    top->addStretch();
    Kit::BadgeLook pill;
    pill.tint = 0.15;
    pill.radius = 12;
    pill.padX = 10;
    pill.padY = 3;
    m_timer = Kit::badge(QString(), QuizGame::kGreen, Kit::pt(11), QFont::Bold, pill);
    m_timer->setObjectName(QStringLiteral("sysArchTimer"));
    top->addWidget(m_timer);
    m_root->addWidget(bar);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("sysArchPage"));
    page->setStyleSheet(QStringLiteral("#sysArchPage { background: transparent; }"));
    m_body = new QVBoxLayout(page);
    m_body->setContentsMargins(20, 16, 20, 20);
    m_body->setSpacing(14);
    scroll->setWidget(page);
    m_root->addWidget(scroll, 1);
    refresh();
}

void SystemArchitectScreen::refreshTimer() {
    const QColor color = m_state->timerColor();
    Kit::BadgeLook pill;
    pill.tint = 0.15;
    pill.radius = 12;
    pill.padX = 10;
    pill.padY = 3;
    m_timer->setText(QString::fromUtf8("⏱ ") + m_state->_timerStr());
    m_timer->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 12px; padding: 3px 10px;")
                               .arg(AppTheme::css(color), AppTheme::css(AppTheme::withOpacity(color, 0.15))));
}

void SystemArchitectScreen::refresh() {
    const auto &s = *m_state;
    refreshTimer();
    // A tick, or a choice that keeps the view's shape, leaves the view standing: the cards move
    // to their new look and a running result entrance goes on.
    const Shown now{s._levelIndex, s._showResult, s._showIdeal, s._allFilled(), s._maxLevel, cardWidth(), m_shownDark};
    if (m_built && now == m_shown) {
        if (!s._showResult)
            for (int i = 0; i < int(m_cards.size()); ++i) m_cards[i]->showSlot(s._challenge().slots_.at(i));
        return;
    }
    // The unlocked levels change only the game view's chips.
    if (m_built && s._showResult && m_shown.result && now.level == m_shown.level && now.ideal == m_shown.ideal) {
        m_shown = now;
        return;
    }
    m_built = true;
    m_shown = now;
    Kit::clearLayout(m_body, Kit::ClearMode::Detach);
    m_chips.clear();
    m_cards.clear();
    m_resultPanel = nullptr;
    m_entrance = nullptr;
    if (s._showResult) _buildResult();
    else _buildGame();
    m_body->addStretch();
}

void SystemArchitectScreen::_buildGame() {
    const auto &s = *m_state;
    const auto &c = AppTheme::colors();
    const sysarch::_Challenge &ch = s._challenge();

    // The level strip.
    auto *strip = new QScrollArea;
    strip->setObjectName(QStringLiteral("sysArchStrip"));
    strip->setFrameShape(QFrame::NoFrame);
    strip->setWidgetResizable(true);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    strip->setFixedHeight(48);
    strip->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *chipsHolder = new QWidget;
    chipsHolder->setObjectName(QStringLiteral("sysArchChips"));
    chipsHolder->setStyleSheet(QStringLiteral("#sysArchChips { background: transparent; }"));
    auto *chips = new QHBoxLayout(chipsHolder);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    for (int i = 0; i < int(s._challenges.size()); ++i) {
        const bool current = i == s._levelIndex;
        const bool locked = i > s._maxLevel;
        auto *chip = new QPushButton(sysArchLevelChipText(s, i));
        chip->setObjectName(QStringLiteral("sysArchChip") + QString::number(i + 1));
        chip->setFont(Kit::labelFont(Kit::pt(9.5), QFont::DemiBold));
        chip->setFocusPolicy(Qt::NoFocus);
        chip->setStyleSheet(current ? QStringLiteral("QPushButton { color: %1; background: %2; border: 2px solid %1; border-radius: 14px; "
                                                     "padding: 5px 12px; }")
                                          .arg(AppTheme::css(c.primary), AppTheme::css(AppTheme::withOpacity(c.primary, 0.15)))
                                    : QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2; "
                                                     "border-radius: 14px; padding: 6px 13px; }")
                                          .arg(AppTheme::css(c.mainText), AppTheme::css(AppTheme::withOpacity(c.outlineVariant, 0.6))));
        if (locked) {
            auto *fade = new QGraphicsOpacityEffect(chip);
            fade->setOpacity(0.4);
            chip->setGraphicsEffect(fade);
        } else {
            chip->setCursor(Qt::PointingHandCursor);
        }
        connect(chip, &QPushButton::clicked, this, [this, i] { m_state->selectLevel(i); });
        chips->addWidget(chip);
        m_chips << chip;
    }
    chips->addStretch();
    strip->setWidget(chipsHolder);
    m_body->addWidget(strip);

    // The challenge card.
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("sysArchChallenge"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#sysArchChallenge { background: %1; border: 1px solid %2; border-radius: 14px; }")
                            .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
    auto *cc = new QVBoxLayout(card);
    cc->setContentsMargins(16, 14, 16, 14);
    cc->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(Kit::label(ch.icon, c.mainText, Kit::pt(20)));
    auto *title = Kit::label(QStringLiteral("Level ") + QString::number(ch.level) + QStringLiteral(": ") + ch.title, c.mainText,
                             Kit::pt(14), QFont::Bold);
    title->setObjectName(QStringLiteral("sysArchTitle"));
    head->addWidget(title, 1);
    cc->addLayout(head);
    auto *reqs = new QHBoxLayout;
    reqs->setSpacing(8);
    reqs->addWidget(_ReqBadge(_SystemArchitectScreenState::_fmtNum(ch.targetRps) + QStringLiteral(" rps"), QuizGame::kGreen));
    reqs->addWidget(_ReqBadge(QStringLiteral("<") + QString::number(ch.maxLatencyMs) + QStringLiteral("ms"), QuizGame::kAmber));
    reqs->addWidget(_ReqBadge(QStringLiteral("$") + QString::number(ch.budget) + QStringLiteral("/mo"), QColor(0xFF3B82F6)));
    reqs->addStretch();
    cc->addLayout(reqs);
    auto *desc = Kit::paragraph(ch.description, c.secondaryText, Kit::pt(10.5));
    desc->setObjectName(QStringLiteral("sysArchDescription"));
    desc->setTextFormat(Qt::PlainText);
    cc->addWidget(desc);
    m_body->addWidget(card);

    m_body->addWidget(Kit::caption(AppStrings::of(QStringLiteral("sysarch_design_architecture")), c.secondaryText, Kit::pt(9), QFont::Bold, 1.2));
    _buildBlueprint();

    if (s._allFilled()) {
        auto *submit = Kit::filledButton(QColor(0xFF6366F1), QStringLiteral("check"),
                                         AppStrings::of(QStringLiteral("sysarch_submit_architecture")));
        submit->setObjectName(QStringLiteral("sysArchSubmit"));
        submit->setMinimumHeight(46);
        connect(submit, &QPushButton::clicked, this, [this] { m_state->_submitAnswer(false); });
        m_body->addWidget(submit);
    } else {
        auto *hintRow = new QHBoxLayout;
        hintRow->addStretch();
        hintRow->addWidget(Kit::iconLabel(QStringLiteral("info_outline"), c.secondaryText, 16));
        auto *hint = Kit::label(AppStrings::of(QStringLiteral("sysarch_fill_all")) + QLatin1Char(' ') + QString::number(ch.slots_.size()) +
                                    QLatin1Char(' ') + AppStrings::of(QStringLiteral("sysarch_slots_to_submit")),
                                c.secondaryText, Kit::pt(10));
        hint->setObjectName(QStringLiteral("sysArchFillHint"));
        hintRow->addWidget(hint);
        hintRow->addStretch();
        m_body->addLayout(hintRow);
    }
}

void SystemArchitectScreen::_buildBlueprint() {
    const sysarch::_Challenge &ch = m_state->_challenge();
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("sysArchBlueprint"));
    auto *grid = new QGridLayout(holder);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    for (int i = 0; i < int(ch.slots_.size()); ++i) {
        auto *card = new SysArchSlotCard(i, [this, i] { _openPicker(i); });
        card->setFixedWidth(cardWidth());
        card->setMinimumHeight(96);
        card->showSlot(ch.slots_.at(i));
        grid->addWidget(card, i / 2, i % 2, Qt::AlignLeft | Qt::AlignTop);
        m_cards << card;
    }
    grid->setColumnStretch(2, 1);
    m_body->addWidget(holder);
}

OverlayPanel *SystemArchitectScreen::_openPicker(int slotIndex) {
    auto &s = *m_state;
    if (s._showResult || slotIndex < 0 || slotIndex >= int(s._challenge().slots_.size())) return nullptr;
    s._startTimer();
    if (m_picker) m_picker->close();
    const sysarch::_Slot slot = s._challenge().slots_.at(slotIndex);
    const auto &c = AppTheme::colors();
    auto *sheet = new OverlayPanel(window(), OverlayPanel::Placement::bottomSheet, QSize(720, 4000), 0.75, 24);
    sheet->setObjectName(QStringLiteral("sysArchPicker"));
    sheet->setFitContent(true);
    auto *layout = sheet->bodyLayout();
    layout->setContentsMargins(16, 4, 16, 12);
    layout->setSpacing(8);
    layout->addWidget(new SheetHandle(sheet, 0.35, 0.9), 0, Qt::AlignHCenter);
    auto *title = Kit::label(AppStrings::of(QStringLiteral("sysarch_pick_component_for_slot")) + QLatin1Char('\n') + slot.label, c.onSurface,
                             Kit::pt(12), QFont::Bold);
    title->setObjectName(QStringLiteral("sysArchPickerTitle"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    QPointer<OverlayPanel> guard(sheet);
    if (slot.selected) {
        auto *remove = Kit::textButton(AppStrings::of(QStringLiteral("sysarch_remove_current_choice")));
        remove->setObjectName(QStringLiteral("sysArchRemove"));
        Kit::setButtonIcon(remove, QStringLiteral("delete_outline"), c.error);
        remove->setStyleSheet(remove->styleSheet() + QStringLiteral("QPushButton { color: %1; }").arg(AppTheme::css(c.error)));
        connect(remove, &QPushButton::clicked, this, [this, slotIndex, guard] {
            m_state->choose(slotIndex, std::nullopt);
            if (guard) guard->close();
        });
        layout->addWidget(remove, 0, Qt::AlignHCenter);
    }
    for (const sysarch::_Component &comp : sysarch::_components()) {
        if (!slot.accepts.contains(comp.type)) continue;
        const bool current = slot.selected == comp.type;
        const sysarch::_CompType type = comp.type;
        auto *tile = new Kit::TapRow([this, slotIndex, type, guard] {
            m_state->choose(slotIndex, type);
            if (guard) guard->close();
        });
        const QString tileName = QStringLiteral("sysArchTile_") + sysarch::toString(comp.type).mid(10);
        tile->setObjectName(tileName);
        tile->setAttribute(Qt::WA_StyledBackground);
        tile->setCursor(Qt::PointingHandCursor);
        tile->setProperty("current", current);
        tile->setStyleSheet(current ? QStringLiteral("#%1 { background: %2; border: 1.5px solid %3; border-radius: 12px; }")
                                          .arg(tileName, AppTheme::css(AppTheme::withOpacity(comp.color, 0.15)), AppTheme::css(comp.color))
                                    : QStringLiteral("#%1 { background: transparent; border: 1px solid %2; border-radius: 12px; }")
                                          .arg(tileName, AppTheme::css(AppTheme::withOpacity(c.outlineVariant, 0.5))));
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(12);
        auto *icon = Kit::label(comp.icon, comp.color, Kit::pt(20));
        icon->setFixedWidth(34);
        icon->setAlignment(Qt::AlignCenter);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = Kit::label(comp.name, comp.color, Kit::pt(11), QFont::Bold);
        auto *desc = Kit::label(comp.description, c.secondaryText, Kit::pt(9.5));
        for (QLabel *l : {name, desc}) {
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(l);
        }
        row->addLayout(texts, 1);
        auto *figures = new QVBoxLayout;
        figures->setSpacing(1);
        const struct {
            QString text;
            QColor color;
        } lines[] = {
            {QStringLiteral("$") + QString::number(comp.costPerMonth) + QStringLiteral("/mo"), c.mainText},
            {_SystemArchitectScreenState::_fmtNum(comp.capacityRps) + QStringLiteral(" rps"), QuizGame::kGreen},
            {QStringLiteral("~") + QString::number(comp.latencyMs) + QStringLiteral("ms"), QuizGame::kAmber},
        };
        for (const auto &line : lines) {
            auto *l = Kit::label(line.text, line.color, Kit::pt(9), QFont::DemiBold);
            l->setAlignment(Qt::AlignRight);
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
            figures->addWidget(l);
        }
        row->addLayout(figures);
        layout->addWidget(tile);
    }
    layout->addSpacing(8);
    m_picker = sheet;
    sheet->open();
    return sheet;
}

void SystemArchitectScreen::_buildResult() {
    const auto &s = *m_state;
    const auto &c = AppTheme::colors();
    const sysarch::_Challenge &ch = s._challenge();
    const sysarch::Grade g = sysarch::grade(ch);
    const bool passed = g.passed();

    m_resultPanel = new QWidget;
    m_resultPanel->setObjectName(QStringLiteral("sysArchResult"));
    auto *col = new QVBoxLayout(m_resultPanel);
    col->setContentsMargins(0, 8, 0, 0);
    col->setSpacing(14);
    auto *emoji = Kit::label(QString::fromUtf8(passed ? "🎉" : "😅"), c.mainText, Kit::pt(40));
    emoji->setObjectName(QStringLiteral("sysArchResultEmoji"));
    col->addWidget(emoji, 0, Qt::AlignHCenter);
    auto *verdict = Kit::label(AppStrings::of(QLatin1String(passed ? "sysarch_solid_architecture" : "sysarch_needs_revision")),
                               passed ? QuizGame::kGreen : QuizGame::kAmber, Kit::pt(18), QFont::Bold);
    verdict->setObjectName(QStringLiteral("sysArchVerdict"));
    col->addWidget(verdict, 0, Qt::AlignHCenter);
    col->addWidget(Kit::label(ch.icon + QLatin1Char(' ') + ch.title + QStringLiteral(" · Level ") + QString::number(ch.level), c.secondaryText,
                              Kit::pt(10.5)),
                   0, Qt::AlignHCenter);

    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    tiles->addWidget(_ResultTile2(QString::number(s._score), AppStrings::of(QStringLiteral("sysarch_score")), QString::fromUtf8("⭐"),
                                  QuizGame::kAmber, "sysArchScoreTile"),
                     1);
    tiles->addWidget(_ResultTile2(QString::number(g.accuracy) + QLatin1Char('%'), AppStrings::of(QStringLiteral("sysarch_accuracy")),
                                  QString::fromUtf8("🎯"), QColor(0xFF6366F1), "sysArchAccuracyTile"),
                     1);
    tiles->addWidget(_ResultTile2(QString::number(g.correct) + QLatin1Char('/') + QString::number(ch.slots_.size()),
                                  AppStrings::of(QStringLiteral("sysarch_correct")), QString::fromUtf8("✅"), QuizGame::kGreen,
                                  "sysArchCorrectTile"),
                     1);
    col->addLayout(tiles);

    // The review of every slot.
    auto *review = new QWidget;
    review->setObjectName(QStringLiteral("sysArchReview"));
    review->setAttribute(Qt::WA_StyledBackground);
    review->setStyleSheet(QStringLiteral("#sysArchReview { background: %1; border: 1px solid %2; border-radius: 12px; }")
                              .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
    auto *rc = new QVBoxLayout(review);
    rc->setContentsMargins(16, 12, 16, 12);
    rc->setSpacing(8);
    rc->addWidget(Kit::caption(AppStrings::of(QStringLiteral("sysarch_review_slot")), c.secondaryText, Kit::pt(9), QFont::Bold, 1.2));
    const QString grey = AppTheme::css(c.secondaryText);
    for (int i = 0; i < int(ch.slots_.size()); ++i) {
        const sysarch::_Slot &slot = ch.slots_.at(i);
        const std::optional<sysarch::_CompType> answer = i < int(ch.solution.size()) ? std::optional(ch.solution.at(i)) : std::nullopt;
        const bool right = slot.selected && slot.selected == answer;
        QString html = QStringLiteral("%1 <b>%2</b>&nbsp;&nbsp;").arg(QString::fromUtf8(right ? "✅" : "❌"), slot.label.toHtmlEscaped());
        if (slot.selected) {
            const sysarch::_Component *comp = sysarch::_compByType(*slot.selected);
            html += QStringLiteral("<span style='color:%1'>%2 %3</span>")
                        .arg(AppTheme::css(right ? QuizGame::kGreen : QuizGame::kRed), comp->icon, comp->name.toHtmlEscaped());
        }
        if (!right && answer) {
            const sysarch::_Component *key = sysarch::_compByType(*answer);
            html += QStringLiteral("<span style='color:%1'> → </span><span style='color:%2'>%3 %4</span>")
                        .arg(grey, AppTheme::css(QuizGame::kGreen), key->icon, key->name.toHtmlEscaped());
        }
        if (!slot.selected)
            html += QStringLiteral("&nbsp;&nbsp;<span style='color:%1'>%2</span>")
                        .arg(AppTheme::css(QuizGame::kRed), AppStrings::of(QStringLiteral("sysarch_empty")).toHtmlEscaped());
        auto *line = new QLabel(html);
        line->setObjectName(QStringLiteral("sysArchReviewRow") + QString::number(i + 1));
        line->setTextFormat(Qt::RichText);
        line->setWordWrap(true);
        Kit::applyStyle(line, c.mainText, Kit::pt(10));
        rc->addWidget(line);
    }
    col->addWidget(review);

    if (s._showIdeal) {
        auto *ideal = new QWidget;
        ideal->setObjectName(QStringLiteral("sysArchIdeal"));
        ideal->setAttribute(Qt::WA_StyledBackground);
        ideal->setStyleSheet(QStringLiteral("#sysArchIdeal { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                 .arg(AppTheme::css(AppTheme::withOpacity(QuizGame::kGreen, 0.10)),
                                      AppTheme::css(AppTheme::withOpacity(QuizGame::kGreen, 0.35))));
        auto *ic = new QVBoxLayout(ideal);
        ic->setContentsMargins(16, 12, 16, 12);
        ic->setSpacing(6);
        ic->addWidget(Kit::label(QString::fromUtf8("💡 ") + AppStrings::of(QStringLiteral("sysarch_ideal_solution")), QuizGame::kGreen,
                                 Kit::pt(11), QFont::Bold));
        auto *flow = Kit::paragraph(ch.idealFlow, c.mainText, Kit::pt(10));
        flow->setObjectName(QStringLiteral("sysArchIdealFlow"));
        flow->setTextFormat(Qt::PlainText);
        QFont mono = flow->font();
        mono.setFamily(AppTheme::robotoMonoFamily());
        flow->setFont(mono);
        ic->addWidget(flow);
        col->addWidget(ideal);
    } else {
        auto *reveal = Kit::textButton(AppStrings::of(QStringLiteral("sysarch_view_ideal_solution")));
        reveal->setObjectName(QStringLiteral("sysArchRevealIdeal"));
        Kit::setButtonIcon(reveal, QStringLiteral("lightbulb_outline"), c.primary);
        connect(reveal, &QPushButton::clicked, this, [this] { m_state->showIdeal(); });
        col->addWidget(reveal, 0, Qt::AlignHCenter);
    }

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *retry = Kit::outlinedButton(c.mainText, QStringLiteral("replay"), QStringLiteral("Retry"));
    retry->setObjectName(QStringLiteral("sysArchRetry"));
    retry->setMinimumHeight(44);
    connect(retry, &QPushButton::clicked, this, [this] { m_state->_retryLevel(); });
    buttons->addWidget(retry, 1);
    if (!s.lastLevel()) {
        auto *next = Kit::filledButton(QColor(0xFF6366F1), QStringLiteral("arrow_forward"),
                                       QStringLiteral("Level ") + QString::number(s._levelIndex + 2));
        next->setObjectName(QStringLiteral("sysArchNext"));
        next->setLayoutDirection(Qt::RightToLeft);
        next->setMinimumHeight(44);
        next->setEnabled(passed);
        connect(next, &QPushButton::clicked, this, [this] { m_state->_nextLevel(); });
        buttons->addWidget(next, 1);
    }
    col->addLayout(buttons);
    m_body->addWidget(m_resultPanel);
    m_entrance = new Kit::ScaleEntrance(m_resultPanel, 400, QEasingCurve::OutElastic);
}
