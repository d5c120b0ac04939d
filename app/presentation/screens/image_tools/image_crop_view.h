#pragma once
// The interactive cropper: the source picture at 0.85 of its largest fit, the dimmed outside,
// the frame with its thirds, and eight handles that drag the crop's edges. The parent's
// fractions win at every sync; a drag step reports the new fractions through onChanged.
#include <QImage>
#include <QWidget>
#include <functional>

#include "presentation/screens/image_tools/image_drawing.h"

class QPainter;

namespace image_editor {
// The overlay: four 45 % black bands outside the crop, the 1.5 frame, the thirds at 30 %.
void paintCropOverlay(QPainter &painter, const QRectF &cropRect, const QRectF &imageRect);
} // namespace image_editor

class ImageInteractiveCropper : public QWidget {
    Q_OBJECT
public:
    explicit ImageInteractiveCropper(QWidget *parent = nullptr);
    // The picture and the parent's fractions; repaints only when a rectangle changes.
    void sync(const QImage &image, const image_editor::CropFractions &fractions);
    void setOnChanged(std::function<void(const image_editor::CropFractions &)> onChanged) { m_onChanged = std::move(onChanged); }
    const image_editor::CropFractions &fractions() const { return m_f; }
    QRectF imageRect() const;
    QRectF cropRect() const;
    // The handle being dragged, -1 when none.
    int activeHandle() const { return m_active; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage m_image;
    image_editor::CropFractions m_f;
    int m_active = -1;
    QRectF m_paintedCrop;
    QRectF m_paintedImage;
    std::function<void(const image_editor::CropFractions &)> m_onChanged;
};
