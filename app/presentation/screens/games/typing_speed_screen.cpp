#include "presentation/screens/games/typing_speed_screen.h"

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "platform/preferences.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/fade.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/scale_entrance.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

// ---------------------------------------------------------------------------------------------
// The catalogue.

namespace {
struct TypingSnippetRow {
    const char *language;
    int level;
    const char *title;
    const char *code;
};

const TypingSnippetRow kTypingSnippetRows[] = {
#include "typing_snippets.inc"
};

struct TypingCatalogueData {
    QStringList order;
    QHash<QString, QList<_Snippet>> lists;
};

const TypingCatalogueData &_kSnippets() {
    static const TypingCatalogueData data = [] {
        TypingCatalogueData d;
        for (const TypingSnippetRow &row : kTypingSnippetRows) {
            const QString language = QString::fromLatin1(row.language);
            if (!d.lists.contains(language)) d.order << language;
            d.lists[language].append({QString::fromLatin1(row.title), QString::fromLatin1(row.code), row.level});
        }
        return d;
    }();
    return data;
}

const QList<std::pair<QString, QColor>> &_kLangColors() {
    static const QList<std::pair<QString, QColor>> table = {
        {"Go", QColor(0x00ACD7)},     {"Rust", QColor(0xDEA584)},   {"Python", QColor(0x3572A5)},
        {"JavaScript", QColor(0xF7DF1E)}, {"TypeScript", QColor(0x3178C6)}, {"Dart", QColor(0x54C5F8)},
        {"PHP", QColor(0x8892BF)},    {"SQL", QColor(0x336791)},    {"Bash", QColor(0x4EAA25)},
        {"Linux", QColor(0xE95420)},  {"Docker", QColor(0x2496ED)}, {"Git", QColor(0xF05032)},
        {"Nginx", QColor(0x009639)},  {"YAML", QColor(0xCB171E)},   {"Custom", QColor(0xA78BFA)},
    };
    return table;
}

const QColor kTypingViolet(0xA78BFA);
const QColor kTypingOrange(0xFF9800);
const QColor kTypingRed(0xF44336);
const QColor kTypingWrongText(0xEF5350);
const QColor kTypingGreen(0x66BB6A);
const QColor kTypingGold(0xFFD700);
} // namespace

namespace TypingCatalogue {
const QStringList &languages() { return _kSnippets().order; }

const QList<_Snippet> *snippets(const QString &language) {
    const auto &lists = _kSnippets().lists;
    const auto it = lists.constFind(language);
    return it == lists.constEnd() ? nullptr : &it.value();
}

std::optional<QColor> color(const QString &language) {
    for (const auto &[name, colour] : _kLangColors())
        if (name == language) return colour;
    return std::nullopt;
}

const QList<std::pair<QString, QColor>> &colors() { return _kLangColors(); }
} // namespace TypingCatalogue

// ---------------------------------------------------------------------------------------------
// The game.

TypingGrade typingGradeFor(int wpm) {
    if (wpm >= 80) return {"🚀", "🚀", "Code Wizard!", "typing_grade_desc_wizard"};
    if (wpm >= 60) return {"⚡", "⚡", "Senior Dev", "typing_grade_desc_senior"};
    if (wpm >= 40) return {"⭐", "⭐", "Mid-Level Dev", "typing_grade_desc_mid"};
    if (wpm >= 20) return {"💪", "📝", "Junior Dev", "typing_grade_desc_junior"};
    return {"💪", "🐢", "Keep Practicing", "typing_grade_desc_beginner"};
}

_TypingSpeedScreenState::_TypingSpeedScreenState(QObject *parent)
    : QObject(parent), _random(QRandomGenerator::securelySeeded()) {
    connect(&_timer, &QTimer::timeout, this, &_TypingSpeedScreenState::tick);
    _loadHighScore();
    _pickSnippet();
}

QColor _TypingSpeedScreenState::accent() const {
    return TypingCatalogue::color(_language).value_or(AppTheme::colors().primary);
}

void _TypingSpeedScreenState::_pickSnippet() {
    if (_useCustom && _customSnippet) {
        _snippet = _customSnippet;
        return;
    }
    const QList<_Snippet> *all = TypingCatalogue::snippets(_language);
    if (!all) return;
    QList<_Snippet> candidates;
    for (const _Snippet &s : *all)
        if (s.level == _level) candidates << s;
    if (candidates.isEmpty()) candidates = *all;
    if (candidates.isEmpty()) return;
    _snippet = candidates.at(int(_random.bounded(quint32(candidates.size()))));
}

void _TypingSpeedScreenState::_loadHighScore() {
    // The key is made when the read completes, so the language in force then decides.
    QTimer::singleShot(0, this, [this] {
        if (m_detached) return;
        _highScore = Preferences::instance().getInt(bestKey(_language), 0);
        emit changed();
    });
}

void _TypingSpeedScreenState::_saveHighScore(int wpm) {
    if (_highScore >= wpm) return;
    Preferences::instance().setInt(bestKey(_language), wpm);
    QTimer::singleShot(0, this, [this, wpm] {
        if (m_detached) return;
        _highScore = wpm;
        emit changed();
    });
}

bool _TypingSpeedScreenState::applyCandidate(const QString &candidate) {
    const QString goal = target();
    if (goal.isEmpty() || candidate.size() > goal.size()) return false;
    if (!_started && !candidate.isEmpty()) {
        _started = true;
        _startTimer();
    }
    int correct = 0;
    for (qsizetype i = 0; i < candidate.size(); ++i)
        if (candidate.at(i) == goal.at(i)) ++correct;
    const QString before = _typed;
    _typed = candidate;
    _correct = correct;
    _wrong = int(candidate.size()) - correct;
    _updateStats();
    emit typedChanged(before, _typed);
    emit changed();
    if (_typed.size() == goal.size()) {
        _timer.stop();
        _finishGame();
    }
    return true;
}

