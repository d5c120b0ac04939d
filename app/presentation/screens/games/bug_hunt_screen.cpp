#include "presentation/screens/games/bug_hunt_screen.h"

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/games/quiz_game_parts.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/tap_row.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

// ---------------------------------------------------------------------------------------------
// The levels.

const QList<_BugLevel> &_levels() {
    static const QList<_BugLevel> levels = {
#include "bug_hunt_levels.inc"
    };
    return levels;
}

// ---------------------------------------------------------------------------------------------
// The game.

_BugHuntScreenState::_BugHuntScreenState(QObject *parent) : QuizGame::TimedRound(QString::fromLatin1(kBestKey), _timeLimit, parent) {
    _shakeCtrl.setDuration(400);
    _shakeCtrl.setStartValue(0.0);
    _shakeCtrl.setEndValue(1.0);
    connect(&_shakeCtrl, &QVariantAnimation::valueChanged, this, [this] { emit shakeMoved(); });
    connect(&_shakeCtrl, &QVariantAnimation::finished, this, [this] { emit shakeMoved(); });
}

QColor _BugHuntScreenState::timeColor() const { return QuizGame::timeColor(secondsLeft(), 15, 7); }

qreal _BugHuntScreenState::_shakeAnim(qreal t) {
    t = std::clamp(t, 0.0, 1.0);
    if (t <= 0.25) return -8 * (t / 0.25);
    if (t <= 0.75) return -8 + 16 * ((t - 0.25) / 0.5);
    return 8 - 8 * ((t - 0.75) / 0.25);
}

qreal _BugHuntScreenState::shakeOffset() const {
    if (_shakeCtrl.state() != QAbstractAnimation::Running) return 0;
    return _shakeAnim(_shakeCtrl.currentValue().toReal());
}

void _BugHuntScreenState::_submitAnswer(bool timedOut) {
    if (_answered || detached()) return;
    _timer.stop();
    const bool right = !timedOut && _selectedLine && *_selectedLine == level().bugLine;
    const int points = right ? 100 + 5 * std::max(0, _timeLimit - _elapsed) + 10 * _streak : 0;
    judge(right, points, [this, right] {
        if (right) return;
        _shakeCtrl.stop();
        _shakeCtrl.start();
    });
}

void _BugHuntScreenState::_nextLevel() {
    if (_levelIndex >= int(_levels().size()) - 1) return;
    ++_levelIndex;
    _selectedLine.reset();
    reopen();
}

void _BugHuntScreenState::_retry() {
    _selectedLine.reset();
    reopen();
}

void _BugHuntScreenState::playAgain() {
    _levelIndex = 0;
    _score = 0;
    _streak = 0;
    _selectedLine.reset();
    reopen();
}

void _BugHuntScreenState::selectLine(int index) {
    if (_answered || detached() || index < 0 || index >= int(level().lines.size())) return;
    _selectedLine = index;
    emit changed();
}

QLabel *_Badge(const QString &label, const QColor &color, QWidget *parent) {
    Kit::BadgeLook look;
    look.tint = 0.12;
    look.radius = 6;
    look.padX = 8;
    look.padY = 2;
    return Kit::badge(label, color, Kit::pt(9), QFont::Bold, look, parent);
}

// ---------------------------------------------------------------------------------------------
// A row of the code view.

namespace {
BugHuntRowLook bugHuntRowLook(const _BugHuntScreenState &s, int index) {
    const auto &c = AppTheme::colors();
    const QColor accent = c.primary;
    const bool selected = s._selectedLine && *s._selectedLine == index;
    if (s._answered && index == s.level().bugLine)
        return {AppTheme::withOpacity(QuizGame::kGreen, 0.15), QuizGame::kGreen, accent, QuizGame::kGreen, QString::fromUtf8("🐛")};
    if (s._answered && selected && !s._lastCorrect)
        return {AppTheme::withOpacity(QuizGame::kRed, 0.10), QuizGame::kRed, accent, QuizGame::kRed, QString::fromUtf8("❌")};
    if (!s._answered && selected) return {AppTheme::withOpacity(accent, 0.08), accent, accent, c.mainText, "radio"};
    return {QColor(), QColor(), AppTheme::withOpacity(c.secondaryText, 0.40), c.mainText, QString()};
}

} // namespace

