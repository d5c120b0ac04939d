#include "presentation/screens/games/quiz_game_parts.h"

#include "core/theme/app_theme.h"
#include "platform/haptics.h"
#include "platform/preferences.h"
#include "presentation/widgets/kit/label.h"

#include <QPainter>
#include <QPen>
#include <algorithm>

namespace QuizGame {

QColor mix(QColor from, QColor to, qreal t) {
    if (!from.isValid() && !to.isValid()) return QColor(0, 0, 0, 0);
    if (!from.isValid()) {
        from = to;
        from.setAlpha(0);
    }
    if (!to.isValid()) {
        to = from;
        to.setAlpha(0);
    }
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t, from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t, from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

QColor timeColor(int secondsLeft, int greenAbove, int amberAbove) {
    if (secondsLeft > greenAbove) return kGreen;
    if (secondsLeft > amberAbove) return kAmber;
    return kRed;
}

int readBest(const QString &key) { return Preferences::instance().getInt(key, 0); }

int saveBestAbove(const QString &key, int score, int held) {
    const int stored = readBest(key);
    const int best = std::max(held, stored);
    if (score <= best) return best;
    Preferences::instance().setInt(key, score);
    return score;
}

TimedRound::TimedRound(QString bestKey, int timeLimit, QObject *parent)
    : QObject(parent), m_bestKey(std::move(bestKey)), m_timeLimit(timeLimit) {
    connect(&_timer, &QTimer::timeout, this, &TimedRound::tick);
    _loadBest();
    _startTimer();
}

void TimedRound::_startTimer() {
    _timer.stop();
    _elapsed = 0;
    if (m_detached) return;
    _timer.start(m_tickMs);
}

void TimedRound::tick() {
    if (m_detached) return;
    ++_elapsed;
    if (_elapsed >= m_timeLimit) {
        _timer.stop();
        timeUp();
        return;
    }
    Q_EMIT changed();
}

void TimedRound::judge(bool right, int points, const std::function<void()> &beforeNotify) {
    _answered = true;
    _lastCorrect = right;
    _score += points;
    if (right) {
        ++_streak;
        Haptics::light();
    } else {
        _streak = 0;
        Haptics::heavy();
    }
    if (beforeNotify) beforeNotify();
    Q_EMIT changed();
    _saveBest();
}

void TimedRound::reopen() {
    _answered = false;
    _lastCorrect = false;
    _startTimer();
    Q_EMIT changed();
}

void TimedRound::_saveBest() {
    if (_score <= _best) return;
    _best = saveBestAbove(m_bestKey, _score, _best);
    Q_EMIT changed();
}

void TimedRound::_loadBest() {
    QTimer::singleShot(0, this, [this] {
        if (m_detached) return;
        _best = std::max(_best, readBest(m_bestKey));
        Q_EMIT changed();
    });
}

void TimedRound::detach() {
    m_detached = true;
    _timer.stop();
    onDetach();
}

CountdownRing::CountdownRing(int diameter, QWidget *parent) : QWidget(parent) {
    setFixedSize(diameter, diameter);
}

void CountdownRing::set(qreal fraction, const QString &text, const QColor &color) {
    m_fraction = std::clamp(fraction, 0.0, 1.0);
    m_text = text;
    m_color = color;
    update();
}

void CountdownRing::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = 4;
    const QRectF box = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    p.setPen(QPen(AppTheme::withOpacity(m_color, 0.18), stroke));
    p.drawEllipse(box);
    QPen arc(m_color, stroke);
    arc.setCapStyle(Qt::RoundCap);
    p.setPen(arc);
    p.drawArc(box, 90 * 16, -int(360 * 16 * m_fraction));
    p.setFont(Kit::labelFont(Kit::pt(9.5), QFont::Bold));
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

} // namespace QuizGame