namespace {
// X11 gives Ctrl+letter a control character as its text; such a text types nothing.
bool typingOnlyControls(const QString &text) {
    for (const QChar c : text)
        if (c.category() != QChar::Other_Control) return false;
    return true;
}
} // namespace

bool _TypingSpeedScreenState::_handleKeyEvent(const QKeyEvent &event) {
    if (_finished || event.type() != QEvent::KeyPress) return false;
    const int key = event.key();
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta) return false;
    QString candidate = _typed;
    if (key == Qt::Key_Backspace) {
        if (!candidate.isEmpty()) candidate.chop(1);
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        candidate += '\n';
    } else if (key == Qt::Key_Tab) {
        candidate += QStringLiteral("    ");
    } else {
        const QString text = event.text();
        if (text.isEmpty() || typingOnlyControls(text)) return false;
        candidate += text;
    }
    applyCandidate(candidate);
    return true;
}

bool _TypingSpeedScreenState::handleCommittedText(const QString &text) {
    if (_finished || text.isEmpty() || typingOnlyControls(text)) return false;
    applyCandidate(_typed + text);
    return true;
}

std::optional<QString> _TypingSpeedScreenState::_handleMobileInput(const QString &text) {
    if (_finished) return std::nullopt;
    const QString goal = target();
    if (text.size() > goal.size()) return goal.isEmpty() ? QString() : text.left(goal.size());
    applyCandidate(text);
    return std::nullopt;
}

void _TypingSpeedScreenState::_updateStats() {
    const int elapsed = _duration - _timeLeft;
    if (elapsed <= 0) return;
    _wpm = int(std::round((_correct / 5.0) / (elapsed / 60.0)));
    const int total = _correct + _wrong;
    _accuracy = total == 0 ? 100.0 : double(_correct) / total * 100.0;
}

void _TypingSpeedScreenState::_startTimer() {
    _timer.stop();
    _timer.start(m_tickMs);
}

void _TypingSpeedScreenState::tick() {
    if (m_detached) {
        _timer.stop();
        return;
    }
    if (_timeLeft > 1) {
        --_timeLeft;
        _updateStats();
        emit changed();
        return;
    }
    _timer.stop();
    _finishGame();
}

void _TypingSpeedScreenState::_finishGame() {
    _updateStats();
    _finished = true;
    emit changed();
    _saveHighScore(_wpm);
    emit gameFinished();
}

void _TypingSpeedScreenState::_reset(bool changeLang) {
    _timer.stop();
    if (changeLang) _loadHighScore();
    _pickSnippet();
    _typed.clear();
    _started = _finished = false;
    _timeLeft = _duration;
    _wpm = 0;
    _accuracy = 100.0;
    _correct = _wrong = 0;
    emit freshGame();
    emit changed();
}

QString _TypingSpeedScreenState::_getGradeDesc() const { return AppStrings::of(typingGradeFor(_wpm).descKey); }

void _TypingSpeedScreenState::chooseLanguage(const QString &language) {
    if (language == _language && !_useCustom) return;
    _language = language;
    _useCustom = false;
    _reset(true);
}

void _TypingSpeedScreenState::closeCustom() {
    _useCustom = false;
    _language = "Go";
    _reset(true);
}

void _TypingSpeedScreenState::chooseDuration(int seconds) {
    _duration = seconds;
    _reset();
}

void _TypingSpeedScreenState::chooseLevel(int level) {
    _level = level;
    _reset();
}

void _TypingSpeedScreenState::useCustom(const QString &name, const QString &code) {
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty()) return;
    _customSnippet = _Snippet{name.isEmpty() ? QStringLiteral("Custom") : name, trimmed, 1};
    _useCustom = true;
    _language = "Custom";
    _reset(true);
}

void _TypingSpeedScreenState::detach() {
    m_detached = true;
    _timer.stop();
}

// ---------------------------------------------------------------------------------------------
// The character display.

