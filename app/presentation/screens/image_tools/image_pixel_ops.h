#pragma once
// The image editor's pixel work on QImage, without widgets, so a worker runs it on its own copy:
// the colour adjustment, the ten filters, the corner flood fill of background removal and the
// favicon set. Every function takes a picture and gives a new one in straight (not
// premultiplied) RGBA, 8 bits a channel; the input is left as it was.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

namespace image_editor {

struct Adjustments {
    double brightness = 1.0;
    double contrast = 1.0;
    double saturation = 1.0;
    double hue = 0.0;
    double gamma = 1.0;
    double exposure = 0.0;
};
// The six keys, a missing one at its neutral value.
Adjustments adjustmentsOf(const QVariantMap &values);
QVariantMap adjustmentMap(const Adjustments &a);

QImage adjustColours(const QImage &image, const Adjustments &a);
// The filter by its tool name; an unknown name gives the picture unchanged.
QImage applyFilter(const QImage &image, const QString &name, const QVariantMap &parameters);

QImage gaussianBlur(const QImage &image, int radius);
QImage convolve3x3(const QImage &image, const double kernel[9], double offset);
QImage sobelGrey(const QImage &image);
QImage pixelate(const QImage &image, int size);
QImage vignette(const QImage &image);
QImage sepiaTone(const QImage &image);
QImage invertColours(const QImage &image);
QImage addNoise(const QImage &image, double sigma);
QImage sketch(const QImage &image);

// Clears the areas joined to the four corners whose colour lies within 3 × tolerance (sum of
// the channel differences) of each corner's sampled colour.
QImage removeBackground(const QImage &image, int tolerance);

inline const QList<int> &faviconSizes() {
    static const QList<int> sizes{16, 32, 48, 64, 128, 180, 192, 512};
    return sizes;
}
// The caption's string-table key of a size; empty for a size without one.
QString faviconCaptionKey(int size);
// Each size area-averaged to a square and encoded as PNG, in the list's order.
QMap<int, QByteArray> faviconSet(const QImage &image);
QString faviconFileName(int size);
// The HTML snippet that links the eight icons, lines joined by a line feed, none at the end.
QString faviconSnippet();

} // namespace image_editor
