#include "presentation/screens/games/regex_quest_screen.h"

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "platform/haptics.h"
#include "platform/preferences.h"
#include "presentation/screens/games/quiz_game_parts.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "utils/ecma_regexp.h"

#include <QCloseEvent>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>
#include <algorithm>
#include <chrono>

const QList<_RegexLevel> &_regexLevels() {
    static const QList<_RegexLevel> levels = {
#include "regex_quest_levels.inc"
    };
    return levels;
}

namespace {
const QColor kRegexPink{0xEC, 0x48, 0x99};

EcmaRegExp::Compiled regexQuestCompile(const QString &pattern) {
    // Only a leading "(?i)" is the game's own; anywhere else the engine rejects it.
    if (pattern.startsWith(QLatin1String("(?i)"))) {
        EcmaRegExp::Flags flags;
        flags.ignoreCase = true;
        return EcmaRegExp::compile(pattern.mid(4), flags);
    }
    return EcmaRegExp::compile(pattern, {});
}

// The searches of one evaluation run here, never on the UI thread.
QThreadPool &regexQuestPool() {
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(2);
        return true;
    }();
    (void)sized;
    return pool;
}

using RegexQuestOutcome = RegexQuestRules::Outcome;

QList<RegexQuestOutcome> regexQuestEvaluate(const std::shared_ptr<const EcmaRegExp::Expression> &expression, const QStringList &strings,
                                            qsizetype mustCount, const EcmaRegExp::Budget &budget) {
    QList<RegexQuestOutcome> out;
    for (qsizetype i = 0; i < strings.size(); ++i) {
        const auto found = expression->test(strings.at(i), budget);
        if (found == EcmaRegExp::Expression::Search::budgetEnded) {
            while (out.size() < strings.size()) out << RegexQuestOutcome::tooSlow;
            break;
        }
        const bool expected = i < mustCount;
        out << ((found == EcmaRegExp::Expression::Search::found) == expected ? RegexQuestOutcome::pass : RegexQuestOutcome::fail);
    }
    return out;
}
} // namespace

namespace RegexQuestRules {

bool _isValidRegex(const QString &pattern) { return bool(regexQuestCompile(pattern).expression); }

bool _testRegex(const QString &pattern, const QString &text, bool expected) {
    const auto compiled = regexQuestCompile(pattern);
    if (!compiled.expression) return false;
    const auto found = compiled.expression->test(text);
    if (found == EcmaRegExp::Expression::Search::budgetEnded) return false;
    return (found == EcmaRegExp::Expression::Search::found) == expected;
}

bool _matchAll(const QString &pattern, const _RegexLevel &level) {
    if (!_isValidRegex(pattern)) return false;
    for (const QString &s : level.mustMatch)
        if (!_testRegex(pattern, s, true)) return false;
    for (const QString &s : level.mustNotMatch)
        if (!_testRegex(pattern, s, false)) return false;
    return true;
}

} // namespace RegexQuestRules

// ---------------------------------------------------------------------------------------------
// The game.

_RegexQuestScreenState::_RegexQuestScreenState(QObject *parent) : QObject(parent) {
    setMarks(Mark::none);
    _loadProgress();
}

_RegexQuestScreenState::~_RegexQuestScreenState() { cancelEvaluation(); }

void _RegexQuestScreenState::setMarks(Mark mark) {
    _marks = QList<Mark>(level().mustMatch.size() + level().mustNotMatch.size(), mark);
}

void _RegexQuestScreenState::cancelEvaluation() {
    if (m_cancel) m_cancel->store(true);
    m_cancel.reset();
}

