#include "presentation/screens/games/quiz_game_parts.h"

#include "core/theme/app_theme.h"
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
