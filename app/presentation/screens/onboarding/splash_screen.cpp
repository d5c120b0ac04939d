#include "presentation/screens/onboarding/splash_screen.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QtMath>

#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/kit/label.h"

namespace {
using AccentColors::kGreen;
using AccentColors::kIndigo;
using AccentColors::kViolet;

constexpr qreal kFadeMs = 600;
constexpr qreal kOrbitMs = 2500;  // inner ring, clockwise
constexpr qreal kOrbit2Ms = 3500; // outer ring, counter-clockwise
constexpr qreal kDotsMs = 4000;
constexpr qreal kPulseMs = 1800; // one way; the pulse runs forwards and backwards
constexpr qreal kStatusSwitchMs = 300;
constexpr qreal kProgressMs = 400;

qreal repeating(qreal ms, qreal period) { return std::fmod(ms, period) / period; }

// Lines every 40 px from the top-left corner across the whole screen.
struct GridPainter {
    void paint(QPainter &p, const QSizeF &size) const {
        QColor c("#64748B");
        c.setAlphaF(0.3 * 0.35);
        p.setPen(QPen(c, 0.5));
        for (qreal x = 0; x <= size.width(); x += 40) p.drawLine(QPointF(x, 0), QPointF(x, size.height()));
        for (qreal y = 0; y <= size.height(); y += 40) p.drawLine(QPointF(0, y), QPointF(size.width(), y));
    }
};

// A dashed circle with evenly spaced nodes, drawn on a square canvas.
struct OrbitRingPainter {
    QColor color;
    qreal strokeWidth;
    qreal dashLength;
    qreal gapLength;
    qreal opacity;
    int nodes;
    qreal nodeRadius;

    void paint(QPainter &p, qreal width) const {
        const qreal r = width / 2 - strokeWidth;
        const QPointF c(width / 2, width / 2);
        const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
        QColor stroke = color;
        stroke.setAlphaF(opacity);
        p.setPen(QPen(stroke, strokeWidth, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        const int dashes = int(std::ceil(2 * M_PI * r / (dashLength + gapLength)));
        for (int i = 0; i < dashes; ++i) {
            const qreal start = i * (dashLength + gapLength) / r;
            const qreal sweep = dashLength / r;
            // drawArc counts degrees counter-clockwise; negate to walk clockwise like the nodes.
            p.drawArc(circle, qRound(-qRadiansToDegrees(start) * 16), qRound(-qRadiansToDegrees(sweep) * 16));
        }
        QColor fill = color;
        fill.setAlphaF(0.9);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        for (int i = 0; i < nodes; ++i) {
            const qreal a = i * 2 * M_PI / nodes;
            p.drawEllipse(QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a)), nodeRadius, nodeRadius);
        }
    }
};

// Eight dots on a circle that brighten and grow as they pass one side.
struct SatelliteDotsPainter {
    qreal t;
    QColor color;

    void paint(QPainter &p, qreal width) const {
        const qreal radius = width / 2 - 8;
        const QPointF c(width / 2, width / 2);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 8; ++i) {
            const qreal theta = i * 2 * M_PI / 8 + t * 2 * M_PI;
            const qreal b = (std::sin(theta - M_PI / 2) + 1) / 2;
            QColor dot = color;
            dot.setAlphaF(0.2 + 0.6 * b);
            p.setBrush(dot);
            const qreal rr = 2 + 2.5 * b;
            p.drawEllipse(QPointF(c.x() + radius * std::cos(theta), c.y() + radius * std::sin(theta)), rr, rr);
        }
    }
};

} // namespace

const QStringList &SplashScreen::statusLines() {
    static const QStringList lines{QStringLiteral("Loading configuration..."), QStringLiteral("Initializing database engine..."),
                                   QStringLiteral("Loading connection profiles..."), QStringLiteral("Preparing interface..."),
                                   QStringLiteral("Ready!")};
    return lines;
}