void _RegexQuestScreenState::_onType(const QString &pattern) {
    if (m_detached) return;
    _pattern = pattern;
    cancelEvaluation();
    const quint64 generation = ++m_generation;
    _errorText.clear();
    _tooSlow = false;
    if (pattern.isEmpty()) {
        _solved = false;
        setMarks(Mark::none);
        emit changed();
        return;
    }
    const auto compiled = regexQuestCompile(pattern);
    if (!compiled.expression) {
        _errorText = AppStrings::of("rquest_invalid_regex");
        _solved = false;
        setMarks(Mark::fail);
        emit changed();
        return;
    }
    // The marks of the previous pattern stay until this one's result arrives.
    auto cancel = std::make_shared<std::atomic_bool>(false);
    m_cancel = cancel;
    const QStringList strings = level().mustMatch + level().mustNotMatch;
    const qsizetype mustCount = level().mustMatch.size();
    const int budgetMs = m_budgetMs;
    auto *watcher = new QFutureWatcher<QList<RegexQuestOutcome>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        apply(generation, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(&regexQuestPool(), [expression = compiled.expression, strings, mustCount, budgetMs, cancel] {
        EcmaRegExp::Budget budget;
        budget.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
        budget.cancel = cancel.get();
        return regexQuestEvaluate(expression, strings, mustCount, budget);
    }));
}

void _RegexQuestScreenState::apply(quint64 generation, const QList<RegexQuestOutcome> &outcomes) {
    // A newer edit or a level change superseded this evaluation.
    if (m_detached || generation != m_generation) return;
    m_cancel.reset();
    const bool slow = std::any_of(outcomes.begin(), outcomes.end(), [](RegexQuestOutcome o) { return o == RegexQuestOutcome::tooSlow; });
    if (slow) {
        _tooSlow = true;
        _solved = false;
        setMarks(Mark::fail);
        emit changed();
        emit evaluated();
        return;
    }
    _marks.clear();
    for (RegexQuestOutcome o : outcomes) _marks << (o == RegexQuestOutcome::pass ? Mark::pass : Mark::fail);
    const bool all = std::all_of(outcomes.begin(), outcomes.end(), [](RegexQuestOutcome o) { return o == RegexQuestOutcome::pass; });
    if (all && !_solved) {
        _solved = true;
        _score += 10 * level().number + (_hintShown ? 50 : 100);
        _saveProgress(_currentLevel + 1);
        Haptics::medium();
    } else if (!all) {
        _solved = false;
    }
    emit changed();
    emit evaluated();
}

void _RegexQuestScreenState::_saveProgress(int n) {
    if (n <= _unlockedLevel) return;
    _unlockedLevel = n;
    // Above what the store holds too: a solve before the first read completes must not lower it.
    if (n > Preferences::instance().getInt(kProgressKey, 0)) Preferences::instance().setInt(kProgressKey, n);
}

void _RegexQuestScreenState::_loadProgress() {
    QTimer::singleShot(0, this, [this] {
        if (m_detached) return;
        const int stored = std::clamp(Preferences::instance().getInt(kProgressKey, 0), 0, int(_regexLevels().size()));
        _unlockedLevel = std::max(_unlockedLevel, stored);
        _progressLoaded = true;
        emit changed();
    });
}

void _RegexQuestScreenState::leaveLevel(int index) {
    cancelEvaluation();
    ++m_generation;
    _currentLevel = index;
    _pattern.clear();
    _solved = false;
    _hintShown = false;
    _errorText.clear();
    _tooSlow = false;
    setMarks(Mark::none);
    emit inputCleared();
    emit changed();
}

void _RegexQuestScreenState::_selectLevel(int i) {
    if (m_detached || i < 0 || i >= int(_regexLevels().size()) || i > _unlockedLevel) return;
    leaveLevel(i);
}

void _RegexQuestScreenState::_nextLevel() {
    if (m_detached || _currentLevel >= int(_regexLevels().size()) - 1) return;
    leaveLevel(_currentLevel + 1);
}

void _RegexQuestScreenState::showHint() {
    if (_hintShown) return;
    _hintShown = true;
    emit changed();
}

void _RegexQuestScreenState::detach() {
    m_detached = true;
    cancelEvaluation();
}

// ---------------------------------------------------------------------------------------------
// The screen.

