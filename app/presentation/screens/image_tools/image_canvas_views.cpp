#include "presentation/screens/image_tools/image_canvas_views.h"

#include "presentation/screens/image_tools/image_drawing.h"
#include "presentation/screens/image_tools/image_editor_workers.h"
#include "presentation/widgets/table_tool_support.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <cmath>

namespace image_editor {

void paintCheckerboard(QPainter &painter, const QRect &area) {
    constexpr int cell = 10;
    const QColor even(0xE8, 0xE8, 0xE8);
    const QColor odd(0xF5, 0xF5, 0xF5);
    painter.save();
    painter.setClipRect(area);
    for (int r = 0; area.top() + r * cell <= area.bottom(); ++r)
        for (int c = 0; area.left() + c * cell <= area.right(); ++c)
            painter.fillRect(QRect(area.left() + c * cell, area.top() + r * cell, cell, cell), (c + r) % 2 == 0 ? even : odd);
    painter.restore();
}

QRectF fittedBox(const QSizeF &area, const QSizeF &picture) {
    if (picture.isEmpty() || area.isEmpty()) return {};
    const double s = 0.9 * std::min(area.width() / picture.width(), area.height() / picture.height());
    const QSizeF box(picture.width() * s, picture.height() * s);
    return QRectF(QPointF((area.width() - box.width()) / 2, (area.height() - box.height()) / 2), box);
}

} // namespace image_editor

using namespace image_editor;

ImageFrameSource::ImageFrameSource(QWidget *parent) : QWidget(parent) {
    m_decoder = [](const QByteArray &bytes) { return parseInWorker(bytes); };
}

void ImageFrameSource::setPicture(const QByteArray &bytes, QSize size, const QImage *decoded) {
    m_size = size;
    if (bytes.isEmpty()) {
        m_bytes.clear();
        m_frame = QImage();
        update();
        return;
    }
    if (bytes.isSharedWith(m_bytes) || bytes == m_bytes) {
        update();
        return;
    }
    m_bytes = bytes;
    if (decoded && !decoded->isNull()) {
        // The source is decoded already: a second decode of a large photo would double the wait.
        m_frame = *decoded;
        update();
        emit frameReady();
        return;
    }
    table_tools::onSettled(
        this, m_decoder(bytes),
        [this, bytes](const std::optional<QImage> &image) {
            if (!bytes.isSharedWith(m_bytes) || !image) return; // a newer picture was asked for
            m_frame = *image;
            update();
            emit frameReady();
        },
        [](const QString &) {});
    update();
}

void ImageFrameSource::setDrawing(const QList<DrawingStroke> &strokes, const QList<ShapeItem> &shapes) {
    m_strokes = strokes;
    m_shapes = shapes;
    update();
}

ImagePictureView::ImagePictureView(QWidget *parent) : ImageFrameSource(parent) {
    setObjectName("imagePictureView");
}

void ImagePictureView::setTransform(const QTransform &transform) {
    m_transform = transform;
    update();
}

QRectF ImagePictureView::pictureRect() const {
    if (m_size.isEmpty()) return {};
    QSizeF shown(m_size);
    if (shown.width() > width() || shown.height() > height()) shown.scale(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
}

void ImagePictureView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    paintCheckerboard(p, rect());
    const QRectF target = pictureRect();
    if (target.isEmpty()) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The shared transform works about the view's centre, so a plain scale zooms in place.
    const QPointF c = QRectF(rect()).center();
    p.setTransform(QTransform::fromTranslate(-c.x(), -c.y()) * m_transform * QTransform::fromTranslate(c.x(), c.y()));
    if (!m_frame.isNull()) p.drawImage(target, m_frame);
    // The pending drawing stands in picture coordinates, so it follows zoom and pan.
    paintDrawingLayer(p, target, m_strokes, m_shapes, m_size.width(), m_size.height());
}

void ImagePictureView::zoomAround(double factor, QPointF anchor) {
    const double current = largestScale(m_transform);
    if (current <= 0) return;
    const double next = qBound(kMinZoom, current * factor, kMaxZoom);
    const double f = next / current;
    anchor -= QRectF(rect()).center();
    // Scales about the anchor, so the point under the cursor or the fingers stays put.
    const QTransform t = QTransform(m_transform) * QTransform::fromTranslate(-anchor.x(), -anchor.y()) *
                         QTransform::fromScale(f, f) * QTransform::fromTranslate(anchor.x(), anchor.y());
    m_transform = t;
    update();
    emit interacted(m_transform);
}

bool ImagePictureView::event(QEvent *event) {
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            zoomAround(1.0 + gesture->value(), gesture->position());
            return true;
        }
    }
    return ImageFrameSource::event(event);
}

void ImagePictureView::wheelEvent(QWheelEvent *event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        // Without Ctrl the wheel pans, like a touch-pad scroll.
        m_transform = m_transform * QTransform::fromTranslate(event->pixelDelta().x(), event->pixelDelta().y() +
                                                                                           event->angleDelta().y() / 4.0);
        update();
        emit interacted(m_transform);
        event->accept();
        return;
    }
    const double steps = event->angleDelta().y() / 120.0;
    zoomAround(std::pow(1.1, steps), event->position());
    event->accept();
}

void ImagePictureView::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) m_dragFrom = event->position();
}

void ImagePictureView::mouseMoveEvent(QMouseEvent *event) {
    if (!m_dragFrom) return;
    const QPointF delta = event->position() - *m_dragFrom;
    m_dragFrom = event->position();
    m_transform = m_transform * QTransform::fromTranslate(delta.x(), delta.y());
    update();
    emit interacted(m_transform);
}

void ImagePictureView::mouseReleaseEvent(QMouseEvent *) { m_dragFrom.reset(); }

ImageFittedView::ImageFittedView(QWidget *parent) : ImageFrameSource(parent), m_area(new ImageDrawingArea(this)) {
    setObjectName("imageFittedView");
    connect(this, &ImageFrameSource::frameReady, m_area, qOverload<>(&QWidget::update));
}

void ImageFittedView::placeArea() {
    const QRectF box = fittedBox(QSizeF(size()), QSizeF(m_size));
    m_area->setVisible(!box.isEmpty());
    m_area->setGeometry(box.toRect());
}

void ImageFittedView::resizeEvent(QResizeEvent *event) {
    ImageFrameSource::resizeEvent(event);
    placeArea();
}

void ImageFittedView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    paintCheckerboard(p, rect());
}

ImageDrawingArea::ImageDrawingArea(ImageFittedView *view) : QWidget(view), m_view(view) {
    setObjectName("imgDrawingArea");
    setCursor(Qt::CrossCursor);
}

QPointF ImageDrawingArea::toPicture(QPointF local) const {
    const QSize picture = m_view->pictureSize();
    if (width() <= 0 || height() <= 0) return {};
    return QPointF(local.x() / width() * picture.width(), local.y() / height() * picture.height());
}

void ImageDrawingArea::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The previous frame stays while new bytes decode.
    if (!m_view->frame().isNull()) p.drawImage(QRectF(rect()), m_view->frame());
    const QSize picture = m_view->pictureSize();
    paintDrawingLayer(p, QRectF(rect()), m_view->strokes(), m_view->shapes(), picture.width(), picture.height());
}

void ImageDrawingArea::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    m_dragging = true;
    emit dragStarted(toPicture(event->position()));
}

void ImageDrawingArea::mouseMoveEvent(QMouseEvent *event) {
    if (m_dragging) emit dragUpdated(toPicture(event->position()));
}

void ImageDrawingArea::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !m_dragging) return;
    m_dragging = false;
    emit dragEnded();
}