SplashScreen::SplashScreen(NextBuilder next, QWidget *parent)
    : QWidget(parent), m_next(std::move(next)), m_logo(new QSvgRenderer(QStringLiteral(":/assets/images/logo.svg"), this)) {
    setObjectName(QStringLiteral("splashScreen"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_clock.start();
    m_frame.setInterval(16);
    connect(&m_frame, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_statusChangedAt = 0; // the first line fades in with the screen
    setIndex(0);
    // Every timer is owned by this screen, so a splash that goes away early stops here.
    QTimer::singleShot(kStartDelayMs, this, [this] { step(0); });
}

SplashScreen::~SplashScreen() = default;

qreal SplashScreen::now() const { return qreal(m_clock.nsecsElapsed()) / 1e6; }

void SplashScreen::step(int line) {
    setIndex(line);
    if (line + 1 < statusLines().size()) {
        QTimer::singleShot(kStepMs, this, [this, line] { step(line + 1); });
        return;
    }
    QTimer::singleShot(kStepMs, this, [this] {
        m_done = true;
        update();
        QTimer::singleShot(kExitDelayMs, this, [this] {
            m_exitStartedAt = now();
            QTimer::singleShot(kExitFadeMs, this, [this] { finish(); });
        });
    });
}

void SplashScreen::setIndex(int index) {
    const qreal t = now();
    m_progressFrom = progress();
    m_progressTo = qreal(index + 1) / statusLines().size();
    m_progressChangedAt = t;
    if (index != m_index) {
        m_previousIndex = m_index;
        m_statusChangedAt = t;
        m_index = index;
    }
    update();
}

qreal SplashScreen::progress() const {
    const qreal t = qBound(0.0, (now() - m_progressChangedAt) / kProgressMs, 1.0);
    return m_progressFrom + (m_progressTo - m_progressFrom) * QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
}

void SplashScreen::finish() {
    if (m_finished) return;
    m_finished = true;
    m_frame.stop();
    Q_EMIT finished(m_next());
}

void SplashScreen::showEvent(QShowEvent *event) {
    m_frame.start();
    QWidget::showEvent(event);
}

void SplashScreen::hideEvent(QHideEvent *event) {
    m_frame.stop();
    QWidget::hideEvent(event);
}

void SplashScreen::paintEvent(QPaintEvent *) {
    const qreal t = now();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF size = this->size();
    p.fillRect(rect(), QColor("#05050B"));

    const qreal fadeIn = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(qMin(1.0, t / kFadeMs));
    qreal exitFade = 1.0;
    if (m_exitStartedAt >= 0)
        exitFade = 1.0 - QEasingCurve(QEasingCurve::InCubic).valueForProgress(qMin(1.0, (t - m_exitStartedAt) / kExitFadeMs));
    p.setOpacity(fadeIn * exitFade);

    // Background: a slightly lighter centre, then the grid.
    QRadialGradient bg(QPointF(size.width() / 2, size.height() / 2), std::max(size.width(), size.height()) * 0.7);
    bg.setColorAt(0, QColor("#141428"));
    bg.setColorAt(1, QColor("#07070F"));
    p.fillRect(rect(), bg);
    GridPainter{}.paint(p, size);

    // Vertical layout of the centred block.
    constexpr qreal emblem = 220;
    const qreal blockHeight = emblem + 24 + 38 + 6 + 16 + 30 + 18 + 14 + 3;
    const qreal top = std::max(16.0, (size.height() - blockHeight) / 2 - 12);
    const QPointF centre(size.width() / 2, top + emblem / 2);

    // Pulse: forwards then backwards, eased.
    const qreal pulsePhase = std::fmod(t, 2 * kPulseMs) / kPulseMs;
    const qreal pulseT = pulsePhase <= 1 ? pulsePhase : 2 - pulsePhase;
    const qreal pulse = 0.95 + 0.1 * QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(pulseT);

    // Glow that breathes.
    {
        const qreal r = 65 * pulse;
        QRadialGradient glow(centre, r);
        QColor v = kViolet, i = kIndigo, clear = kIndigo;
        v.setAlphaF(0.6);
        i.setAlphaF(0.3);
        clear.setAlphaF(0);
        glow.setColorAt(0, v);
        glow.setColorAt(0.6, i);
        glow.setColorAt(1, clear);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(centre, r, r);
    }

    auto drawRotated = [&](qreal width, qreal turns, auto &&painter) {
        p.save();
        p.translate(centre);
        p.rotate(turns * 360.0);
        p.translate(-width / 2, -width / 2);
        painter(width);
        p.restore();
    };
    drawRotated(200, -repeating(t, kOrbit2Ms), [&](qreal w) { OrbitRingPainter{kIndigo, 1.2, 6, 12, 0.35, 4, 3}.paint(p, w); });
    drawRotated(158, repeating(t, kOrbitMs), [&](qreal w) { OrbitRingPainter{kViolet, 1.8, 10, 8, 0.55, 3, 4.5}.paint(p, w); });
    drawRotated(emblem, 0, [&](qreal w) { SatelliteDotsPainter{repeating(t, kDotsMs), kGreen}.paint(p, w); });

    // Logo in a dark circle with a thin violet rim.
    {
        QEasingCurve elastic(QEasingCurve::OutElastic);
        elastic.setPeriod(0.4);
        elastic.setAmplitude(1.0);
        const qreal logoScale = 0.6 + 0.4 * elastic.valueForProgress(qMin(1.0, t / kFadeMs));
        p.save();
        p.translate(centre);
        p.scale(logoScale * pulse, logoScale * pulse);
        QColor rim = kViolet;
        rim.setAlphaF(0.7);
        p.setPen(QPen(rim, 1.2));
        p.setBrush(QColor("#0E0E1C"));
        p.drawEllipse(QPointF(0, 0), 48, 48);
        if (m_logo->isValid()) m_logo->render(&p, QRectF(-32, -32, 64, 64));
        p.restore();
    }

    // Title, subtitle, status line and progress bar.
    qreal y = top + emblem + 24;
    p.setPen(Qt::white);
    p.setFont(Kit::bodyFont(32, QFont::Bold, 0.5));
    p.drawText(QRectF(0, y, size.width(), 38), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Wrenfold"));
    y += 38 + 6;
    QColor violetText("#A78BFA");
    p.setPen(violetText);
    p.setFont(Kit::bodyFont(11, QFont::DemiBold, 4));
    p.drawText(QRectF(0, y, size.width(), 16), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Wrenfold Suite"));
    y += 16 + 30;

    {
        const qreal lineHeight = 18;
        const qreal switchT = qBound(0.0, (t - m_statusChangedAt) / kStatusSwitchMs, 1.0);
        const qreal eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(switchT);
        p.setFont(Kit::bodyFont(13, QFont::Medium, 0.3));
        auto lineColor = [&](int index) { return index == statusLines().size() - 1 ? kGreen : QColor("#8B93A7"); };
        const qreal base = p.opacity();
        // The old line runs the same transition backwards: it fades out sliding down.
        if (m_previousIndex >= 0 && switchT < 1) {
            p.setOpacity(base * (1 - eased));
            p.setPen(lineColor(m_previousIndex));
            p.drawText(QRectF(0, y + eased * 0.4 * lineHeight, size.width(), lineHeight), Qt::AlignCenter,
                       statusLines().at(m_previousIndex));
        }
        p.setOpacity(base * eased);
        p.setPen(lineColor(m_index));
        p.drawText(QRectF(0, y + (1 - eased) * 0.4 * lineHeight, size.width(), lineHeight), Qt::AlignCenter,
                   statusLines().at(m_index));
        p.setOpacity(base);
        y += lineHeight + 14;
    }
    {
        const QRectF track(size.width() / 2 - 100, y, 200, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 20));
        p.drawRoundedRect(track, 1.5, 1.5);
        QRectF fill = track;
        fill.setWidth(track.width() * progress());
        p.setBrush(m_done ? kGreen : kViolet);
        p.drawRoundedRect(fill, 1.5, 1.5);
    }

    p.setPen(QColor("#3F4557"));
    p.setFont(Kit::bodyFont(11, QFont::Medium, 0.5));
    p.drawText(QRectF(0, size.height() - 24 - 16, size.width(), 16), Qt::AlignHCenter | Qt::AlignBottom,
               QStringLiteral("v1.0.45"));
}