RegexQuestScreen::RegexQuestScreen(QWidget *parent) : QWidget(parent), m_state(new _RegexQuestScreenState(this)) {
    setObjectName("regexQuestScreen");
    setAttribute(Qt::WA_StyledBackground);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    connect(m_state, &_RegexQuestScreenState::changed, this, &RegexQuestScreen::refresh);
    connect(m_state, &_RegexQuestScreenState::inputCleared, this, [this] {
        if (m_input && !m_input->text().isEmpty()) m_input->clear();
    });
    rebuild();
}

RegexQuestScreen::~RegexQuestScreen() { m_state->detach(); }

void RegexQuestScreen::closeEvent(QCloseEvent *event) {
    m_state->detach();
    QWidget::closeEvent(event);
}

void RegexQuestScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_shownDark)) rebuild();
}

void RegexQuestScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_input) m_input->setFocus();
}

QStringList RegexQuestScreen::rowMarks() const {
    QStringList marks;
    for (const _StringGroup *g : {m_mustMatch, m_mustNotMatch})
        if (g) marks << g->markTexts();
    return marks;
}

void RegexQuestScreen::rebuild() {
    m_shownDark = AppTheme::isDark();
    Kit::clearLayout(m_root, Kit::ClearMode::Detach);
    const auto &c = AppTheme::colors();
    setStyleSheet(QString("#regexQuestScreen { background: %1; }").arg(AppTheme::css(c.pageBackground)));

    auto *bar = new QWidget;
    bar->setObjectName("regexQuestTopBar");
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QString("#regexQuestTopBar { background: %1; border-bottom: 1px solid %2; }")
                           .arg(AppTheme::css(c.topBarBackground), AppTheme::css(c.divider)));
    auto *top = new QHBoxLayout(bar);
    top->setContentsMargins(8, 6, 16, 6);
    auto *back = Kit::iconButton("arrow_back", c.topBarIcon, QString(), 20);
    back->setObjectName("regexQuestBack");
    connect(back, &QPushButton::clicked, this, &RegexQuestScreen::backRequested);
    top->addWidget(back);
    top->addWidget(Kit::label(QString::fromUtf8("REGEX QUEST 🧩"), c.topBarTitle, Kit::pt(14), QFont::Bold));
    top->addStretch();
    Kit::BadgeLook pill;
    pill.radius = 12;
    pill.padX = 10;
    pill.padY = 3;
    m_score = Kit::badge(QString(), kRegexPink, Kit::pt(11), QFont::Bold, pill);
    m_score->setObjectName("regexQuestScore");
    top->addWidget(m_score);
    m_root->addWidget(bar);

    // The level strip.
    m_strip = new QScrollArea;
    m_strip->setObjectName("regexQuestStrip");
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setWidgetResizable(true);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setFixedHeight(58);
    m_strip->setStyleSheet("QScrollArea { background: transparent; }");
    auto *stripPage = new QWidget;
    stripPage->setObjectName("regexQuestStripPage");
    stripPage->setStyleSheet("#regexQuestStripPage { background: transparent; }");
    auto *strip = new QHBoxLayout(stripPage);
    strip->setContentsMargins(16, 10, 16, 10);
    strip->setSpacing(8);
    m_chips.clear();
    for (int i = 0; i < int(_regexLevels().size()); ++i) {
        auto *chip = new QPushButton;
        chip->setObjectName("regexQuestChip" + QString::number(i + 1));
        chip->setFixedSize(40, 36);
        chip->setFont(Kit::labelFont(Kit::pt(11), QFont::Bold));
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, i] { m_state->_selectLevel(i); });
        strip->addWidget(chip);
        m_chips << chip;
    }
    strip->addStretch();
    m_strip->setWidget(stripPage);
    m_root->addWidget(m_strip);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet("QScrollArea { background: transparent; }");
    auto *page = new QWidget;
    page->setObjectName("regexQuestPage");
    page->setStyleSheet("#regexQuestPage { background: transparent; }");
    m_body = new QVBoxLayout(page);
    m_body->setContentsMargins(20, 8, 20, 20);
    m_body->setSpacing(14);

    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    Kit::BadgeLook badge;
    badge.padX = 8;
    badge.padY = 2;
    m_levelBadge = Kit::badge(QString(), kRegexPink, Kit::pt(9), QFont::Bold, badge);
    head->addWidget(m_levelBadge);
    m_title = Kit::label(QString(), c.mainText, Kit::pt(14), QFont::Bold);
    m_title->setObjectName("regexQuestTitle");
    head->addWidget(m_title, 1);
    m_solvedBadge = Kit::badge(QString::fromUtf8("✅ SOLVED"), QuizGame::kGreen, Kit::pt(9), QFont::Bold, badge);
    m_solvedBadge->setObjectName("regexQuestSolved");
    head->addWidget(m_solvedBadge);
    m_body->addLayout(head);

    m_patternBox = new QWidget;
    m_patternBox->setObjectName("regexQuestPatternBox");
    m_patternBox->setAttribute(Qt::WA_StyledBackground);
    auto *box = new QHBoxLayout(m_patternBox);
    box->setContentsMargins(14, 8, 14, 8);
    box->setSpacing(6);
    const QFont mono = Kit::font(QFont(AppTheme::robotoMonoFamily()), Kit::pt(13));
    auto *open = Kit::label("/", kRegexPink, mono);
    box->addWidget(open);
    m_input = new QLineEdit;
    m_input->setObjectName("regexQuestInput");
    m_input->setFont(mono);
    m_input->setPlaceholderText(AppStrings::of("rquest_write_regex_here"));
    m_input->setFrame(false);
    m_input->setStyleSheet(QString("QLineEdit { background: transparent; color: %1; border: none; }").arg(AppTheme::css(c.mainText)));
    m_input->setText(m_state->_pattern);
    connect(m_input, &QLineEdit::textChanged, m_state, &_RegexQuestScreenState::_onType);
    box->addWidget(m_input, 1);
    box->addWidget(Kit::label("/g", kRegexPink, mono));
    m_body->addWidget(m_patternBox);
    m_error = Kit::label(QString(), QuizGame::kRed, Kit::pt(10), QFont::DemiBold);
    m_error->setObjectName("regexQuestError");
    m_body->addWidget(m_error);

    m_groups = new QWidget;
    auto *groups = new QVBoxLayout(m_groups);
    groups->setContentsMargins(0, 0, 0, 0);
    groups->setSpacing(14);
    m_body->addWidget(m_groups);
    m_hintBox = new QWidget;
    new QVBoxLayout(m_hintBox);
    m_hintBox->layout()->setContentsMargins(0, 0, 0, 0);
    m_body->addWidget(m_hintBox);
    m_footer = new QWidget;
    new QVBoxLayout(m_footer);
    m_footer->layout()->setContentsMargins(0, 0, 0, 0);
    m_body->addWidget(m_footer);
    m_body->addStretch();
    scroll->setWidget(page);
    m_root->addWidget(scroll, 1);

    m_shownLevel = -1;
    refresh();
}

