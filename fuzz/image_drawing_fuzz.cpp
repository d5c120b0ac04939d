// The custom colour field's text and the drawing records flattening reads: any text gives a
// colour only for six hex digits, and any coordinates and widths draw within the raster without
// overflow; a cropper drag step keeps the rectangle the right way round.
#include "fuzz_input.h"
#include "presentation/screens/image_tools/image_drawing.h"

#include <cmath>
#include <cstring>

namespace {
double drawingFuzzReal(const uint8_t *&data, size_t &size) {
    double v = 0;
    if (size >= sizeof v) {
        std::memcpy(&v, data, sizeof v);
        data += sizeof v;
        size -= sizeof v;
    } else {
        size = 0;
    }
    return v;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace image_editor;
    const uint8_t selector = fuzz::takeSelector(data, size);
    if (selector % 2 == 0) {
        const QString text = fuzz::textOrUtf16Of(selector, data, size);
        if (const auto colour = parseHexColour(text)) {
            fuzz::require(colour->alpha() == 255);
            fuzz::require(parseHexColour(hexText(*colour)) == colour);
        }
        return 0;
    }
    QList<DrawingStroke> strokes;
    QList<ShapeItem> shapes;
    static const char *const types[] = {"rect", "circle", "line", "other"};
    while (size > 0 && strokes.size() + shapes.size() < 16) {
        const uint8_t kind = data[0];
        ++data;
        --size;
        const QPointF a(drawingFuzzReal(data, size), drawingFuzzReal(data, size));
        const QPointF b(drawingFuzzReal(data, size), drawingFuzzReal(data, size));
        const QColor colour = QColor::fromRgba(qRgba(kind, kind * 3, kind * 7, kind * 11));
        if (kind & 1)
            strokes << DrawingStroke{{a, b}, colour, std::fmod(std::abs(a.x()), 120.0), bool(kind & 2)};
        else
            shapes << ShapeItem{QString::fromLatin1(types[(kind >> 1) % 4]), a, b, colour, 4, bool(kind & 8)};
        const int handle = kind % 8;
        const CropFractions f = cropDragged(CropFractions{}, handle, a, QRectF(0, 0, 100, 50));
        fuzz::require(f.left >= 0 && f.right <= 1 && f.left + kCropMinimum <= f.right + 1e-12);
        fuzz::require(f.top >= 0 && f.bottom <= 1 && f.top + kCropMinimum <= f.bottom + 1e-12);
    }
    QImage source(17, 11, QImage::Format_RGB32);
    source.fill(Qt::gray);
    const QImage flat = flattenedRaster(source, strokes, shapes);
    fuzz::require(flat.size() == source.size() && flat.format() == QImage::Format_RGBA8888);
    return 0;
}
