#include "presentation/screens/onboarding/onboarding_screen.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleHints>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "platform/preferences.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"

namespace {
const QString kOnboardingDone = QStringLiteral("onboarding_done_v1");

// Qt 6.4 has no colour-scheme hint; a GTK theme name tells on most desktops, else the
// application theme stands in for the system one.
bool systemAppearanceDark() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    const auto scheme = QGuiApplication::styleHints()->colorScheme();
    if (scheme != Qt::ColorScheme::Unknown) return scheme == Qt::ColorScheme::Dark;
#endif
    const QByteArray gtk = qgetenv("GTK_THEME").toLower();
    if (!gtk.isEmpty()) return gtk.contains("dark");
    return AppTheme::isDark();
}

// The page picture, scaled to fit inside a frame with rounded corners.
class ImageFrame : public QWidget {
public:
    ImageFrame(const QString &path, QWidget *parent) : QWidget(parent), m_svg(path, this) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setMinimumHeight(80);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        if (!m_svg.isValid()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QSizeF image = m_svg.defaultSize();
        image.scale(size(), Qt::KeepAspectRatio);
        const QRectF target(QPointF((width() - image.width()) / 2, (height() - image.height()) / 2), image);
        QPainterPath clip;
        clip.addRoundedRect(target, 24, 24);
        p.setClipPath(clip);
        m_svg.render(&p, target);
    }

private:
    QSvgRenderer m_svg;
};

// The small tinted pill above the title.
class Badge : public QWidget {
public:
    Badge(QString text, QColor accent, QWidget *parent) : QWidget(parent), m_text(std::move(text)), m_accent(accent) {
        setFont(Kit::labelFont(10, QFont::Bold, 1.5));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetrics fm(font());
        return {fm.horizontalAdvance(m_text) + 24, fm.height() + 10};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(AppTheme::withAlpha(m_accent, 0.3), 1));
        p.setBrush(AppTheme::withAlpha(m_accent, 0.15));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setPen(m_accent);
        p.setFont(font());
        p.drawText(r, Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    QColor m_accent;
};

// One feature: icon and label on a lightly tinted chip.
class FeatureChip : public QWidget {
public:
    FeatureChip(OnboardFeature feature, QWidget *parent) : QWidget(parent), m_feature(std::move(feature)) {
        setObjectName(QStringLiteral("onboardFeature"));
        setFont(Kit::bodyFont(11, QFont::Medium));
        setToolTip(m_feature.label);
    }
    QSize sizeHint() const override {
        const QFontMetrics fm(font());
        return {10 + 14 + 6 + fm.horizontalAdvance(m_feature.label) + 12, qMax(fm.height(), 14) + 14};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const bool dark = AppTheme::isDark();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(AppTheme::withAlpha(m_feature.color, 0.2), 1));
        p.setBrush(AppTheme::withAlpha(m_feature.color, dark ? 0.10 : 0.08));
        p.drawRoundedRect(r, 10, 10);
        MaterialIcons::paint(p, QRectF(10, (height() - 14) / 2.0, 14, 14), m_feature.icon, m_feature.color);
        p.setPen(dark ? QColor(255, 255, 255, 225) : QColor("#1E293B"));
        p.setFont(font());
        p.drawText(QRectF(30, 0, width() - 30 - 10, height()), Qt::AlignVCenter | Qt::AlignLeft, m_feature.label);
    }

private:
    OnboardFeature m_feature;
};

// The three page dots; the current one is wide.
class PageDots : public QWidget {
public:
    explicit PageDots(QWidget *parent) : QWidget(parent) { setFixedSize(3 * 24 + 2 * 8, 8); }
    std::function<QList<qreal>()> widths;
    std::function<QColor()> accent;
    std::function<int()> current;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QList<qreal> w = widths();
        qreal x = 0;
        for (int i = 0; i < w.size(); ++i) {
            // Colour follows the width: wide dots are the full accent.
            const qreal wide = qBound(0.0, (w[i] - 8) / 16, 1.0);
            p.setBrush(AppTheme::withAlpha(accent(), 0.25 + 0.75 * wide));
            p.drawRoundedRect(QRectF(x, 0, w[i], 8), 4, 4);
            x += w[i] + 8;
        }
    }
};