BugHuntCodeRow::BugHuntCodeRow(int index, const QString &text, std::function<void()> onTap) : Kit::TapRow(std::move(onTap)) {
    setObjectName("bugHuntRow" + QString::number(index + 1));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 3, 10, 3);
    row->setSpacing(8);
    const QFont mono(AppTheme::robotoMonoFamily());
    m_number = Kit::label(QString::number(index + 1), QColor(), Kit::pt(10));
    m_number->setFont(Kit::font(mono, Kit::pt(10)));
    m_number->setFixedWidth(24);
    m_number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_text = new QLabel(text.isEmpty() ? QStringLiteral(" ") : text);
    m_text->setFont(Kit::font(mono, Kit::pt(10.5)));
    m_text->setTextFormat(Qt::PlainText);
    m_mark = new QLabel;
    m_mark->setFixedWidth(22);
    m_mark->setAlignment(Qt::AlignCenter);
    row->addWidget(m_number);
    row->addWidget(m_text, 1);
    row->addWidget(m_mark);
    m_fade.setDuration(200);
    m_fade.setStartValue(0.0);
    m_fade.setEndValue(1.0);
    QObject::connect(&m_fade, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setCursor(Qt::PointingHandCursor);
}

void BugHuntCodeRow::setLook(const BugHuntRowLook &look) {
    const bool same = look.tint == m_to.tint && look.bar == m_to.bar && look.mark == m_to.mark && look.text == m_to.text &&
                      look.number == m_to.number;
    if (same && m_lookSet) return;
    const bool first = !m_lookSet;
    m_from = first ? look : m_to;
    m_to = look;
    m_lookSet = true;
    Kit::setTextColor(m_number, look.number);
    Kit::setTextColor(m_text, look.text);
    if (look.mark == "radio") Kit::setIcon(m_mark, "radio_button_checked", look.number, 16);
    else {
        m_mark->setPixmap({});
        m_mark->setText(look.mark);
    }
    m_fade.stop();
    if (isVisible() && !first) m_fade.start();
    update();
}

void BugHuntCodeRow::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const qreal t = m_fade.state() == QAbstractAnimation::Running ? m_fade.currentValue().toReal() : 1.0;
    const QColor tint = QuizGame::mix(m_from.tint, m_to.tint, t);
    const QColor bar = QuizGame::mix(m_from.bar, m_to.bar, t);
    if (tint.alpha() > 0) p.fillRect(rect(), tint);
    if (bar.alpha() > 0) p.fillRect(QRect(0, 0, 3, height()), bar);
}

// ---------------------------------------------------------------------------------------------
// The screen.

BugHuntScreen::BugHuntScreen(QWidget *parent) : QWidget(parent), m_state(new _BugHuntScreenState(this)) {
    setObjectName("bugHuntScreen");
    setAttribute(Qt::WA_StyledBackground);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    connect(m_state, &_BugHuntScreenState::changed, this, &BugHuntScreen::refresh);
    connect(m_state, &_BugHuntScreenState::shakeMoved, this, &BugHuntScreen::placeShake);
    rebuild();
}

BugHuntScreen::~BugHuntScreen() { m_state->detach(); }

void BugHuntScreen::closeEvent(QCloseEvent *event) {
    m_state->detach();
    QWidget::closeEvent(event);
}

void BugHuntScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_shownDark)) rebuild();
}

