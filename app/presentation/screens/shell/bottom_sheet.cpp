#include "presentation/screens/shell/bottom_sheet.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"

namespace {
// The sheet's surface with rounded top corners.
class SheetFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        const auto &c = AppTheme::colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        const QRectF r = rect();
        const qreal radius = 20;
        path.moveTo(r.left(), r.bottom() + 1);
        path.lineTo(r.left(), r.top() + radius);
        path.quadTo(r.topLeft(), QPointF(r.left() + radius, r.top()));
        path.lineTo(r.right() - radius, r.top());
        path.quadTo(r.topRight(), QPointF(r.right(), r.top() + radius));
        path.lineTo(r.right(), r.bottom() + 1);
        path.closeSubpath();
        p.fillPath(path, c.surface);
        p.setPen(QPen(c.outlineVariant, 1));
        p.drawPath(path);
    }
};
} // namespace

BottomSheet::BottomSheet(QWidget *host, qreal heightFraction, int maxWidth)
    : ModalOverlay(host), m_fraction(heightFraction), m_maxWidth(maxWidth) {
    setObjectName(QStringLiteral("bottomSheet"));
    m_frame = new SheetFrame;
    m_frame->setObjectName(QStringLiteral("bottomSheetFrame"));
    auto *v = new QVBoxLayout(m_frame);
    v->setContentsMargins(0, 10, 0, 0);
    v->setSpacing(8);
    auto *handle = new QWidget(m_frame);
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;")
                              .arg(AppTheme::css(AppTheme::withOpacity(AppTheme::colors().onSurfaceVariant, 0.4))));
    v->addWidget(handle, 0, Qt::AlignHCenter);
    m_body = new QWidget(m_frame);
    m_body->setObjectName(QStringLiteral("bottomSheetBody"));
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    v->addWidget(m_body, 1);
    setPanel(m_frame);
    m_anim = new QVariantAnimation(this);
    m_anim->setDuration(220);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_slide = v.toReal();
        relayout();
    });
}

void BottomSheet::openAnimated() {
    m_slide = 1;
    open();
    m_anim->setStartValue(1.0);
    m_anim->setEndValue(0.0);
    m_anim->start();
}

QRect BottomSheet::panelGeometry(const QRect &area) const {
    const int w = qMin(area.width(), m_maxWidth);
    int h = m_fraction > 0 ? int(area.height() * m_fraction) : qMin(m_frame->sizeHint().height(), int(area.height() * 0.9));
    h = qMax(h, 120);
    const int y = area.bottom() + 1 - h + int(h * m_slide);
    return QRect(area.left() + (area.width() - w) / 2, y, w, h);
}

void BottomSheet::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    ModalOverlay::keyPressEvent(event);
}