_StringGroup::_StringGroup(const QString &title, const QColor &color, const QStringList &strings, bool expected, QWidget *parent)
    : QWidget(parent), m_color(color), m_expected(expected) {
    const auto &c = AppTheme::colors();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    col->addWidget(Kit::label(title, color, Kit::pt(10), QFont::Bold, nullptr));
    const QFont mono = Kit::font(QFont(AppTheme::robotoMonoFamily()), Kit::pt(10.5));
    for (const QString &string : strings) {
        auto *row = new QWidget;
        row->setObjectName("regexQuestRow");
        row->setAttribute(Qt::WA_StyledBackground);
        auto *r = new QHBoxLayout(row);
        r->setContentsMargins(12, 7, 12, 7);
        r->setSpacing(10);
        auto *mark = new QLabel;
        mark->setFixedWidth(18);
        mark->setAlignment(Qt::AlignCenter);
        mark->setFont(Kit::labelFont(Kit::pt(11), QFont::Bold));
        auto *text = new QLabel(string);
        text->setTextFormat(Qt::PlainText);
        text->setFont(mono);
        text->setStyleSheet(QString("color: %1;").arg(AppTheme::css(c.mainText)));
        r->addWidget(mark);
        r->addWidget(text, 1);
        col->addWidget(row);
        m_marks << mark;
        m_rows << row;
    }
}

