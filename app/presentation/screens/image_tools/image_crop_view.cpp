#include "presentation/screens/image_tools/image_crop_view.h"

#include <QMouseEvent>
#include <QPainter>

using namespace image_editor;

namespace {
const QColor kCropCyan(0x06B6D4);

QColor cropAlpha(QColor c, double opacity) {
    c.setAlphaF(float(opacity));
    return c;
}
} // namespace

void image_editor::paintCropOverlay(QPainter &p, const QRectF &c, const QRectF &im) {
    p.save();
    const QColor dim = cropAlpha(Qt::black, 0.45);
    p.fillRect(QRectF(QPointF(im.left(), im.top()), QPointF(im.right(), c.top())), dim);
    p.fillRect(QRectF(QPointF(im.left(), c.top()), QPointF(c.left(), c.bottom())), dim);
    p.fillRect(QRectF(QPointF(c.right(), c.top()), QPointF(im.right(), c.bottom())), dim);
    p.fillRect(QRectF(QPointF(im.left(), c.bottom()), QPointF(im.right(), im.bottom())), dim);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kCropCyan, 1.5));
    p.drawRect(c);
    p.setPen(QPen(cropAlpha(kCropCyan, 0.30), 0.5));
    for (int i = 1; i <= 2; ++i) {
        const double x = c.left() + c.width() * i / 3;
        const double y = c.top() + i * c.height() / 3;
        p.drawLine(QPointF(x, c.top()), QPointF(x, c.bottom()));
        p.drawLine(QPointF(c.left(), y), QPointF(c.right(), y));
    }
    p.restore();
}

ImageInteractiveCropper::ImageInteractiveCropper(QWidget *parent) : QWidget(parent) {
    setObjectName("imgCropper");
    setMinimumSize(60, 60);
}

QRectF ImageInteractiveCropper::imageRect() const { return cropImageRect(QSizeF(size()), QSizeF(m_image.size())); }
QRectF ImageInteractiveCropper::cropRect() const { return cropRectIn(imageRect(), m_f); }

void ImageInteractiveCropper::sync(const QImage &image, const CropFractions &fractions) {
    // The parent's values win over what a drag left.
    const bool newImage = !image.isNull() && image.cacheKey() != m_image.cacheKey();
    if (newImage) m_image = image;
    m_f = fractions;
    if (newImage || cropRect() != m_paintedCrop || imageRect() != m_paintedImage) update();
}

void ImageInteractiveCropper::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    update();
}

void ImageInteractiveCropper::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const QRectF im = imageRect();
    const QRectF crop = cropRect();
    m_paintedImage = im;
    m_paintedCrop = crop;
    if (im.isEmpty()) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(im, m_image);
    paintCropOverlay(p, crop, im);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < int(kCropHandles.size()); ++i) {
        const QPointF c = cropHandlePlace(crop, i);
        // A soft shadow: rings of falling opacity out to the blur radius.
        p.setPen(Qt::NoPen);
        for (int step = 4; step >= 1; --step) {
            p.setBrush(cropAlpha(Qt::black, 0.20 / 4));
            p.drawEllipse(c + QPointF(0, 1), 6.0 + step, 6.0 + step);
        }
        p.setBrush(Qt::white);
        p.setPen(QPen(kCropCyan, 2));
        p.drawEllipse(c, 5.0, 5.0);
    }
}

void ImageInteractiveCropper::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    m_active = cropHandleAt(cropRect(), event->position());
}

void ImageInteractiveCropper::mouseMoveEvent(QMouseEvent *event) {
    if (m_active < 0) return;
    m_f = cropDragged(m_f, m_active, event->position(), imageRect());
    update();
    if (m_onChanged) m_onChanged(m_f);
}

void ImageInteractiveCropper::mouseReleaseEvent(QMouseEvent *) { m_active = -1; }