QString htmlLines(const QString &text, int lineHeightPercent) {
    return QStringLiteral("<div style=\"line-height:%1%;\">%2</div>")
        .arg(lineHeightPercent)
        .arg(text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
}
} // namespace

QFuture<bool> isOnboardingDone() { return async::ready(Preferences::instance().getBool(kOnboardingDone, false)); }

QFuture<void> markOnboardingDone() {
    Preferences::instance().setBool(kOnboardingDone, true);
    return async::ready();
}

QFuture<void> resetOnboarding() {
    Preferences::instance().remove(kOnboardingDone);
    return async::ready();
}

const QList<OnboardPage> &OnboardingScreen::pages() {
    static const QList<OnboardPage> list{
        {QStringLiteral(":/assets/images/onboard_welcome.svg"),
         QStringLiteral("🚀 DEVELOPER TOOL"),
         QColor("#6366F1"),
         QStringLiteral("All Dev Tools\nin One Place"),
         QStringLiteral("Wrenfold brings DB Explorer, SSH Terminal, REST Client, and snippet manager — all integrated "
                        "for a faster developer workflow."),
         {{QStringLiteral("storage_rounded"), QColor("#10B981"), QStringLiteral("MySQL, PostgreSQL & MongoDB")},
          {QStringLiteral("terminal_rounded"), QColor("#F59E0B"), QStringLiteral("SSH Multi-Terminal")},
          {QStringLiteral("http_rounded"), QColor("#6366F1"), QStringLiteral("REST Client & API Testing")},
          {QStringLiteral("code_rounded"), QColor("#8B5CF6"), QStringLiteral("Code Snippet Manager")}}},
        {QStringLiteral(":/assets/images/onboard_privacy.svg"),
         QStringLiteral("🔒 100% LOCAL"),
         QColor("#10B981"),
         QStringLiteral("Your Data Stays\non Your Device"),
         QStringLiteral("All connections, SSH passwords, and sensitive data are stored 100% on your device. Nothing is "
                        "ever sent to any server."),
         {{QStringLiteral("lock_outline_rounded"), QColor("#10B981"), QStringLiteral("No account or login required")},
          {QStringLiteral("cloud_off_rounded"), QColor("#EF4444"), QStringLiteral("No external server")},
          {QStringLiteral("phonelink_lock_rounded"), QColor("#0EA5E9"), QStringLiteral("Data lives only on your device")},
          {QStringLiteral("visibility_off_rounded"), QColor("#8B5CF6"), QStringLiteral("Zero telemetry & tracking")}}},
        {QStringLiteral(":/assets/images/onboard_portability.svg"),
         QStringLiteral("📦 PORTABILITY"),
         QColor("#0EA5E9"),
         QStringLiteral("Export & Import\nAcross Devices"),
         QStringLiteral("Back up all DB connections and SSH profiles to a JSON file. Import on any other device anytime "
                        "— no need to set up from scratch."),
         {{QStringLiteral("file_download_outlined"), QColor("#0EA5E9"), QStringLiteral("Export to JSON file")},
          {QStringLiteral("file_upload_outlined"), QColor("#10B981"), QStringLiteral("Import on a new device")},
          {QStringLiteral("devices_rounded"), QColor("#6366F1"), QStringLiteral("Sync between iPhone & iPad")},
          {QStringLiteral("share_rounded"), QColor("#F59E0B"), QStringLiteral("Share via AirDrop / Files")}}},
    };
    return list;
}