void _StringGroup::showMarks(const QList<_RegexQuestScreenState::Mark> &marks) {
    using Mark = _RegexQuestScreenState::Mark;
    const auto &c = AppTheme::colors();
    for (int i = 0; i < int(m_marks.size()) && i < int(marks.size()); ++i) {
        // The state has already compared each search with the group's expected outcome.
        QString mark;
        QColor tone;
        switch (marks.at(i)) {
        case Mark::none:
            mark = QString::fromUtf8("○");
            tone = c.secondaryText;
            break;
        case Mark::pass:
            mark = QString::fromUtf8("✓");
            tone = m_color;
            break;
        case Mark::fail:
            mark = QString::fromUtf8("✗");
            tone = QuizGame::kRed;
            break;
        }
        m_marks[i]->setText(mark);
        Kit::setTextColor(m_marks[i], tone);
        const QColor bg = marks.at(i) == Mark::none ? c.surfaceContainerLow : AppTheme::withOpacity(tone, 0.10);
        m_rows[i]->setStyleSheet(QString("#regexQuestRow { background: %1; border-radius: 8px; }").arg(AppTheme::css(bg)));
    }
}

QStringList _StringGroup::markTexts() const {
    QStringList texts;
    for (const QLabel *l : m_marks) texts << l->text();
    return texts;
}

void RegexQuestScreen::refreshStrip() {
    const auto &s = *m_state;
    const auto &c = AppTheme::colors();
    for (int i = 0; i < int(m_chips.size()); ++i) {
        const bool locked = i > s._unlockedLevel;
        const bool current = i == s._currentLevel;
        m_chips[i]->setText(locked ? QString::fromUtf8("🔒") : i < s._unlockedLevel ? QString::fromUtf8("✅") : QString::number(i + 1));
        const qreal opacity = locked ? 0.35 : 1.0;
        const QColor fill = current ? AppTheme::withOpacity(kRegexPink, 0.15) : c.surfaceContainerHigh;
        const QColor border = current ? kRegexPink : c.outlineVariant;
        const QColor text = current ? kRegexPink : c.mainText;
        m_chips[i]->setStyleSheet(QString("QPushButton { background: %1; border: %4px solid %2; border-radius: 10px; color: %3;"
                                          " font-weight: 700; padding: 0px; }")
                                      .arg(AppTheme::css(AppTheme::withOpacity(fill, fill.alphaF() * opacity)),
                                           AppTheme::css(AppTheme::withOpacity(border, opacity)),
                                           AppTheme::css(AppTheme::withOpacity(text, opacity)), current ? "2" : "1"));
        m_chips[i]->setCursor(locked ? Qt::ArrowCursor : Qt::PointingHandCursor);
    }
}

