#include "presentation/screens/games/code_challenge_screen.h"

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/games/quiz_game_parts.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/scale_entrance.h"
#include "presentation/widgets/kit/tap_row.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace code_challenge {

const QList<_Challenge> &_challenges() {
    static const QList<_Challenge> challenges = {
#include "code_challenge_questions.inc"
    };
    return challenges;
}

} // namespace code_challenge

using code_challenge::_Challenge;
using code_challenge::_challenges;

// ---------------------------------------------------------------------------------------------
// The game.

_CodeChallengeScreenState::_CodeChallengeScreenState(QObject *parent)
    : QuizGame::TimedRound(QString::fromLatin1(kBestKey), kTimeLimit, parent) {
    _bounceCtrl.setDuration(300);
    _bounceCtrl.setStartValue(0.8);
    _bounceCtrl.setEndValue(1.0);
    _bounceCtrl.setEasingCurve(QEasingCurve::OutElastic);
}

const _Challenge &_CodeChallengeScreenState::challenge() const { return _challenges().at(_questionIndex); }

bool _CodeChallengeScreenState::lastQuestion() const { return _questionIndex >= int(_challenges().size()) - 1; }

QColor _CodeChallengeScreenState::timeColor() const { return QuizGame::timeColor(secondsLeft(), 30, 10); }

QColor _CodeChallengeScreenState::_diffColor() const {
    const QString &d = challenge().difficulty;
    if (d == "Easy") return QuizGame::kGreen;
    if (d == "Medium") return QuizGame::kAmber;
    return QuizGame::kRed;
}

qreal _CodeChallengeScreenState::bounceScale() const {
    if (!m_bounceRun) return 0.8;
    if (_bounceCtrl.state() == QAbstractAnimation::Running) return _bounceCtrl.currentValue().toReal();
    return 1.0;
}

void _CodeChallengeScreenState::_submit(bool timedOut) {
    if (_answered || detached()) return;
    _timer.stop();
    const _Challenge &q = challenge();
    const bool right = !timedOut && _selectedOption && *_selectedOption == q.answerIndex;
    int points = 0;
    if (right) {
        const int timePart = std::clamp(3 * (kTimeLimit - _elapsed), 0, 150);
        const int bonus = q.difficulty == "Hard" ? 50 : q.difficulty == "Medium" ? 25 : 0;
        points = 100 + timePart + bonus + 15 * _streak;
        lastShownPoints = 100 + timePart;
    }
    lastPoints = points;
    judge(right, points);
    if (right) {
        _bounceCtrl.stop();
        m_bounceRun = true;
        _bounceCtrl.start();
        emit bounced();
    }
}

void _CodeChallengeScreenState::_next() {
    if (_questionIndex >= int(_challenges().size()) - 1) return;
    ++_questionIndex;
    _selectedOption.reset();
    reopen();
}

void _CodeChallengeScreenState::retry() {
    _selectedOption.reset();
    reopen();
}

void _CodeChallengeScreenState::_restart() {
    _questionIndex = 0;
    _score = 0;
    _streak = 0;
    _selectedOption.reset();
    reopen();
}

void _CodeChallengeScreenState::selectOption(int index) {
    if (_answered || detached() || index < 0 || index >= int(challenge().options.size())) return;
    _selectedOption = index;
    emit changed();
}

// ---------------------------------------------------------------------------------------------
// An option row.