OnboardingScreen::OnboardingScreen(QWidget *parent) : QWidget(parent), m_systemDark(systemAppearanceDark()) {
    setObjectName(QStringLiteral("onboardingScreen"));
    setAttribute(Qt::WA_StyledBackground, false);
    const QColor titleColor = m_systemDark ? QColor(Qt::white) : QColor("#0A0F1E");
    const QColor descColor = m_systemDark ? QColor(255, 255, 255, 153) : QColor("#475569");

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 12, 24, 24);
    root->setSpacing(12);

    m_skip = new QPushButton(Kit::buttonText(AppStrings::of(QStringLiteral("onboard_skip"))), this);
    m_skip->setObjectName(QStringLiteral("onboardSkip"));
    m_skip->setFlat(true);
    m_skip->setCursor(Qt::PointingHandCursor);
    m_skip->setFont(Kit::bodyFont(13, QFont::Medium));
    // White at half strength disappears on the light page, so the light page takes its title colour.
    m_skip->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 6px 10px; }"
                       "QPushButton:hover { color: %2; }")
            .arg(AppTheme::css(AppTheme::withAlpha(titleColor, 0.5)), AppTheme::css(AppTheme::withAlpha(titleColor, 0.8))));
    connect(m_skip, &QPushButton::clicked, this, &OnboardingScreen::skip);
    // Skip sits at the window's upper right (placed in resizeEvent); the column leaves it room.
    root->addSpacing(m_skip->sizeHint().height());

    m_viewport = new QWidget(this);
    m_viewport->setObjectName(QStringLiteral("onboardPages"));
    m_fade = new QGraphicsOpacityEffect(m_viewport);
    m_fade->setOpacity(0);
    m_viewport->setGraphicsEffect(m_fade);
    m_viewport->installEventFilter(this);
    m_strip = new QWidget(m_viewport);
    for (const OnboardPage &page : pages()) {
        auto *w = new QWidget(m_strip);
        w->setObjectName(QStringLiteral("onboardPage"));
        auto *col = new QVBoxLayout(w);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        col->addWidget(new ImageFrame(page.imagePath, w), 4);
        col->addSpacing(20);
        auto *text = new QWidget(w);
        auto *tcol = new QVBoxLayout(text);
        tcol->setContentsMargins(0, 0, 0, 0);
        tcol->setSpacing(0);
        tcol->addWidget(new Badge(page.badge, page.accent, text), 0, Qt::AlignLeft);
        tcol->addSpacing(14);
        auto *title = new QLabel(htmlLines(page.title, 120), text);
        title->setObjectName(QStringLiteral("onboardTitle"));
        title->setTextFormat(Qt::RichText);
        title->setFont(Kit::labelFont(26, QFont::ExtraBold));
        title->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(titleColor)));
        tcol->addWidget(title);
        tcol->addSpacing(10);
        auto *desc = new QLabel(htmlLines(page.description, 150), text);
        desc->setObjectName(QStringLiteral("onboardDescription"));
        desc->setTextFormat(Qt::RichText);
        desc->setWordWrap(true);
        desc->setFont(Kit::bodyFont(13));
        desc->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(descColor)));
        tcol->addWidget(desc);
        tcol->addSpacing(16);
        auto *chips = new QWidget(text);
        auto *flow = new FlowLayout(chips, 8);
        for (const OnboardFeature &f : page.features) flow->addWidget(new FeatureChip(f, chips));
        tcol->addWidget(chips);
        tcol->addStretch();
        col->addWidget(text, 5);
        m_pageWidgets.append(w);
    }
    root->addWidget(m_viewport, 1);

    auto *bottom = new QHBoxLayout;
    auto *dots = new PageDots(this);
    dots->setObjectName(QStringLiteral("onboardDots"));
    dots->widths = [this] { return dotWidths(); };
    dots->accent = [this] { return pages().at(m_index).accent; };
    dots->current = [this] { return m_index; };
    m_dots = dots;
    bottom->addWidget(dots, 0, Qt::AlignVCenter);
    bottom->addStretch();
    m_next = new QPushButton(this);
    m_next->setObjectName(QStringLiteral("onboardNext"));
    m_next->setCursor(Qt::PointingHandCursor);
    m_next->setFont(Kit::labelFont(14, QFont::Bold));
    m_next->setLayoutDirection(Qt::RightToLeft); // icon after the text
    m_next->setIconSize(QSize(18, 18));
    connect(m_next, &QPushButton::clicked, this, &OnboardingScreen::next);
    bottom->addWidget(m_next);
    root->addLayout(bottom);

    m_dotAnim = new QVariantAnimation(this);
    m_dotAnim->setDuration(300);
    m_dotAnim->setStartValue(1.0);
    m_dotAnim->setEndValue(1.0);
    connect(m_dotAnim, &QVariantAnimation::valueChanged, m_dots, qOverload<>(&QWidget::update));

    applyPage();
    fadeTo(1.0, {});
}

QList<qreal> OnboardingScreen::dotWidths() const {
    const qreal t = m_dotAnim->state() == QAbstractAnimation::Running ? m_dotAnim->currentValue().toReal() : 1.0;
    QList<qreal> widths;
    for (int i = 0; i < int(pages().size()); ++i) {
        const qreal from = i == m_dotFrom ? 24 : 8;
        const qreal to = i == m_index ? 24 : 8;
        widths.append(from + (to - from) * t);
    }
    return widths;
}