void RegexQuestScreen::refresh() {
    const auto &s = *m_state;
    const auto &c = AppTheme::colors();
    const _RegexLevel &level = s.level();
    m_score->setText(QString::fromUtf8("⭐") + " " + QString::number(s._score));
    refreshStrip();

    if (m_shownLevel != s._currentLevel) {
        m_shownLevel = s._currentLevel;
        m_levelBadge->setText("LEVEL " + QString::number(level.number));
        m_title->setText(level.title);
        auto *groups = static_cast<QVBoxLayout *>(m_groups->layout());
        Kit::clearLayout(groups, Kit::ClearMode::Detach);
        m_mustMatch = new _StringGroup(QString::fromUtf8("✅ ") + AppStrings::of("rquest_must_match"), QuizGame::kGreen, level.mustMatch, true);
        m_mustNotMatch =
            new _StringGroup(QString::fromUtf8("❌ ") + AppStrings::of("rquest_must_not_match"), QuizGame::kRed, level.mustNotMatch, false);
        groups->addWidget(m_mustMatch);
        groups->addWidget(m_mustNotMatch);
        if (m_input->text() != s._pattern) m_input->setText(s._pattern);
    }
    m_solvedBadge->setVisible(s._solved);

    const bool error = !s._errorText.isEmpty() || s._tooSlow;
    const QColor border = s._solved ? QuizGame::kGreen : error ? QuizGame::kRed : c.outlineVariant;
    m_patternBox->setStyleSheet(QString("#regexQuestPatternBox { background: %1; border: %2px solid %3; border-radius: 12px; }")
                                    .arg(AppTheme::css(c.surfaceContainerLow), (s._solved || error) ? "2" : "1", AppTheme::css(border)));
    m_error->setText(s._tooSlow ? AppStrings::of("rquest_regex_too_slow") : s._errorText);
    m_error->setVisible(error);

    const qsizetype mustCount = level.mustMatch.size();
    m_mustMatch->showMarks(s._marks.mid(0, mustCount));
    m_mustNotMatch->showMarks(s._marks.mid(mustCount));

    auto *hint = static_cast<QVBoxLayout *>(m_hintBox->layout());
    Kit::clearLayout(hint, Kit::ClearMode::Detach);
    if (!s._hintShown) {
        auto *show = Kit::textButton(AppStrings::of("rquest_show_hint"));
        show->setObjectName("regexQuestShowHint");
        Kit::setButtonIcon(show, "lightbulb", c.primary, 16);
        connect(show, &QPushButton::clicked, m_state, &_RegexQuestScreenState::showHint);
        auto *row = new QHBoxLayout;
        row->addWidget(show);
        row->addStretch();
        hint->addLayout(row);
    } else {
        auto *boxed = new QWidget;
        boxed->setObjectName("regexQuestHint");
        boxed->setAttribute(Qt::WA_StyledBackground);
        boxed->setStyleSheet(QString("#regexQuestHint { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                 .arg(AppTheme::css(AppTheme::withOpacity(QuizGame::kAmber, 0.12)),
                                      AppTheme::css(AppTheme::withOpacity(QuizGame::kAmber, 0.4))));
        auto *row = new QHBoxLayout(boxed);
        row->setContentsMargins(12, 10, 12, 10);
        row->addWidget(Kit::label(QString::fromUtf8("💡"), c.mainText, Kit::pt(12)), 0, Qt::AlignTop);
        auto *text = Kit::paragraph(level.hint, c.mainText, Kit::pt(10.5));
        text->setTextFormat(Qt::PlainText);
        text->setObjectName("regexQuestHintText");
        row->addWidget(text, 1);
        hint->addWidget(boxed);
    }

    auto *footer = static_cast<QVBoxLayout *>(m_footer->layout());
    Kit::clearLayout(footer, Kit::ClearMode::Detach);
    if (s._solved && s._currentLevel < int(_regexLevels().size()) - 1) {
        auto *next = Kit::filledButton(kRegexPink, "arrow_forward", "Level " + QString::number(level.number + 1) + " →");
        next->setObjectName("regexQuestNext");
        next->setMinimumHeight(44);
        connect(next, &QPushButton::clicked, m_state, &_RegexQuestScreenState::_nextLevel);
        footer->addWidget(next);
    } else if (s._solved) {
        auto *done = new QWidget;
        done->setObjectName("regexQuestComplete");
        done->setAttribute(Qt::WA_StyledBackground);
        done->setStyleSheet(QString("#regexQuestComplete { background: %1; border: 1px solid %2; border-radius: 14px; }")
                                .arg(AppTheme::css(AppTheme::withOpacity(kRegexPink, 0.10)), AppTheme::css(AppTheme::withOpacity(kRegexPink, 0.4))));
        auto *col = new QVBoxLayout(done);
        col->setContentsMargins(16, 16, 16, 16);
        col->setSpacing(6);
        for (QLabel *l : {Kit::label(QString::fromUtf8("🏆"), c.mainText, Kit::pt(26)),
                          Kit::label("ALL LEVELS COMPLETE!", kRegexPink, Kit::pt(14), QFont::Bold),
                          Kit::label("Total Score: " + QString::number(s._score), c.mainText, Kit::pt(11), QFont::DemiBold)}) {
            l->setAlignment(Qt::AlignCenter);
            col->addWidget(l);
        }
        footer->addWidget(done);
    }
}