void BugHuntScreen::rebuild() {
    m_shownDark = AppTheme::isDark();
    Kit::clearLayout(m_root, Kit::ClearMode::Detach);
    const auto &c = AppTheme::colors();
    setStyleSheet(QString("#bugHuntScreen { background: %1; }").arg(AppTheme::css(c.pageBackground)));

    // Top bar.
    auto *bar = new QWidget;
    bar->setObjectName("bugHuntTopBar");
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QString("#bugHuntTopBar { background: %1; border-bottom: 1px solid %2; }")
                           .arg(AppTheme::css(c.topBarBackground), AppTheme::css(c.divider)));
    auto *top = new QHBoxLayout(bar);
    top->setContentsMargins(8, 6, 16, 6);
    auto *back = Kit::iconButton("arrow_back", c.topBarIcon, QString(), 20);
    back->setObjectName("bugHuntBack");
    connect(back, &QPushButton::clicked, this, &BugHuntScreen::backRequested);
    top->addWidget(back);
    top->addWidget(Kit::label(QString::fromUtf8("BUG HUNT 🐛"), c.topBarTitle, Kit::pt(14), QFont::Bold));
    top->addStretch();
    Kit::BadgeLook scoreLook;
    scoreLook.radius = 12;
    scoreLook.padX = 10;
    scoreLook.padY = 3;
    m_score = Kit::badge(QString(), QuizGame::kAmber, Kit::pt(11), QFont::Bold, scoreLook);
    m_score->setObjectName("bugHuntScore");
    top->addWidget(m_score);
    m_root->addWidget(bar);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet("QScrollArea { background: transparent; }");
    auto *page = new QWidget;
    page->setObjectName("bugHuntPage");
    page->setStyleSheet("#bugHuntPage { background: transparent; }");
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(20, 16, 20, 20);
    col->setSpacing(14);

    // Progress row.
    auto *progress = new QHBoxLayout;
    auto *progressCol = new QVBoxLayout;
    progressCol->setSpacing(6);
    m_progressText = Kit::label(QString(), c.mainText, Kit::pt(11), QFont::DemiBold);
    m_progressText->setObjectName("bugHuntProgress");
    progressCol->addWidget(m_progressText);
    m_progress = new QProgressBar;
    m_progress->setObjectName("bugHuntProgressBar");
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    m_progress->setRange(0, int(_levels().size()));
    m_progress->setStyleSheet(QString("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                      "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                                  .arg(AppTheme::css(AppTheme::withOpacity(QuizGame::kAmber, 0.18)), AppTheme::css(QuizGame::kAmber)));
    progressCol->addWidget(m_progress);
    progress->addLayout(progressCol, 1);
    progress->addSpacing(16);
    m_ring = new QuizGame::CountdownRing(48);
    m_ring->setObjectName("bugHuntRing");
    progress->addWidget(m_ring);
    col->addLayout(progress);

    // Level card.
    m_levelCard = new QWidget;
    m_levelCard->setObjectName("bugHuntLevelCard");
    m_levelCard->setAttribute(Qt::WA_StyledBackground);
    m_levelCard->setStyleSheet(QString("#bugHuntLevelCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                   .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
    new QVBoxLayout(m_levelCard);
    col->addWidget(m_levelCard);

    // Hint.
    m_hint = new QWidget;
    auto *hint = new QHBoxLayout(m_hint);
    hint->setContentsMargins(0, 0, 0, 0);
    hint->addWidget(Kit::iconLabel("touch_app", QuizGame::kAmber, 18));
    hint->addWidget(Kit::label(AppStrings::of("bughunt_tap_line_with_bug"), QuizGame::kAmber, Kit::pt(10.5), QFont::DemiBold));
    hint->addStretch();
    col->addWidget(m_hint);

    // Code view, moved sideways by the shake inside its holder.
    m_codeHolder = new QWidget;
    auto *holder = new QHBoxLayout(m_codeHolder);
    holder->setContentsMargins(8, 0, 8, 0);
    m_codeView = new QWidget;
    m_codeView->setObjectName("bugHuntCode");
    m_codeView->setAttribute(Qt::WA_StyledBackground);
    m_codeView->setStyleSheet(QString("#bugHuntCode { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                  .arg(AppTheme::css(c.surfaceContainerLowest), AppTheme::css(c.outlineVariant)));
    auto *codeCol = new QVBoxLayout(m_codeView);
    codeCol->setContentsMargins(0, 8, 0, 8);
    codeCol->setSpacing(0);
    holder->addWidget(m_codeView);
    col->addWidget(m_codeHolder);

    m_submit = Kit::filledButton(QuizGame::kAmber, "bug_report", AppStrings::of("bughunt_submit_answer"));
    m_submit->setObjectName("bugHuntSubmit");
    m_submit->setMinimumHeight(44);
    connect(m_submit, &QPushButton::clicked, this, [this] { m_state->_submitAnswer(); });
    col->addWidget(m_submit);

    m_result = new QWidget;
    new QVBoxLayout(m_result);
    m_result->layout()->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_result);
    col->addStretch();
    scroll->setWidget(page);
    m_root->addWidget(scroll, 1);

    m_shownLevel = -1;
    m_rows.clear();
    refresh();
}

void BugHuntScreen::refresh() {
    const auto &s = *m_state;
    const auto &c = AppTheme::colors();
    const _BugLevel &level = s.level();
    const int count = int(_levels().size());
    m_score->setText(QString::fromUtf8("⭐") + " " + QString::number(s._score));
    m_progressText->setText("Level " + QString::number(s._levelIndex + 1) + " / " + QString::number(count));
    m_progress->setValue(s._levelIndex + 1);
    m_ring->set(1.0 - qreal(s._elapsed) / s._timeLimit, s._timerStr(), s.timeColor());

    if (m_shownLevel != s._levelIndex) {
        m_shownLevel = s._levelIndex;
        auto *card = static_cast<QVBoxLayout *>(m_levelCard->layout());
        Kit::clearLayout(card, Kit::ClearMode::Detach);
        card->setContentsMargins(16, 14, 16, 14);
        card->setSpacing(10);
        auto *head = new QHBoxLayout;
        head->addWidget(Kit::label(QString::fromUtf8("🐛"), c.mainText, Kit::pt(16)));
        auto *title = Kit::label(level.title, c.mainText, Kit::pt(14), QFont::Bold);
        title->setObjectName("bugHuntTitle");
        head->addWidget(title, 1);
        card->addLayout(head);
        auto *chips = new QHBoxLayout;
        chips->setSpacing(8);
        chips->addWidget(_Badge(level.language, QColor(0x3B82F6)));
        chips->addWidget(_Badge(level.bugType, QuizGame::kRed));
        auto *streak = _Badge(QString(), QuizGame::kAmber);
        streak->setObjectName("bugHuntStreak");
        chips->addWidget(streak);
        chips->addStretch();
        card->addLayout(chips);

        auto *code = static_cast<QVBoxLayout *>(m_codeView->layout());
        Kit::clearLayout(code, Kit::ClearMode::Detach);
        m_rows.clear();
        for (int i = 0; i < int(level.lines.size()); ++i) {
            auto *row = new BugHuntCodeRow(i, level.lines.at(i), [this, i] { m_state->selectLine(i); });
            code->addWidget(row);
            m_rows << row;
        }
    }
    if (auto *streak = m_levelCard->findChild<QLabel *>("bugHuntStreak"))
        streak->setText(QString::fromUtf8("🔥") + QString::number(s._streak) + " streak");
    for (int i = 0; i < int(m_rows.size()); ++i) {
        m_rows[i]->setLook(bugHuntRowLook(s, i));
        m_rows[i]->setCursor(s._answered ? Qt::ArrowCursor : Qt::PointingHandCursor);
    }

    m_hint->setVisible(!s._answered);
    m_submit->setVisible(!s._answered);
    m_submit->setEnabled(s._selectedLine.has_value());

    // The result panel and its buttons.
    auto *result = static_cast<QVBoxLayout *>(m_result->layout());
    Kit::clearLayout(result, Kit::ClearMode::Detach);
    m_result->setVisible(s._answered);
    if (s._answered) {
        const QColor tone = s._lastCorrect ? QuizGame::kGreen : QuizGame::kRed;
        auto *panel = new QWidget;
        panel->setObjectName("bugHuntResult");
        panel->setAttribute(Qt::WA_StyledBackground);
        panel->setStyleSheet(QString("#bugHuntResult { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                 .arg(AppTheme::css(AppTheme::withOpacity(tone, 0.10)), AppTheme::css(AppTheme::withOpacity(tone, 0.4))));
        auto *pc = new QVBoxLayout(panel);
        pc->setContentsMargins(16, 14, 16, 14);
        pc->setSpacing(8);
        auto *verdict = Kit::label((s._lastCorrect ? QString::fromUtf8("✅ ") + AppStrings::of("bughunt_correct")
                                                   : QString::fromUtf8("❌ ") + AppStrings::of("bughunt_wrong")),
                                   tone, Kit::pt(13), QFont::Bold);
        verdict->setObjectName("bugHuntVerdict");
        pc->addWidget(verdict);
        pc->addWidget(Kit::label(QString::fromUtf8("💡 ") + AppStrings::of("bughunt_explanation"), c.mainText, Kit::pt(10.5), QFont::DemiBold));
        auto *why = Kit::paragraph(level.explanation, c.secondaryText, Kit::pt(10.5));
        why->setObjectName("bugHuntExplanation");
        why->setTextFormat(Qt::PlainText);
        pc->addWidget(why);
        result->addWidget(panel);

        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        auto *retry = Kit::outlinedButton(c.mainText, "replay", "Retry");
        retry->setObjectName("bugHuntRetry");
        retry->setMinimumHeight(42);
        connect(retry, &QPushButton::clicked, this, [this] { m_state->_retry(); });
        buttons->addWidget(retry, 1);
        QPushButton *forward = nullptr;
        if (!s.lastLevel()) {
            forward = Kit::filledButton(QuizGame::kAmber, "arrow_forward", "Level " + QString::number(s._levelIndex + 2));
            forward->setObjectName("bugHuntNext");
            forward->setLayoutDirection(Qt::RightToLeft);
            connect(forward, &QPushButton::clicked, this, [this] { m_state->_nextLevel(); });
        } else {
            forward = Kit::filledButton(QuizGame::kGreen, "replay", AppStrings::of("bughunt_play_again"));
            forward->setObjectName("bugHuntPlayAgain");
            connect(forward, &QPushButton::clicked, this, [this] { m_state->playAgain(); });
        }
        forward->setMinimumHeight(42);
        buttons->addWidget(forward, 1);
        result->addLayout(buttons);
    }
    placeShake();
}

void BugHuntScreen::placeShake() {
    const int offset = int(std::lround(m_state->shakeOffset()));
    m_codeHolder->layout()->setContentsMargins(8 + offset, 0, 8 - offset, 0);
}