void OnboardingScreen::applyPage() {
    const OnboardPage &page = pages().at(m_index);
    const bool last = m_index == int(pages().size()) - 1;
    m_next->setText(
        Kit::buttonText(AppStrings::of(last ? QStringLiteral("onboard_get_started") : QStringLiteral("onboard_next"))));
    m_next->setIcon(MaterialIcons::icon(last ? QStringLiteral("rocket_launch_rounded") : QStringLiteral("arrow_forward_rounded"),
                                        Qt::white, 18));
    m_next->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 14px;"
                                         " padding: 12px 22px; }"
                                         "QPushButton:hover { background: %2; }")
                              .arg(AppTheme::css(page.accent), AppTheme::css(page.accent.lighter(112))));
    m_dots->update();
    update(); // the glow follows the accent
}

void OnboardingScreen::fadeTo(qreal opacity, std::function<void()> then) {
    auto *anim = new QVariantAnimation(this);
    anim->setDuration(kFadeMs);
    anim->setStartValue(m_fade->opacity());
    anim->setEndValue(opacity);
    anim->setEasingCurve(QEasingCurve::InCubic);
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { m_fade->setOpacity(v.toReal()); });
    if (then) connect(anim, &QVariantAnimation::finished, this, std::move(then));
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void OnboardingScreen::next() {
    // Taps while a page is changing are ignored, so the index stays within the pages.
    if (m_transitioning || m_leaving) return;
    if (m_index == int(pages().size()) - 1) {
        leave();
        return;
    }
    m_transitioning = true;
    fadeTo(0.0, [this] {
        auto *slide = new QVariantAnimation(this);
        slide->setDuration(kSlideMs);
        slide->setStartValue(qreal(m_index));
        slide->setEndValue(qreal(m_index + 1));
        slide->setEasingCurve(QEasingCurve::OutCubic);
        connect(slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_slide = v.toReal();
            layoutPages();
        });
        connect(slide, &QVariantAnimation::finished, this, [this] {
            m_dotFrom = m_index;
            ++m_index;
            m_slide = m_index;
            layoutPages();
            m_dotAnim->setStartValue(0.0);
            m_dotAnim->setEndValue(1.0);
            m_dotAnim->start();
            applyPage();
            m_transitioning = false;
            fadeTo(1.0, {});
        });
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void OnboardingScreen::skip() {
    if (m_leaving) return;
    leave();
}

void OnboardingScreen::leave() {
    m_leaving = true;
    // Emitted through this screen's context: a screen gone by then navigates nowhere.
    markOnboardingDone().then(this, [this] { Q_EMIT done(); });
}

void OnboardingScreen::layoutPages() {
    const QSize s = m_viewport->size();
    m_strip->setGeometry(qRound(-m_slide * s.width()), 0, s.width() * int(m_pageWidgets.size()), s.height());
    for (int i = 0; i < m_pageWidgets.size(); ++i) m_pageWidgets[i]->setGeometry(i * s.width(), 0, s.width(), s.height());
}

void OnboardingScreen::resizeEvent(QResizeEvent *event) {
    // Pages read as a column: on a wide window the content keeps a readable width, centred.
    const int side = qMax(24, (width() - kMaxContentWidth) / 2);
    layout()->setContentsMargins(side, 12, side, 24);
    const QSize skip = m_skip->sizeHint();
    m_skip->setGeometry(width() - 14 - skip.width(), 12, skip.width(), skip.height());
    m_skip->raise();
    QWidget::resizeEvent(event);
    layoutPages();
}

bool OnboardingScreen::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_viewport && event->type() == QEvent::Resize) layoutPages();
    return QWidget::eventFilter(watched, event);
}

void OnboardingScreen::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), m_systemDark ? QColor("#060E1E") : QColor("#F8FAFF"));
    const QColor accent = pages().at(m_index).accent;
    const QPointF centre(width() * 0.9, height() * 0.1);
    QRadialGradient glow(centre, qMin(width(), height()));
    glow.setColorAt(0, AppTheme::withAlpha(accent, 0.12));
    glow.setColorAt(1, AppTheme::withAlpha(accent, 0.0));
    p.fillRect(rect(), glow);
}