namespace {
// The caret: an upright bar painted in one colour (a style sheet above would override a palette).
class TypingCaretBar : public QWidget {
public:
    using QWidget::QWidget;
    void setColour(const QColor &colour) {
        m_colour = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};
} // namespace

TypingCharDisplay::TypingCharDisplay(QWidget *parent)
    : QWidget(parent), m_view(new QTextEdit(this)), m_caret(new TypingCaretBar(m_view->viewport())),
      m_scroll(new QVariantAnimation(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setReadOnly(true);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setTextInteractionFlags(Qt::NoTextInteraction);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setMaximumHeight(260);
    m_view->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setStyleSheet("QTextEdit { background: transparent; border: none; }");
    m_caret->setFixedSize(2, 16);
    m_scroll->setDuration(100);
    m_scroll->setEasingCurve(QEasingCurve::Linear);
    connect(m_scroll, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { m_view->verticalScrollBar()->setValue(v.toInt()); });
}

int TypingCharDisplay::documentPosition(int index) const {
    if (m_lineFeedsBefore.isEmpty()) return index;
    const int clamped = qBound(0, index, int(m_lineFeedsBefore.size()) - 1);
    return index + m_lineFeedsBefore.at(clamped);
}

void TypingCharDisplay::setTarget(const QString &target, const QString &typed, const QColor &accent, bool running) {
    Q_UNUSED(running);
    m_target = target;
    m_typed = typed;
    m_accent = accent;
    m_lineFeedsBefore.clear();
    int feeds = 0;
    for (const QChar c : target) {
        m_lineFeedsBefore << feeds;
        if (c == '\n') ++feeds;
    }
    m_lineFeedsBefore << feeds; // one past the end: where the caret stands at the end
    QTextDocument *doc = m_view->document();
    // A face without ligatures: ">=" must show as the two characters typed.
    QFont face(AppTheme::robotoMonoFamily());
    face.setPixelSize(13);
    doc->setDefaultFont(face);
    doc->clear();
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    QTextBlockFormat block;
    block.setLineHeight(170, QTextBlockFormat::ProportionalHeight);
    cursor.setBlockFormat(block);
    QString run;
    for (const QChar c : target) {
        if (c == '\n') {
            cursor.insertText(run + QChar(0x21B5));
            run.clear();
            cursor.insertBlock(block);
        } else {
            run += c;
        }
    }
    cursor.insertText(run);
    cursor.endEditBlock();
    restyle(0, int(target.size()));
    placeCaret();
    m_view->verticalScrollBar()->setValue(0);
}

void TypingCharDisplay::restyle(int from, int to) {
    if (from >= to) return;
    const QColor untyped = AppTheme::withOpacity(AppTheme::colors().secondaryText, 0.30);
    QTextCursor cursor(m_view->document());
    cursor.beginEditBlock();
    for (int i = from; i < to && i < m_target.size(); ++i) {
        QTextCharFormat format;
        QColor colour = untyped;
        const bool typed = i < m_typed.size();
        const bool right = typed && m_typed.at(i) == m_target.at(i);
        if (typed) colour = right ? m_accent : kTypingWrongText;
        if (m_target.at(i) == '\n') {
            colour = AppTheme::withOpacity(colour, 0.40);
            format.setBackground(Qt::transparent);
        } else if (typed && !right) {
            format.setBackground(AppTheme::withOpacity(kTypingRed, 0.12));
        } else {
            format.setBackground(Qt::transparent);
        }
        format.setForeground(colour);
        const int pos = documentPosition(i);
        cursor.setPosition(pos);
        cursor.setPosition(pos + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
    cursor.endEditBlock();
}

void TypingCharDisplay::updateTyped(const QString &before, const QString &after) {
    m_typed = after;
    qsizetype same = 0;
    while (same < before.size() && same < after.size() && before.at(same) == after.at(same)) ++same;
    restyle(int(same), int(qMax(before.size(), after.size())));
    placeCaret();
    QTimer::singleShot(0, this, &TypingCharDisplay::scrollToTyped);
}

void TypingCharDisplay::setCaretOpacity(qreal opacity) {
    m_caretOpacity = opacity;
    static_cast<TypingCaretBar *>(m_caret)->setColour(AppTheme::withOpacity(m_accent, opacity));
}

void TypingCharDisplay::placeCaret() {
    if (m_typed.size() >= m_target.size()) {
        m_caret->hide();
        return;
    }
    QTextCursor cursor(m_view->document());
    cursor.setPosition(documentPosition(int(m_typed.size())));
    const QRect r = m_view->cursorRect(cursor);
    m_caret->move(r.left(), r.center().y() - 8);
    setCaretOpacity(m_caretOpacity);
    m_caret->show();
    m_caret->raise();
}

void TypingCharDisplay::scrollToTyped() {
    placeCaret();
    if (!isVisible() || m_target.isEmpty()) return;
    QScrollBar *bar = m_view->verticalScrollBar();
    const int max = bar->maximum();
    const int goal = qBound(0, int(std::lround(double(m_typed.size()) / qBound(qsizetype(1), m_target.size(), qsizetype(99999)) * max)), max);
    m_scroll->stop();
    m_scroll->setStartValue(bar->value());
    m_scroll->setEndValue(goal);
    m_scroll->start();
}

// ---------------------------------------------------------------------------------------------
// Small painted parts: the chips and the typing area fade between their looks.

namespace {
class TypingChip : public QPushButton {
public:
    TypingChip(const QString &text, const QColor &colour, qreal tint, QWidget *parent = nullptr)
        : QPushButton(text, parent), m_colour(colour), m_tint(tint), m_fade(this, 150) {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setFont(Kit::labelFont(12, QFont::DemiBold));
        setFlat(true);
    }
    void setSelected(bool on) { m_fade.setOn(on); }
    bool selected() const { return m_fade.isOn(); }
    QSize sizeHint() const override {
        const QFontMetrics m(font());
        return {m.horizontalAdvance(text()) + 24, 30};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const auto &c = AppTheme::colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal width = 1 + 0.5 * m_fade.level();
        const QRectF box = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        p.setPen(QPen(m_fade.blend(c.outlineVariant, m_colour), width));
        p.setBrush(m_fade.blend(c.surfaceContainerHigh, AppTheme::withOpacity(m_colour, m_tint)));
        p.drawRoundedRect(box, 15, 15);
        p.setPen(m_fade.blend(c.onSurfaceVariant, m_colour));
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QColor m_colour;
    qreal m_tint;
    Kit::Fade m_fade;
};

class TypingAreaFrame : public QFrame {
public:
    explicit TypingAreaFrame(QWidget *parent = nullptr) : QFrame(parent), m_fade(this, 200) {}
    void setRunning(bool running, const QColor &accent) {
        m_accent = accent;
        m_fade.setOn(running);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const auto &c = AppTheme::colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal level = m_fade.level();
        const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
        // A faint glow of the accent around the running area.
        for (int ring = 3; ring >= 1; --ring) {
            p.setPen(QPen(AppTheme::withOpacity(m_accent, 0.05 * level), ring * 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box, 14, 14);
        }
        p.setPen(QPen(m_fade.blend(c.outlineVariant, AppTheme::withOpacity(m_accent, 0.5)), 1 + 0.5 * level));
        p.setBrush(c.surfaceContainerLow);
        p.drawRoundedRect(box, 14, 14);
    }

private:
    Kit::Fade m_fade;
    QColor m_accent;
};

QFrame *typingCard(QWidget *parent = nullptr) {
    auto *card = new QFrame(parent);
    const auto &c = AppTheme::colors();
    card->setObjectName("typingCard");
    card->setStyleSheet(QString("#typingCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
                            .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
    return card;
}

QWidget *typingFigure(QLabel *figure, const QString &caption, QWidget *parent = nullptr) {
    auto *box = new QWidget(parent);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    figure->setAlignment(Qt::AlignCenter);
    col->addWidget(figure);
    auto *cap = Kit::caption(caption, AppTheme::colors().secondaryText, 10, QFont::DemiBold, 1.0);
    cap->setAlignment(Qt::AlignCenter);
    col->addWidget(cap);
    return box;
}

// Out of the tree at once (a button of it may be mid-click), deleted on a later turn.
void typingDiscard(QWidget *widget) {
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

void typingNoFocus(QWidget *root) {
    for (auto *button : root->findChildren<QPushButton *>()) button->setFocusPolicy(Qt::NoFocus);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The screen.

TypingSpeedScreen::TypingSpeedScreen(QWidget *parent)
    : QWidget(parent), m_state(new _TypingSpeedScreenState(this)), m_pulseCtrl(new QVariantAnimation(this)) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    m_pulseCtrl->setDuration(600);
    m_pulseCtrl->setStartValue(0.4);
    m_pulseCtrl->setEndValue(1.0);
    m_pulseCtrl->setEasingCurve(QEasingCurve::InOutSine);
    connect(m_pulseCtrl, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_pulse = v.toReal();
        if (!m_state->_started || m_state->_finished) return;
        if (m_display) m_display->setCaretOpacity(m_pulse);
        if (m_statusDot) refreshFigures();
    });
    connect(m_pulseCtrl, &QVariantAnimation::finished, this, [this] {
        m_pulseCtrl->setDirection(m_pulseCtrl->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                                          : QAbstractAnimation::Forward);
        m_pulseCtrl->start();
    });
    m_pulseCtrl->start();

    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    rebuild();

    connect(m_state, &_TypingSpeedScreenState::changed, this, &TypingSpeedScreen::refreshFigures);
    connect(m_state, &_TypingSpeedScreenState::typedChanged, this,
            [this](const QString &before, const QString &after) { m_display->updateTyped(before, after); });
    connect(m_state, &_TypingSpeedScreenState::gameFinished, this, &TypingSpeedScreen::onFinished);
    connect(m_state, &_TypingSpeedScreenState::freshGame, this, [this] {
        m_pulseCtrl->stop();
        m_pulseCtrl->setDirection(QAbstractAnimation::Forward);
        m_pulseCtrl->start();
        if (m_entrance) m_entrance->reset();
        m_pages->setCurrentWidget(m_gamePage);
        refreshDisplay();
        {
            const QSignalBlocker blocker(m_mobileCtrl);
            m_mobileCtrl->clear();
        }
        QTimer::singleShot(50, this, &TypingSpeedScreen::askFocus);
    });
    QTimer::singleShot(0, this, &TypingSpeedScreen::askFocus);
}

TypingSpeedScreen::~TypingSpeedScreen() { m_state->detach(); }

void TypingSpeedScreen::rebuild() {
    m_shownDark = AppTheme::isDark();
    Kit::clearLayout(m_root, Kit::ClearMode::Detach);
    const auto &c = AppTheme::colors();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, c.pageBackground);
    setPalette(pal);

    m_topBar = buildTopBar();
    m_root->addWidget(m_topBar);
    m_pages = new QStackedWidget(this);
    m_root->addWidget(m_pages, 1);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(20, 16, 20, 20);
    col->setSpacing(14);
    col->addWidget(buildLangSelector());
    col->addWidget(buildStatsBar());
    col->addWidget(buildTypingArea());
    col->addWidget(buildControls());
    col->addStretch(1);
    scroll->setWidget(page);
    scroll->viewport()->setAutoFillBackground(false);
    m_gamePage = scroll;
    m_pages->addWidget(m_gamePage);

    m_resultPage = new QWidget;
    new QVBoxLayout(m_resultPage);
    m_resultPage->layout()->setContentsMargins(0, 0, 0, 0);
    m_pages->addWidget(m_resultPage);
    m_entrance = new Kit::ScaleEntrance(m_resultPage);

    // The hidden input for on-screen keyboards: no room, no focus, never tapped.
    m_mobileCtrl = new QPlainTextEdit(this);
    m_mobileCtrl->setObjectName("typingHiddenInput");
    m_mobileCtrl->setFocusPolicy(Qt::NoFocus);
    m_mobileCtrl->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_mobileCtrl->setFixedSize(1, 1);
    m_mobileCtrl->setStyleSheet("background: transparent; color: transparent; border: none;");
    m_mobileCtrl->move(0, 0);
    m_mobileCtrl->lower();
    connect(m_mobileCtrl, &QPlainTextEdit::textChanged, this, [this] {
        if (const auto cut = m_state->_handleMobileInput(m_mobileCtrl->toPlainText())) {
            const QSignalBlocker blocker(m_mobileCtrl);
            m_mobileCtrl->setPlainText(*cut);
            m_mobileCtrl->moveCursor(QTextCursor::End);
        }
    });

    typingNoFocus(this);
    m_built = true;
    refreshDisplay();
    if (m_state->_finished) {
        onFinished();
        m_entrance->reset();
    }
    refreshFigures();
}

QWidget *TypingSpeedScreen::buildTopBar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QFrame;
    bar->setObjectName("typingTopBar");
    bar->setStyleSheet(QString("#typingTopBar { background: %1; border-bottom: 1px solid %2; }")
                           .arg(AppTheme::css(c.topBarBackground), AppTheme::css(c.divider)));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 10, 16, 10);
    row->setSpacing(10);
    auto *back = Kit::iconButton("arrow_back", m_state->accent(), QString(), 20);
    back->setObjectName("typingBack");
    connect(back, &QPushButton::clicked, this, &TypingSpeedScreen::backRequested);
    row->addWidget(back);
    auto *emoji = Kit::label(QString::fromUtf8("\u2328\uFE0F"), c.mainText, 20);
    emoji->setFixedSize(40, 40);
    emoji->setAlignment(Qt::AlignCenter);
    emoji->setStyleSheet(QString("background: %1; border-radius: 10px;").arg(AppTheme::css(AppTheme::withOpacity(m_state->accent(), 0.15))));
    row->addWidget(emoji);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(Kit::label("Typing Speed", c.mainText, 16, QFont::Bold));
    QFont mono(AppTheme::robotoMonoFamily());
    mono.setPixelSize(12);
    m_subtitle = Kit::label(QString(), m_state->accent(), mono);
    m_subtitle->setObjectName("typingSubtitle");
    titles->addWidget(m_subtitle);
    row->addLayout(titles, 1);
    auto *upload = Kit::iconButton("upload", kTypingViolet, AppStrings::of("typing_upload_paste_custom"), 20);
    upload->setObjectName("typingUploadIcon");
    connect(upload, &QPushButton::clicked, this, [this] { _showCustomSnippetDialog(); });
    row->addWidget(upload);
    m_best = Kit::label(QString(), m_state->accent(), 13, QFont::Bold);
    m_best->setObjectName("typingBest");
    row->addWidget(m_best);
    return bar;
}

QWidget *TypingSpeedScreen::buildLangSelector() {
    const auto &c = AppTheme::colors();
    auto *card = typingCard();
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(16, 14, 16, 14);
    col->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->addWidget(Kit::caption(AppStrings::of("typing_select_language"), c.secondaryText, 11, QFont::Bold, 1.2));
    header->addStretch(1);
    if (m_state->_useCustom && m_state->_customSnippet) {
        auto *chip = new QFrame;
        chip->setObjectName("typingCustomChip");
        chip->setStyleSheet(QString("#typingCustomChip { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                .arg(AppTheme::css(AppTheme::withOpacity(kTypingViolet, 0.16)), AppTheme::css(kTypingViolet)));
        auto *chipRow = new QHBoxLayout(chip);
        chipRow->setContentsMargins(8, 2, 4, 2);
        chipRow->setSpacing(4);
        auto *icon = Kit::label(MaterialIcons::glyph("upload"), kTypingViolet, MaterialIcons::font(14));
        chipRow->addWidget(icon);
        chipRow->addWidget(Kit::label("Custom: " + m_state->_customSnippet->title, kTypingViolet, 12, QFont::DemiBold));
        auto *close = Kit::iconButton("close", kTypingViolet, QString(), 14);
        close->setObjectName("typingCustomClose");
        connect(close, &QPushButton::clicked, this, [this] { QTimer::singleShot(0, m_state, [s = m_state] { s->closeCustom(); }); });
        chipRow->addWidget(close);
        header->addWidget(chip);
    }
    col->addLayout(header);

    auto *langs = new FlowLayout;
    for (const QString &language : TypingCatalogue::languages()) {
        auto *chip = new TypingChip(language, TypingCatalogue::color(language).value_or(c.primary), 0.16);
        chip->setObjectName("typingLang_" + language);
        chip->setSelected(language == m_state->_language && !m_state->_useCustom);
        connect(chip, &QPushButton::clicked, this, [this, language] { m_state->chooseLanguage(language); });
        langs->addWidget(chip);
    }
    col->addLayout(langs);

    auto *durations = new QHBoxLayout;
    durations->setSpacing(8);
    durations->addWidget(Kit::caption(AppStrings::of("typing_duration"), c.secondaryText, 11, QFont::Bold, 1.2));
    for (const int seconds : {15, 30, 60, 120}) {
        auto *chip = new TypingChip(QString::number(seconds) + "s", m_state->accent(), 0.14);
        chip->setObjectName("typingDuration_" + QString::number(seconds));
        chip->setSelected(seconds == m_state->_duration);
        connect(chip, &QPushButton::clicked, this, [this, seconds] { m_state->chooseDuration(seconds); });
        durations->addWidget(chip);
    }
    durations->addSpacing(16);
    durations->addWidget(Kit::caption(AppStrings::of("typing_level"), c.secondaryText, 11, QFont::Bold, 1.2));
    const std::pair<const char *, QColor> levels[] = {
        {"typing_level_easy", QColor(0x22C55E)}, {"typing_level_medium", QColor(0xF59E0B)}, {"typing_level_hard", QColor(0xEF4444)}};
    for (int level = 1; level <= 3; ++level) {
        auto *chip = new TypingChip(AppStrings::of(levels[level - 1].first), levels[level - 1].second, 0.16);
        chip->setObjectName("typingLevel_" + QString::number(level));
        chip->setSelected(level == m_state->_level);
        connect(chip, &QPushButton::clicked, this, [this, level] { m_state->chooseLevel(level); });
        durations->addWidget(chip);
    }
    durations->addStretch(1);
    col->addLayout(durations);
    return card;
}

QWidget *TypingSpeedScreen::buildStatsBar() {
    auto *card = typingCard();
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(16, 12, 16, 12);
    col->setSpacing(8);
    auto *row = new QHBoxLayout;
    m_timeLeft = Kit::label(QString(), m_state->accent(), 28, QFont::Bold);
    m_timeLeft->setObjectName("typingTimeLeft");
    m_timeLeft->setFixedHeight(36);
    m_wpm = Kit::label(QString(), m_state->accent(), 28, QFont::Bold);
    m_wpm->setObjectName("typingWpm");
    m_accuracy = Kit::label(QString(), kTypingGreen, 28, QFont::Bold);
    m_accuracy->setObjectName("typingAccuracy");
    m_chars = Kit::label(QString(), AppTheme::colors().mainText, 28, QFont::Bold);
    m_chars->setObjectName("typingChars");
    row->addWidget(typingFigure(m_timeLeft, AppStrings::of("typing_seconds")), 1);
    row->addWidget(typingFigure(m_wpm, "WPM"), 1);
    row->addWidget(typingFigure(m_accuracy, "AKURASI"), 1);
    row->addWidget(typingFigure(m_chars, "CHAR"), 1);
    col->addLayout(row);
    m_progress = new QProgressBar;
    m_progress->setTextVisible(false);
    m_progress->setRange(0, 1000);
    m_progress->setFixedHeight(4);
    col->addWidget(m_progress);
    return card;
}

QWidget *TypingSpeedScreen::buildTypingArea() {
    const auto &c = AppTheme::colors();
    auto *area = new TypingAreaFrame;
    m_typingArea = area;
    auto *col = new QVBoxLayout(area);
    col->setContentsMargins(20, 14, 20, 14);
    col->setSpacing(8);
    auto *header = new QHBoxLayout;
    m_statusDot = new QLabel;
    m_statusDot->setFixedSize(10, 10);
    header->addWidget(m_statusDot);
    m_statusText = Kit::label(QString(), c.secondaryText, 12, QFont::DemiBold);
    m_statusText->setObjectName("typingStatus");
    header->addWidget(m_statusText);
    header->addStretch(1);
    auto *title = Kit::label(m_state->_snippet ? m_state->_snippet->title : QString(), m_state->accent(), 12, QFont::Bold);
    title->setObjectName("typingAreaTitle");
    header->addWidget(title);
    col->addLayout(header);
    col->addWidget(Kit::divider());
    m_display = new TypingCharDisplay;
    col->addWidget(m_display);
    return area;
}

QWidget *TypingSpeedScreen::buildControls() {
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addStretch(1);
    auto *upload = Kit::outlinedButton(kTypingViolet, "upload", "Upload Code");
    upload->setObjectName("typingUploadCode");
    connect(upload, &QPushButton::clicked, this, [this] { _showCustomSnippetDialog(); });
    auto *other = Kit::outlinedButton(AppTheme::colors().onSurfaceVariant, "skip_next", AppStrings::of("typing_other_snippet"));
    other->setObjectName("typingOther");
    connect(other, &QPushButton::clicked, this, [this] { m_state->_reset(); });
    auto *reset = Kit::filledButton(m_state->accent(), "refresh", "Reset");
    reset->setObjectName("typingReset");
    connect(reset, &QPushButton::clicked, this, [this] { m_state->_reset(); });
    row->addWidget(upload);
    row->addWidget(other);
    row->addWidget(reset);
    row->addStretch(1);
    return box;
}

QWidget *TypingSpeedScreen::buildResultView() {
    const auto &c = AppTheme::colors();
    const _TypingSpeedScreenState &s = *m_state;
    const QColor accent = s.accent();
    const TypingGrade grade = typingGradeFor(s._wpm);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *page = new QWidget;
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(20, 24, 20, 24);
    col->setSpacing(14);
    col->setAlignment(Qt::AlignHCenter);

    auto *badge = Kit::label(grade.badgeEmoji, c.mainText, 44);
    badge->setFixedSize(96, 96);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QString("background: %1; border: 2px solid %2; border-radius: 48px;")
                             .arg(AppTheme::css(AppTheme::withOpacity(accent, 0.15)), AppTheme::css(AppTheme::withOpacity(accent, 0.5))));
    col->addWidget(badge, 0, Qt::AlignHCenter);
    if (s._wpm >= 1 && s._wpm >= s._highScore) {
        auto *record = Kit::label("🎉 " + AppStrings::of("typing_new_record"), QColor(0x5C4400), 13, QFont::Bold);
        record->setObjectName("typingRecordBadge");
        record->setStyleSheet(QString("color: #3D2E00; background: %1; border-radius: 12px; padding: 4px 14px;").arg(AppTheme::css(kTypingGold)));
        col->addWidget(record, 0, Qt::AlignHCenter);
    }
    auto *wpm = Kit::label(QString::number(s._wpm), accent, 64, QFont::Black);
    wpm->setObjectName("typingResultWpm");
    wpm->setAlignment(Qt::AlignCenter);
    col->addWidget(wpm, 0, Qt::AlignHCenter);
    col->addWidget(Kit::caption("WPM", c.secondaryText, 12, QFont::Bold, 2), 0, Qt::AlignHCenter);

    auto *figures = typingCard();
    figures->setMinimumWidth(460);
    auto *frow = new QHBoxLayout(figures);
    frow->setContentsMargins(16, 12, 16, 12);
    auto *acc = Kit::label(QString::number(s._accuracy, 'f', 1) + "%", s._accuracy >= 90 ? kTypingGreen : kTypingOrange, 20, QFont::Bold);
    acc->setObjectName("typingResultAccuracy");
    frow->addWidget(typingFigure(acc, "AKURASI"), 1);
    frow->addWidget(typingFigure(Kit::label(QString::number(s._correct), kTypingGreen, 20, QFont::Bold), AppStrings::of("typing_correct")), 1);
    frow->addWidget(typingFigure(Kit::label(QString::number(s._wrong), kTypingRed, 20, QFont::Bold), AppStrings::of("typing_wrong")), 1);
    frow->addWidget(typingFigure(Kit::label(QString::number(s._correct + s._wrong), c.mainText, 20, QFont::Bold), "CHAR"), 1);
    col->addWidget(figures, 0, Qt::AlignHCenter);

    auto *gradeCard = typingCard();
    gradeCard->setMinimumWidth(460);
    auto *grow = new QHBoxLayout(gradeCard);
    grow->setContentsMargins(16, 12, 16, 12);
    grow->addWidget(Kit::label(grade.gradeEmoji, c.mainText, 30));
    auto *gcol = new QVBoxLayout;
    auto *gtitle = Kit::label(grade.title, accent, 16, QFont::Bold);
    gtitle->setObjectName("typingGradeTitle");
    gcol->addWidget(gtitle);
    gcol->addWidget(Kit::paragraph(s._getGradeDesc(), c.secondaryText, 13));
    grow->addLayout(gcol, 1);
    col->addWidget(gradeCard, 0, Qt::AlignHCenter);

    auto *buttons = new QHBoxLayout;
    auto *again = Kit::outlinedButton(c.onSurfaceVariant, "shuffle", AppStrings::of("typing_new_snippet"));
    again->setObjectName("typingNewSnippet");
    connect(again, &QPushButton::clicked, this, [this] { m_state->_reset(); });
    auto *play = Kit::filledButton(accent, "replay", AppStrings::of("typing_play_again"));
    play->setObjectName("typingPlayAgain");
    connect(play, &QPushButton::clicked, this, [this] { m_state->_reset(); });
    buttons->addStretch(1);
    buttons->addWidget(again);
    buttons->addWidget(play);
    buttons->addStretch(1);
    col->addLayout(buttons);
    col->addStretch(1);
    scroll->setWidget(page);
    typingNoFocus(page);
    return scroll;
}

void TypingSpeedScreen::onFinished() {
    m_pulseCtrl->pause();
    Kit::clearLayout(m_resultPage->layout(), Kit::ClearMode::Detach);
    m_resultPage->layout()->addWidget(buildResultView());
    m_pages->setCurrentWidget(m_resultPage);
    m_resultPage->layout()->activate();
    m_entrance->start();
}

void TypingSpeedScreen::refreshDisplay() {
    // The selector's chips and the colours follow the language; rebuilt on a fresh game.
    if (!m_built) return;
    const _TypingSpeedScreenState &s = *m_state;
    auto *page = qobject_cast<QScrollArea *>(m_gamePage);
    auto *col = page ? qobject_cast<QVBoxLayout *>(page->widget()->layout()) : nullptr;
    if (col) {
        // The selector and the controls depend on the language's colour and the custom chip.
        QLayoutItem *selector = col->itemAt(0);
        QWidget *old = selector ? selector->widget() : nullptr;
        QHash<QString, bool> wasSelected;
        if (old)
            for (auto *chip : old->findChildren<QPushButton *>())
                if (auto *tc = dynamic_cast<TypingChip *>(chip)) wasSelected[chip->objectName()] = tc->selected();
        auto *fresh = buildLangSelector();
        // Chips fade from their old look: start each from what it showed.
        for (auto *chip : fresh->findChildren<QPushButton *>()) {
            auto *tc = dynamic_cast<TypingChip *>(chip);
            if (!tc || !wasSelected.contains(chip->objectName())) continue;
            const bool now = tc->selected();
            tc->setSelected(wasSelected[chip->objectName()]);
            QTimer::singleShot(0, tc, [tc, now] { tc->setSelected(now); });
        }
        typingNoFocus(fresh);
        if (old) {
            col->replaceWidget(old, fresh);
            typingDiscard(old);
        } else {
            col->insertWidget(0, fresh);
        }
        QWidget *controls = col->itemAt(3) ? col->itemAt(3)->widget() : nullptr;
        if (controls) {
            auto *fc = buildControls();
            typingNoFocus(fc);
            col->replaceWidget(controls, fc);
            typingDiscard(controls);
        }
    }
    if (auto *title = findChild<QLabel *>("typingAreaTitle")) {
        title->setText(s._snippet ? s._snippet->title : QString());
        Kit::setTextColor(title, s.accent());
    }
    m_display->setTarget(s.target(), s._typed, s.accent(), s._started && !s._finished);
    m_display->setCaretOpacity(0.5);
    // The top bar's accent parts follow the language.
    auto *old = m_topBar;
    m_topBar = buildTopBar();
    typingNoFocus(m_topBar);
    m_root->replaceWidget(old, m_topBar);
    typingDiscard(old);
    refreshFigures();
}

void TypingSpeedScreen::refreshFigures() {
    if (!m_built) return;
    const _TypingSpeedScreenState &s = *m_state;
    const QColor accent = s.accent();
    m_subtitle->setText("Code Edition · " + s._language + " · " + (s._snippet ? s._snippet->title : QStringLiteral("—")));
    m_best->setText(MaterialIcons::glyph("emoji_events").isEmpty() ? highScoreText() : "🏆 " + highScoreText());
    m_best->setStyleSheet(QString("background: %1; border-radius: 12px; padding: 4px 10px;").arg(AppTheme::css(AppTheme::withOpacity(accent, 0.14))));
    m_timeLeft->setText(timeLeftText());
    const QColor timeColour = s._timeLeft > 10 ? accent : s._timeLeft > 5 ? kTypingOrange : kTypingRed;
    Kit::setTextColor(m_timeLeft, timeColour);
    QFont tf = m_timeLeft->font();
    const qreal scale = s._started && s._timeLeft <= 5 ? m_pulse : 1.0;
    tf.setPixelSize(qMax(8, int(std::lround(28 * scale))));
    m_timeLeft->setFont(tf);
    m_wpm->setText(QString::number(s._wpm));
    Kit::setTextColor(m_wpm, accent);
    m_accuracy->setText(accuracyText());
    Kit::setTextColor(m_accuracy, s._accuracy >= 90 ? kTypingGreen : kTypingOrange);
    m_chars->setText(QString::number(s._typed.size()) + "/" + QString::number(s.target().size()));
    const double elapsed = s._started && s._duration > 0 ? qBound(0.0, 1.0 - double(s._timeLeft) / s._duration, 1.0) : 0.0;
    m_progress->setValue(int(elapsed * 1000));
    const auto &c = AppTheme::colors();
    m_progress->setStyleSheet(QString("QProgressBar { background: %1; border: none; border-radius: 2px; }"
                                      "QProgressBar::chunk { background: %2; border-radius: 2px; }")
                                  .arg(AppTheme::css(c.surfaceContainerHighest), AppTheme::css(s._timeLeft > 5 ? accent : kTypingRed)));
    const bool running = s._started && !s._finished;
    m_statusText->setText(AppStrings::of(s._started ? "typing_typing" : "typing_start_typing_hint"));
    m_statusDot->setStyleSheet(running ? QString("background: %1; border-radius: 5px;").arg(AppTheme::css(AppTheme::withOpacity(accent, m_pulse)))
                                       : QString("background: transparent; border: 1.5px solid %1; border-radius: 5px;").arg(AppTheme::css(c.outline)));
    static_cast<TypingAreaFrame *>(m_typingArea)->setRunning(running, accent);
}

QString TypingSpeedScreen::timeLeftText() const { return QString::number(m_state->_timeLeft); }
QString TypingSpeedScreen::accuracyText() const { return QString::number(std::lround(m_state->_accuracy)) + "%"; }
QString TypingSpeedScreen::highScoreText() const { return QString::number(m_state->_highScore) + " WPM"; }
QWidget *TypingSpeedScreen::resultView() const { return m_pages && m_pages->currentWidget() == m_resultPage ? m_resultPage : nullptr; }

void TypingSpeedScreen::askFocus() {
    if (!isVisible()) return;
    // A dialog above the screen keeps the keyboard.
    if (m_dialog && m_dialog->isVisible()) return;
    if (QApplication::activeModalWidget()) return;
    setFocus(Qt::OtherFocusReason);
}

void TypingSpeedScreen::keyPressEvent(QKeyEvent *event) {
    if (!m_state->_handleKeyEvent(*event)) QWidget::keyPressEvent(event);
}

void TypingSpeedScreen::keyReleaseEvent(QKeyEvent *event) { event->accept(); }

void TypingSpeedScreen::inputMethodEvent(QInputMethodEvent *event) {
    m_state->handleCommittedText(event->commitString());
    event->accept();
}

QVariant TypingSpeedScreen::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImEnabled) return true;
    return QWidget::inputMethodQuery(query);
}

// Tab is typed into the game, never a move of the focus.
bool TypingSpeedScreen::focusNextPrevChild(bool) { return false; }

void TypingSpeedScreen::mousePressEvent(QMouseEvent *event) {
    askFocus();
    QWidget::mousePressEvent(event);
}

void TypingSpeedScreen::closeEvent(QCloseEvent *event) {
    m_state->detach();
    QWidget::closeEvent(event);
}

void TypingSpeedScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (m_built && AppTheme::asksRestyle(event, m_shownDark)) QTimer::singleShot(0, this, &TypingSpeedScreen::rebuild);
}

QDialog *TypingSpeedScreen::_showCustomSnippetDialog() {
    const auto &c = AppTheme::colors();
    auto *dialog = new QDialog(this);
    m_dialog = dialog;
    dialog->setObjectName("typingCustomDialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMaximumSize(560, 600);
    dialog->resize(560, 600);
    dialog->setWindowTitle("Upload / Paste Code");
    auto *col = new QVBoxLayout(dialog);
    col->setContentsMargins(20, 16, 20, 16);
    col->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->addWidget(Kit::label(MaterialIcons::glyph("upload"), kTypingViolet, MaterialIcons::font(20)));
    header->addWidget(Kit::label("Upload / Paste Code", c.mainText, 16, QFont::Bold), 1);
    auto *close = Kit::iconButton("close", c.onSurfaceVariant, QString(), 18);
    close->setObjectName("typingDialogClose");
    connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    header->addWidget(close);
    col->addLayout(header);

    auto *name = new QLineEdit(m_state->_customSnippet ? m_state->_customSnippet->title : QStringLiteral("Custom"));
    name->setObjectName("typingDialogName");
    name->setPlaceholderText(AppStrings::of("typing_topic_name_hint"));
    name->setToolTip(AppStrings::of("typing_topic_name_hint"));
    name->addAction(MaterialIcons::icon("label", c.onSurfaceVariant, 18), QLineEdit::LeadingPosition);
    col->addWidget(name);
    auto *code = new QPlainTextEdit(m_state->_customSnippet ? m_state->_customSnippet->code : QString());
    code->setObjectName("typingDialogCode");
    code->setPlaceholderText(AppStrings::of("typing_paste_code_here"));
    code->setFont(AppTheme::monospaceFont(10));
    code->setTabChangesFocus(false);
    col->addWidget(code, 1);

    auto *buttons = new QHBoxLayout;
    auto *open = Kit::outlinedButton(c.onSurfaceVariant, "folder_open", AppStrings::of("typing_open_file"));
    open->setObjectName("typingDialogOpenFile");
    auto *use = Kit::filledButton(kTypingViolet, "check", AppStrings::of("typing_use_this_snippet"));
    use->setObjectName("typingDialogUse");
    buttons->addWidget(open);
    buttons->addStretch(1);
    buttons->addWidget(use);
    col->addLayout(buttons);

    // The editor turns carriage returns into line breaks: a file's text as read is what a
    // confirmation takes, unless the code was edited after the load.
    auto loaded = std::make_shared<std::pair<QString, QString>>(); // as read, as shown
    connect(open, &QPushButton::clicked, dialog, [dialog, name, code, loaded] {
        FilePicker::Options options;
        options.filter = "Code (*.go *.rs *.py *.js *.ts *.dart *.php *.sql *.sh *.bash *.txt *.md)";
        FilePicker::openFile(dialog, AppStrings::of("typing_open_file"), options)
            .then(dialog, [name, code, loaded](std::optional<QString> path) {
                if (!path) return;
                QFile file(*path);
                if (!file.open(QIODevice::ReadOnly)) return;
                const QByteArray bytes = file.readAll();
                QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                const QString text = decoder(bytes);
                if (decoder.hasError()) return;
                code->setPlainText(text);
                *loaded = {text, code->toPlainText()};
                name->setText(QFileInfo(*path).fileName().section('.', 0, 0));
            })
            .onFailed(dialog, [](const std::exception &) {});
    });
    connect(use, &QPushButton::clicked, dialog, &QDialog::accept);
    connect(dialog, &QDialog::accepted, this, [this, name, code, loaded] {
        const QString shown = code->toPlainText();
        m_state->useCustom(name->text(), !loaded->first.isEmpty() && shown == loaded->second ? loaded->first : shown);
    });
    connect(dialog, &QDialog::finished, this, [this] { QTimer::singleShot(0, this, &TypingSpeedScreen::askFocus); });
    dialog->open();
    return dialog;
}
