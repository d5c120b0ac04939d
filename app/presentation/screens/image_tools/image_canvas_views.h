#pragma once
// The image editor canvas's picture views: the transparency checkerboard, the zoomable and
// pannable view of the displayed picture, and the fitted view with the drawing area that the
// drawing tools show.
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

class ImageFittedView;

// The drawing area: the picture stretched over the fitted box, the drawing over it, and a drag
// detector (start, update, end; a press without movement is a drag at one point) reporting
// positions in picture pixels.
class ImageDrawingArea : public QWidget {
    Q_OBJECT
public:
    explicit ImageDrawingArea(ImageFittedView *view);
    // p = (lx ÷ box width × width, ly ÷ box height × height).
    QPointF toPicture(QPointF local) const;

signals:
    void dragStarted(QPointF picture);
    void dragUpdated(QPointF picture);
    void dragEnded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ImageFittedView *m_view;
    bool m_dragging = false;
};

// The checkerboard with the drawing area placed exactly on the picture's fitted box.
class ImageFittedView : public ImageFrameSource {
    Q_OBJECT
public:
    explicit ImageFittedView(QWidget *parent = nullptr);
    ImageDrawingArea *area() const { return m_area; }
    const QList<image_editor::DrawingStroke> &strokes() const { return m_strokes; }
    const QList<image_editor::ShapeItem> &shapes() const { return m_shapes; }
    // Puts the area on the fitted box of the current picture size.
    void placeArea();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    ImageDrawingArea *m_area;
};