namespace {
CodeChallengeLook codeChallengeLook(const _CodeChallengeScreenState &s, int index) {
    const auto &c = AppTheme::colors();
    const QColor accent = c.primary;
    const QString letter(QChar(65 + index));
    const bool selected = s._selectedOption && *s._selectedOption == index;
    if (s._answered && index == s.challenge().answerIndex)
        return {AppTheme::withOpacity(QuizGame::kGreen, 0.10), QuizGame::kGreen, 1.5, QString::fromUtf8("✓"), QuizGame::kGreen,
                AppTheme::withOpacity(QuizGame::kGreen, 0.20), QuizGame::kGreen};
    if (s._answered && selected && !s._lastCorrect)
        return {AppTheme::withOpacity(QuizGame::kRed, 0.08), QuizGame::kRed, 1.5, QString::fromUtf8("✗"), QuizGame::kRed,
                AppTheme::withOpacity(QuizGame::kRed, 0.15), QuizGame::kRed};
    if (!s._answered && selected)
        return {AppTheme::withOpacity(accent, 0.08), accent, 1.5, letter, accent, AppTheme::withOpacity(accent, 0.15), c.mainText};
    return {c.surfaceContainerLow, AppTheme::withOpacity(c.outlineVariant, 0.40), 1, letter, c.secondaryText, c.surfaceContainerHighest,
            c.mainText};
}

} // namespace

CodeChallengeOptionRow::CodeChallengeOptionRow(int index, const QString &text, std::function<void()> onTap)
    : Kit::TapRow(std::move(onTap)) {
    setObjectName("codeChallengeOption" + QString(QChar(65 + index)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    m_circle = new QLabel;
    m_circle->setFixedSize(28, 28);
    m_circle->setAlignment(Qt::AlignCenter);
    m_circle->setFont(Kit::labelFont(Kit::pt(10), QFont::Bold));
    m_text = new QLabel(text);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFont(Kit::font(QFont(AppTheme::robotoMonoFamily()), Kit::pt(10.5)));
    row->addWidget(m_circle);
    row->addWidget(m_text, 1);
    m_fade.setDuration(200);
    m_fade.setStartValue(0.0);
    m_fade.setEndValue(1.0);
    QObject::connect(&m_fade, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setCursor(Qt::PointingHandCursor);
}

void CodeChallengeOptionRow::setLook(const CodeChallengeLook &look) {
    const bool first = !m_lookSet;
    if (!first && look.fill == m_to.fill && look.border == m_to.border && look.circleText == m_to.circleText &&
        look.circleColor == m_to.circleColor)
        return;
    m_from = first ? look : m_to;
    m_to = look;
    m_lookSet = true;
    m_circle->setText(look.circleText);
    m_circle->setStyleSheet(QString("color: %1; background: %2; border-radius: 14px;")
                                .arg(AppTheme::css(look.circleColor), AppTheme::css(look.circleFill)));
    Kit::setTextColor(m_text, look.text);
    m_fade.stop();
    if (isVisible() && !first) m_fade.start();
    update();
}

void CodeChallengeOptionRow::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = m_fade.state() == QAbstractAnimation::Running ? m_fade.currentValue().toReal() : 1.0;
    const qreal w = m_from.borderWidth + (m_to.borderWidth - m_from.borderWidth) * t;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), 10, 10);
    p.fillPath(path, QuizGame::mix(m_from.fill, m_to.fill, t));
    p.setPen(QPen(QuizGame::mix(m_from.border, m_to.border, t), w));
    p.drawPath(path);
}

// ---------------------------------------------------------------------------------------------
// The screen.

CodeChallengeScreen::CodeChallengeScreen(QWidget *parent) : QWidget(parent), m_state(new _CodeChallengeScreenState(this)) {
    setObjectName("codeChallengeScreen");
    setAttribute(Qt::WA_StyledBackground);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    connect(m_state, &_CodeChallengeScreenState::changed, this, &CodeChallengeScreen::refresh);
    rebuild();
}

CodeChallengeScreen::~CodeChallengeScreen() { m_state->detach(); }

void CodeChallengeScreen::closeEvent(QCloseEvent *event) {
    m_state->detach();
    QWidget::closeEvent(event);
}

void CodeChallengeScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_shownDark)) rebuild();
}

