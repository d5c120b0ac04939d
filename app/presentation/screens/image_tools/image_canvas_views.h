#pragma once
// The image editor canvas's picture views: the transparency checkerboard, the zoomable and
// pannable view of the displayed picture, and the fitted view the drawing tools show.
#include <QByteArray>
#include <QFuture>
#include <optional>
#include <QImage>
#include <QTransform>
#include <QWidget>
#include <functional>

#include "presentation/screens/image_tools/image_editor_model.h"

class QPainter;

namespace image_editor {
// 10 × 10 cells from the top-left corner, #E8E8E8 where column + row is even, else #F5F5F5.
void paintCheckerboard(QPainter &painter, const QRect &area);
// 90 % of the largest fit of `picture` in `area`, centred.
QRectF fittedBox(const QSizeF &area, const QSizeF &picture);
// The pending strokes and shapes, in picture pixels, mapped onto `box`.
void paintPendingDrawing(QPainter &painter, const QRectF &box, QSize picture, const QList<DrawingStroke> &strokes,
                         const QList<ShapeItem> &shapes);
} // namespace image_editor

// Shows encoded picture bytes; new bytes decode in a pool task while the previous frame stays.
class ImageFrameSource : public QWidget {
    Q_OBJECT
public:
    using Decoder = std::function<QFuture<std::optional<QImage>>(const QByteArray &)>;
    explicit ImageFrameSource(QWidget *parent = nullptr);
    void setDecoder(Decoder decoder) { m_decoder = std::move(decoder); }
    // `size` is the picture's width and height; the frame keeps its old picture until decoded.
    // `decoded`, when given, is the picture of these bytes already decoded (the source).
    void setPicture(const QByteArray &bytes, QSize size, const QImage *decoded = nullptr);
    const QImage &frame() const { return m_frame; }
    QSize pictureSize() const { return m_size; }
    void setDrawing(const QList<image_editor::DrawingStroke> &strokes, const QList<image_editor::ShapeItem> &shapes);

signals:
    void frameReady();

protected:
    QByteArray m_bytes;
    QSize m_size;
    QImage m_frame;
    Decoder m_decoder;
    QList<image_editor::DrawingStroke> m_strokes;
    QList<image_editor::ShapeItem> m_shapes;
};

// The picture at its natural size (scaled down to fit when larger) under a shared transform
// with scale limits 0.1 and 5.0; Ctrl+wheel and pinch zoom, a drag pans. Every interaction
// reports the new transform.
class ImagePictureView : public ImageFrameSource {
    Q_OBJECT
public:
    explicit ImagePictureView(QWidget *parent = nullptr);
    void setTransform(const QTransform &transform);
    const QTransform &transform() const { return m_transform; }
    // Where the picture stands before the transform.
    QRectF pictureRect() const;

signals:
    void interacted(const QTransform &transform);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Scales by `factor` around `anchor`, within the limits.
    void zoomAround(double factor, QPointF anchor);
    QTransform m_transform;
    std::optional<QPointF> m_dragFrom;
};

// The picture on its fitted box; takes no input (the drawing tools' area until the drawing
// layer arrives).
class ImageFittedView : public ImageFrameSource {
    Q_OBJECT
public:
    explicit ImageFittedView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