void CodeChallengeScreen::rebuild() {
    m_shownDark = AppTheme::isDark();
    Kit::clearLayout(m_root, Kit::ClearMode::Detach);
    const auto &c = AppTheme::colors();
    setStyleSheet(QString("#codeChallengeScreen { background: %1; }").arg(AppTheme::css(c.pageBackground)));

    auto *bar = new QWidget;
    bar->setObjectName("codeChallengeTopBar");
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QString("#codeChallengeTopBar { background: %1; border-bottom: 1px solid %2; }")
                           .arg(AppTheme::css(c.topBarBackground), AppTheme::css(c.divider)));
    auto *top = new QHBoxLayout(bar);
    top->setContentsMargins(8, 6, 16, 6);
    top->setSpacing(8);
    auto *back = Kit::iconButton("arrow_back", c.topBarIcon, QString(), 20);
    back->setObjectName("codeChallengeBack");
    connect(back, &QPushButton::clicked, this, &CodeChallengeScreen::backRequested);
    top->addWidget(back);
    top->addWidget(Kit::label(QString::fromUtf8("CODE CHALLENGE 🧠"), c.topBarTitle, Kit::pt(14), QFont::Bold));
    top->addStretch();
    Kit::BadgeLook chip;
    chip.radius = 12;
    chip.padX = 10;
    chip.padY = 3;
    m_streak = Kit::badge(QString(), QColor(0xF97316), Kit::pt(11), QFont::Bold, chip);
    m_streak->setObjectName("codeChallengeStreak");
    top->addWidget(m_streak);
    m_score = Kit::badge(QString(), c.primary, Kit::pt(11), QFont::Bold, chip);
    m_score->setObjectName("codeChallengeScore");
    top->addWidget(m_score);
    m_root->addWidget(bar);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet("QScrollArea { background: transparent; }");
    auto *page = new QWidget;
    page->setObjectName("codeChallengePage");
    page->setStyleSheet("#codeChallengePage { background: transparent; }");
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(20, 16, 20, 20);
    col->setSpacing(14);

    auto *progress = new QHBoxLayout;
    auto *progressCol = new QVBoxLayout;
    progressCol->setSpacing(6);
    m_progressText = Kit::label(QString(), c.mainText, Kit::pt(11), QFont::DemiBold);
    m_progressText->setObjectName("codeChallengeProgress");
    progressCol->addWidget(m_progressText);
    m_progress = new QProgressBar;
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    m_progress->setRange(0, int(_challenges().size()));
    m_progress->setStyleSheet(QString("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                      "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                                  .arg(AppTheme::css(AppTheme::withOpacity(c.primary, 0.18)), AppTheme::css(c.primary)));
    progressCol->addWidget(m_progress);
    progress->addLayout(progressCol, 1);
    progress->addSpacing(16);
    m_ring = new QuizGame::CountdownRing(50);
    m_ring->setObjectName("codeChallengeRing");
    progress->addWidget(m_ring);
    col->addLayout(progress);

    m_card = new QWidget;
    m_card->setObjectName("codeChallengeCard");
    m_card->setAttribute(Qt::WA_StyledBackground);
    m_card->setStyleSheet(QString("#codeChallengeCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                              .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
    new QVBoxLayout(m_card);
    col->addWidget(m_card);

    col->addWidget(Kit::label(AppStrings::of("codechal_pick_correct_answer"), c.secondaryText, Kit::pt(10.5), QFont::DemiBold));
    m_optionsBox = new QWidget;
    auto *opts = new QVBoxLayout(m_optionsBox);
    opts->setContentsMargins(0, 0, 0, 0);
    opts->setSpacing(8);
    col->addWidget(m_optionsBox);

    m_submit = Kit::filledButton(c.primary, "check", AppStrings::of("codechal_submit_answer"));
    m_submit->setObjectName("codeChallengeSubmit");
    m_submit->setMinimumHeight(44);
    connect(m_submit, &QPushButton::clicked, this, [this] { m_state->_submit(); });
    col->addWidget(m_submit);

    m_resultBox = new QWidget;
    auto *rb = new QVBoxLayout(m_resultBox);
    rb->setContentsMargins(0, 0, 0, 0);
    rb->setSpacing(12);
    m_panel = new QWidget;
    m_panel->setObjectName("codeChallengeResult");
    m_panel->setAttribute(Qt::WA_StyledBackground);
    auto *pc = new QVBoxLayout(m_panel);
    pc->setContentsMargins(16, 14, 16, 14);
    pc->setSpacing(8);
    rb->addWidget(m_panel);
    m_cover = new Kit::ScaleEntrance(m_panel, 300, QEasingCurve::OutElastic);
    m_cover->animation().setStartValue(0.8);
    auto *buttons = new QHBoxLayout;
    buttons->setObjectName("codeChallengeButtons");
    buttons->setSpacing(12);
    rb->addLayout(buttons);
    col->addWidget(m_resultBox);
    col->addStretch();
    scroll->setWidget(page);
    m_root->addWidget(scroll, 1);

    m_shownQuestion = -1;
    m_shownAnswered = false;
    m_options.clear();
    refresh();
}

void CodeChallengeScreen::refresh() {
    const auto &s = *m_state;
    const auto &c = AppTheme::colors();
    const _Challenge &q = s.challenge();
    const int count = int(_challenges().size());
    m_streak->setVisible(s._streak > 0);
    m_streak->setText(QString::fromUtf8("🔥 ") + QString::number(s._streak));
    m_score->setText(QString::fromUtf8("⭐") + " " + QString::number(s._score));
    m_progressText->setText(QString::number(s._questionIndex + 1) + " / " + QString::number(count));
    m_progress->setValue(s._questionIndex + 1);
    m_ring->set(1.0 - qreal(s._elapsed) / _CodeChallengeScreenState::kTimeLimit, QString::number(s.secondsLeft()) + "s", s.timeColor());

    if (m_shownQuestion != s._questionIndex) {
        m_shownQuestion = s._questionIndex;
        auto *card = static_cast<QVBoxLayout *>(m_card->layout());
        Kit::clearLayout(card, Kit::ClearMode::Detach);
        card->setContentsMargins(16, 14, 16, 14);
        card->setSpacing(10);
        auto *head = new QHBoxLayout;
        head->setSpacing(8);
        auto *title = Kit::label(q.title, c.mainText, Kit::pt(14), QFont::Bold);
        title->setObjectName("codeChallengeTitle");
        head->addWidget(title, 1);
        Kit::BadgeLook diff;
        diff.tint = 0.15;
        diff.padX = 8;
        diff.padY = 2;
        auto *difficulty = Kit::badge(q.difficulty, s._diffColor(), Kit::pt(9), QFont::Bold, diff);
        difficulty->setObjectName("codeChallengeDifficulty");
        head->addWidget(difficulty);
        Kit::BadgeLook neutral = diff;
        neutral.background = c.surfaceContainerHighest;
        head->addWidget(Kit::badge(q.category, c.secondaryText, Kit::pt(9), QFont::Bold, neutral));
        card->addLayout(head);
        auto *question = Kit::paragraph(q.question, c.mainText, Kit::pt(11));
        question->setTextFormat(Qt::PlainText);
        card->addWidget(question);
        if (!q.code.isEmpty()) {
            auto *codeScroll = new QScrollArea;
            codeScroll->setObjectName("codeChallengeCode");
            codeScroll->setFrameShape(QFrame::NoFrame);
            codeScroll->setWidgetResizable(true);
            codeScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            const bool dark = AppTheme::isDark();
            const QColor bg = dark ? QColor(0x0F172A) : QColor(0xF1F5F9);
            const QColor fg = dark ? QColor(0xE2E8F0) : QColor(0x1E293B);
            auto *code = new QLabel(q.code);
            code->setTextFormat(Qt::PlainText);
            code->setFont(Kit::font(QFont(AppTheme::robotoMonoFamily()), Kit::pt(10)));
            code->setStyleSheet(QString("color: %1; background: %2; padding: 12px;").arg(AppTheme::css(fg), AppTheme::css(bg)));
            code->setTextInteractionFlags(Qt::TextSelectableByMouse);
            codeScroll->setWidget(code);
            codeScroll->setStyleSheet(QString("QScrollArea { background: %1; border-radius: 8px; }").arg(AppTheme::css(bg)));
            codeScroll->setFixedHeight(code->sizeHint().height() + 14);
            card->addWidget(codeScroll);
        }
        auto *opts = static_cast<QVBoxLayout *>(m_optionsBox->layout());
        Kit::clearLayout(opts, Kit::ClearMode::Detach);
        m_options.clear();
        for (int i = 0; i < int(q.options.size()); ++i) {
            auto *row = new CodeChallengeOptionRow(i, q.options.at(i), [this, i] { m_state->selectOption(i); });
            opts->addWidget(row);
            m_options << row;
        }
    }
    for (int i = 0; i < int(m_options.size()); ++i) {
        m_options[i]->setLook(codeChallengeLook(s, i));
        m_options[i]->setCursor(s._answered ? Qt::ArrowCursor : Qt::PointingHandCursor);
    }
    m_submit->setVisible(!s._answered);
    m_submit->setEnabled(s._selectedOption.has_value());

    const bool newJudgement = s._answered && !m_shownAnswered;
    m_shownAnswered = s._answered;
    m_resultBox->setVisible(s._answered);
    if (!s._answered) {
        m_cover->reset();
        return;
    }
    if (!newJudgement) return;
    const QColor tone = s._lastCorrect ? QuizGame::kGreen : QuizGame::kRed;
    m_panel->setStyleSheet(QString("#codeChallengeResult { background: %1; border: 1px solid %2; border-radius: 12px; }")
                               .arg(AppTheme::css(AppTheme::withOpacity(tone, 0.10)), AppTheme::css(AppTheme::withOpacity(tone, 0.4))));
    auto *pc = static_cast<QVBoxLayout *>(m_panel->layout());
    Kit::clearLayout(pc, Kit::ClearMode::Now);
    auto *verdict = Kit::label(s._lastCorrect ? QString::fromUtf8("🎉 ") + AppStrings::of("codechal_correct") + " " + s.pointsLabel()
                                              : QString::fromUtf8("❌ ") + AppStrings::of("codechal_wrong"),
                               tone, Kit::pt(13), QFont::Bold);
    verdict->setObjectName("codeChallengeVerdict");
    pc->addWidget(verdict);
    pc->addWidget(Kit::label(QString::fromUtf8("💡 ") + AppStrings::of("codechal_explanation"), c.mainText, Kit::pt(10.5), QFont::DemiBold));
    auto *why = Kit::paragraph(q.explanation, c.secondaryText, Kit::pt(10.5));
    why->setObjectName("codeChallengeExplanation");
    why->setTextFormat(Qt::PlainText);
    pc->addWidget(why);

    auto *buttons = m_resultBox->findChild<QHBoxLayout *>("codeChallengeButtons");
    Kit::clearLayout(buttons, Kit::ClearMode::Detach);
    auto *retry = Kit::outlinedButton(c.mainText, "replay", "Retry");
    retry->setObjectName("codeChallengeRetry");
    retry->setMinimumHeight(42);
    connect(retry, &QPushButton::clicked, this, [this] { m_state->retry(); });
    buttons->addWidget(retry, 1);
    QPushButton *forward = nullptr;
    if (!s.lastQuestion()) {
        forward = Kit::filledButton(c.primary, "arrow_forward", "Next Challenge");
        forward->setObjectName("codeChallengeNext");
        forward->setLayoutDirection(Qt::RightToLeft);
        connect(forward, &QPushButton::clicked, this, [this] { m_state->_next(); });
    } else {
        forward = Kit::filledButton(QuizGame::kGreen, "replay", AppStrings::of("codechal_play_again"));
        forward->setObjectName("codeChallengePlayAgain");
        connect(forward, &QPushButton::clicked, this, [this] { m_state->_restart(); });
    }
    forward->setMinimumHeight(42);
    buttons->addWidget(forward, 2);
    showPanelScale();
}

void CodeChallengeScreen::showPanelScale() {
    // The cover renders the panel: lay the new content out first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (m_state->_lastCorrect) m_cover->start();
    else m_cover->showAt(m_state->bounceScale());
}
